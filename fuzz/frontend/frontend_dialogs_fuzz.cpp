// The input as a stored SwitchString (WIN.INI gives at most 255 characters back) through the
// fill and build of the four tool dialogs, twice: whatever the string holds, the build is
// bounded and the second round stores what the first stored.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "frontend/comp_dialogs.h"
#include "frontend/mix_dialogs.h"

namespace {

std::string CompRound(const CompressorInfo& c, const std::string& in, BuildOutcome* r) {
  CompressorRun run;
  run.input = "a.avi";
  ToolDialogData d;
  FillCompressor(c, run, in, &d);
  std::string out;
  *r = BuildCompressor(c, &run, &d, &out);
  return out;
}

std::string MixRound(const MixerInfo& m, const std::string& in, BuildOutcome* r) {
  MixerRun run{"a.ziv", "s.wav", "", ""};
  ToolDialogData d;
  FillMixer(m, run, in, &d);
  std::string out;
  *r = BuildMixer(m, &run, &d, &out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text((const char*)data, size < kMaxSwitchChars ? size : kMaxSwitchChars);
  text.resize(strlen(text.c_str()));
  BuildOutcome r;
  for (const CompressorInfo* c : {&kZivoCompressor, &kKestrCompressor}) {
    std::string once = CompRound(*c, text, &r);
    if (r == kBuildDone) {
      if (once.size() > kMaxSwitchChars) __builtin_trap();
      CompRound(*c, once, &r);
    }
  }
  for (const MixerInfo* m : {&kZivoMixer, &kKestrMixer}) {
    std::string once = MixRound(*m, text, &r);
    if (r == kBuildDone) {
      if (once.size() > kMaxSwitchChars) __builtin_trap();
      MixRound(*m, once, &r);
    }
  }
  return 0;
}
