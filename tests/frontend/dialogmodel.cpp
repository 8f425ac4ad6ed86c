// The control model's side of the dialog snapshots: what a tool dialog's fill step makes of a
// SwitchString and its names, as the front end's portable core computes it.
//   dialogmodel zivocomp|kestrcomp SWITCHES INPUT
//   dialogmodel zivomix|kestrmix SWITCHES MOVIE SOUND
// prints "caption: " and the caption, the control dump, then "built: " and what a build of the
// unchanged controls stores.
#include <stdio.h>
#include <string.h>

#include "frontend/comp_dialogs.h"
#include "frontend/mix_dialogs.h"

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
  } else {
    fprintf(stderr, "unknown dialog %s\n", argv[1]);
    return 2;
  }
  printf("caption: %s\n%sbuilt: %s\n", caption.c_str(), DumpControls(d.controls).c_str(), built.c_str());
  return 0;
}
