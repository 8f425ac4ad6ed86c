// GFileOpen and GFileGet over any bytes: the first byte chooses the name's extension (".dat"
// sends the file through every probe in turn), the rest is the file. Every frame the open promises is taken, at most 12, in true colour and 8-bit.
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "include/qelutil.h"

namespace {

const char* const kExtensions[] = {".dat", ".ziv", ".ksx", ".mov", ".raw", ".flc", ".rla", ".wav"};

int32_t QELAPI Quiet(const char*, int32_t) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static std::string base = "/tmp/gfile-fuzz-" + std::to_string(getpid());
  const char* ext = kExtensions[data[0] % 8];
  std::string name = base + ext;
  FILE* f = fopen(name.c_str(), "wb");
  if (!f) return 0;
  fwrite(data + 1, 1, size - 1, f);
  fclose(f);
  uint32_t flags = (data[0] & 0x80) ? 1 : 0;
  GFileRecord* r = GFileOpen(name.c_str(), flags, 0, 0, 0, 0, 0, 0, (data[0] & 0x40) ? -3 : 0, 0,
                             0, 0, 0, 0, 0, 0, 256, 0, 0, 0, nullptr, nullptr, Quiet);
  if (r) {
    // Pictures beyond a few million pixels are legal but only slow the search.
    if ((uint64_t)r->outputWidth * r->outputHeight <= (1u << 22) &&
        (uint64_t)r->sourceWidth * r->sourceHeight <= (1u << 22)) {
      for (uint32_t i = 0; i < r->outputFrames && i < 12; i++)
        if (!GFileGet(r, 0, 0, 0, 100, 1.0f, 0)) break;
    }
    GFileClose(r);
  }
  unlink(name.c_str());
  return 0;
}
