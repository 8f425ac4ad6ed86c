// The input as a program file: its resource directory walked to string block 1 and the block
// read as a self-playing program's; the raw input as a string block; then the input as a
// selection text whose names go through the command-line builders, the output-name rules and
// both sequence detectors (over a file set that answers from the input's bytes, so every scan
// ends).
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "frontend/command_lines.h"
#include "frontend/file_kind.h"
#include "frontend/output_name.h"
#include "frontend/selection.h"
#include "frontend/sequence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);   // a block of exactly the input's size
  ReadAt read = [&](uint64_t at, void* dst, uint32_t count) {
    if (at > file.size() || count > file.size() - at) return false;
    memcpy(dst, file.data() + at, count);
    return true;
  };
  uint64_t at;
  uint32_t blockSize;
  if (FindStringBlock1(read, file.size(), &at, &blockSize)) {
    if (at + blockSize > file.size()) __builtin_trap();
    ParseStringBlock(file.data() + at, blockSize);
  }
  ParseStringBlock(file.data(), file.size());
  KindOfMagic(file.data(), file.size());

  std::string text((const char*)data, size);
  text.resize(strlen(text.c_str()));
  size_t answers = 0;
  FileExists exists = [&](const std::string& name) {
    if (++answers > 2000 || size == 0) return false;
    return (data[(name.size() + answers) % size] & 1) != 0;
  };
  std::vector<std::string> names = SelectionNames(text);
  for (size_t i = 0; i < names.size() && i < 8; i++) {
    const std::string& n = names[i];
    PlayerLine("C:\\t\\", kZivoPlayExe, {n}, 1);
    CompressorLine("C:\\t\\", "Zivo.EXE", n, n, "/q", "", 1);
    WithoutOwnerSwitch(MakerLine("C:\\t\\", "ZivoPlay", n, n, true, n, 1));
    BatchMixerLine("ZivoMix", n, n, n, "/x");
    std::string out = n;
    DefaultOutputName(out, (int)(n.size() % kOutputKinds));
    SaveChooserName(out, 3);
    StripBaseFolder(n, "C:\\m");
    SequenceFound found;
    answers = 0;
    DetectSequence(n, exists, &found);
    std::vector<size_t> members;
    answers = 0;
    DetectListSequence(n, exists, names, &found, &members);
    for (size_t m : members)
      if (m >= names.size()) __builtin_trap();
  }
  JoinChosenNames((const char*)data, size, "C:\\m");
  return 0;
}
