// The control model's side of the dialog snapshots: what a tool dialog's fill step makes of a
// SwitchString and its names, as the front end's portable core computes it.
//   dialogmodel zivocomp|kestrcomp SWITCHES INPUT
//   dialogmodel zivomix|kestrmix SWITCHES MOVIE SOUND
//   dialogmodel zivoplay|kestrplay SWITCHES NAMES
//   dialogmodel qel2exe SWITCHES NAMES VIDEO(0|1)
//   dialogmodel zivoconv SWITCHES INPUT
// prints "caption: " and the caption, the control dump, then "built: " and what a build of the
// unchanged controls stores.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "frontend/command_lines.h"
#include "frontend/comp_dialogs.h"
#include "frontend/conv_fields.h"
#include "frontend/exe_maker.h"
#include "frontend/mix_dialogs.h"
#include "frontend/output_name.h"
#include "frontend/play_fields.h"
#include "frontend/selection.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: dialogmodel DIALOG SWITCHES NAME [SOUND]\n");
    return 2;
  }
  std::string dialog = argv[1], switches = argv[2], caption, built;
  ToolDialogData d;
  if (dialog == "zivocomp" || dialog == "kestrcomp") {
    const CompressorInfo& c = dialog == "zivocomp" ? kZivoCompressor : kKestrCompressor;
    CompressorRun run;
    run.input = argv[3];
    FillCompressor(c, run, switches, &d);
    caption = CompressorCaption(c, run.input);
    ToolDialogData again = d;
    BuildCompressor(c, &run, &again, &built);
  } else if (dialog == "zivomix" || dialog == "kestrmix") {
    const MixerInfo& m = dialog == "zivomix" ? kZivoMixer : kKestrMixer;
    MixerRun run;
    run.movie = argv[3];
    run.sound = argc > 4 ? argv[4] : "";
    FillMixer(m, run, switches, &d);
    caption = MixerCaption(m, run.movie);
    ToolDialogData again = d;
    BuildMixer(m, &run, &again, &built);
  } else if (dialog == "zivoplay" || dialog == "kestrplay") {
    bool video = dialog == "zivoplay";
    if (video) FillZivoPlay(switches, &d.controls);
    else FillKestrPlay(switches, &d.controls);
    caption = PlayerCaption(video, argv[3]);
    built = video ? BuildZivoPlay(d.controls) : BuildKestrPlay(d.controls);
  } else if (dialog == "qel2exe" && argc > 4) {
    MakerState m;
    m.inputs = TrimAsciiBlanks(StripMarkedNumber(argv[3], '|'));
    m.switches = switches;
    m.video = atoi(argv[4]) != 0;
    FillMaker(&m, "", &d.controls);
    caption = "Qel Video to EXE Compiler...";
    ControlState again = d.controls;
    BuildMaker(again, &m);
    built = m.switches;
  } else if (dialog == "zivoconv") {
    ConvRun run;
    run.input = argv[3];
    std::string out = run.input;
    DefaultOutputName(out, 3);
    Control(d.controls, kConvOutput).text = out;
    FillConverter(switches, &run, &d.controls);
    caption = ConverterCaption(run.input);
    BuildConverter(d.controls, run, &built);
  } else {
    fprintf(stderr, "unknown dialog %s\n", argv[1]);
    return 2;
  }
  printf("caption: %s\n%sbuilt: %s\n", caption.c_str(), DumpControls(d.controls).c_str(), built.c_str());
  return 0;
}
