// GFileOpen and GFileGet over any bytes: the first byte chooses the name's extension (".dat"
// sends the file through every probe in turn), the rest is the file. Every frame the open promises is taken, at most 12, in true colour and 8-bit.
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "fuzz/scripted_clock.h"
#include "include/qelutil.h"

namespace {

const char* const kExtensions[] = {".dat", ".ziv", ".ksx", ".mov", ".raw", ".flc", ".rla", ".wav"};

int32_t QELAPI Quiet(const char*, int32_t) { return 0; }

uint32_t Word(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

// Movies and Kestrix files whose headers ask for pictures of more than a few million pixels are
// legal, and their decoders allocate them at the open: they only slow the search (the decoders'
// own fuzz targets take such headers).
bool HugePicture(const uint8_t* file, size_t size) {
  uint64_t w = 0, h = 0;
  if (size >= 28 && memcmp(file, "ZIV", 3) == 0) {
    w = Word(file + 20);
    h = Word(file + 24);
  } else if (size >= 12 && memcmp(file, "KSX", 3) == 0) {
    w = Word(file + 4);
    h = Word(file + 8);
  }
  return w * h > (1u << 22);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || HugePicture(data + 1, size - 1)) return 0;
  StartScriptedClock();  // movies among the kinds it opens
  static std::string base = "gfile-fuzz";
  const char* ext = kExtensions[data[0] % 8];
  std::string name = base + ext;
  FILE* f = fopen(name.c_str(), "wb");
  if (!f) return 0;
  fwrite(data + 1, 1, size - 1, f);
  fclose(f);
  // Bit 7: 8-bit output keeping the input's palette; bit 3: palettes built every 3 frames.
  uint32_t flags = (data[0] & 0x80) ? 1 : (data[0] & 0x08) ? 2 : 0;
  int32_t interval = (data[0] & 0x08) ? 3 : 0;
  GFileRecord* r = GFileOpen(name.c_str(), flags, 0, 0, 0, 0, 0, 0, (data[0] & 0x40) ? -3 : 0, 0,
                             0, 0, 0, 0, interval, 0, 256, 0, 0, 0, nullptr, nullptr, Quiet);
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
