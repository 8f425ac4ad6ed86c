// Outside bytes through the player, maker, converter and list-editor rules: the input as a
// stored SwitchString (WIN.INI, or a self-playing program's string block) for both players and
// the converter, as a names text for the maker and the captions, as an output name for the
// converter's refresh, and as a list file's bytes for the list editor.  Every combo index built
// names an item, names stay within their buffers, and nothing reads or writes out of bounds.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "frontend/command_lines.h"
#include "frontend/conv_fields.h"
#include "frontend/exe_maker.h"
#include "frontend/list_model.h"
#include "frontend/play_fields.h"
#include "frontend/selection.h"

namespace {

void CheckCombos(const ControlState& s, const ComboList* combos, int n) {
  for (int i = 0; i < n; i++) {
    const ControlValue* v = FindControl(s, combos[i].id);
    if (!v || v->choice < 0 || v->choice >= combos[i].count) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes((const char*)data, size);
  std::string text = bytes.substr(0, strnlen(bytes.c_str(), kMaxNameChars));

  ControlState z, k;
  FillZivoPlay(text, &z);
  CheckCombos(z, kZivoPlayCombos, 4);
  FillKestrPlay(text, &k);
  CheckCombos(k, kKestrPlayCombos, 5);
  std::string zb = BuildZivoPlay(z), kb = BuildKestrPlay(k);
  ControlState z2;
  FillZivoPlay(zb, &z2);
  CheckCombos(z2, kZivoPlayCombos, 4);
  PlayerCaption(true, text);

  ConvRun run;
  run.input = "clip.avi";
  ControlState c;
  Control(c, kConvOutput).text = text;
  FillConverter(text, &run, &c);
  std::string built;
  BuildConverter(c, run, &built);
  for (int type = 0; type < kConvOutputTypes; type++) {
    ApplyOutputType(&c, &run, type);
    if (Control(c, kConvOutput).text.size() > kMaxNameChars) __builtin_trap();
  }
  std::string named = ConverterOutputName(text, text, 3);
  if (named.size() > kMaxNameChars) __builtin_trap();

  MakerState m;
  m.inputs = TrimAsciiBlanks(StripMarkedNumber(text, '|'));
  m.switches = kb;
  ControlState e;
  FillMaker(&m, "C:\\media", &e);
  BuildMaker(e, &m);
  std::vector<std::string> lines;
  m.batch = true;
  MakerBatchLines("C:\\tools\\", "C:\\media", text, m, &lines);

  ListModel list;
  list.folder = "C:\\media\\";
  ReadListText(bytes, &list);
  for (std::string& entry : list.entries) entry = EditedEntry(entry, "5", "", "2");
  size_t longest = 0;
  ListFileBytes(list, &longest);
  SortSelection(text, 3);
  return 0;
}
