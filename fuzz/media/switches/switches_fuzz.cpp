// GFileCommandLine over arbitrary command lines: every value stays in its stated range, the
// palette-file name stays inside its 256 bytes, and the text stays terminated.
#include <string.h>

#include <vector>

#include "media/switches/gfile_command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back(0);
  GFileOpenSettings o;
  GFileFilterSettings f;
  memset(o.paletteFile, 0x55, sizeof o.paletteFile);
  std::vector<char> guard(text);
  GFileReadSwitches(text.data(), &o, &f);
  if (memchr(o.paletteFile, 0, sizeof o.paletteFile) == nullptr) __builtin_trap();
  if (strlen(text.data()) > size) __builtin_trap();
  if (o.colourCount < 1 || o.colourCount > 256) __builtin_trap();
  if (o.firstPaletteIndex < 0 || o.firstPaletteIndex + o.colourCount > 256) __builtin_trap();
  if (o.rotation < 0 || o.rotation > (o.colourCount + 1) / 2) __builtin_trap();
  if (o.paletteInterval < 1 || o.paletteInterval > 0x10000) __builtin_trap();
  if (f.smoothing > 100 || f.contrast < 0 || f.contrast > 127) __builtin_trap();
  if (f.blackClamp < 0 || f.blackClamp > 255) __builtin_trap();
  if ((o.flags & ~0xF907u) != 0) __builtin_trap();
  return 0;
}
