// Frames a second written through the OGFile calls per output kind at 640x480 and 1920x1080.
// The frames pan across a photograph (skimage's coffee, made into a TGA for the still-image
// benchmark), as 32-bit frames and as 8-bit frames through a 3-3-2 palette. Kinds the build
// cannot write (the imaging component's formats and AVI natively) are said to be absent.
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <vector>

#include "include/qelutil.h"
#include "media/output/output_internal.h"
#include "media/still/still_image.h"
#include "platform/plat.h"

namespace {

const int kFrames = 24;

struct Kind {
  const char* label;
  const char* ext;
  bool eightBit;
  bool system;  // written by the platform's imaging component
};
static const Kind kKinds[] = {
    {"flic", "flc", true, false},         {"BMP 24-bit", "bmp", false, true},
    {"PNG 24-bit", "png", false, true},    {"JPEG at 100", "jpg", false, true},
    {"TGA 24-bit", "tga", false, false},   {"PCX 8-bit", "pcx", true, false},
    {"AVI uncompressed 24", "avi", false, false},
};

void Choose(OutputCodecChoice* c) { c->handler = 0; }
int Yes(const char*, int) { return 1; }

}  // namespace

int main() {
  StillImage photo = {};
  const StillCodec* tga = StillCodecOf(StillTga);
  StillImage info = {};
  if (tga->info(QEL_BENCH_PHOTO_LARGE, &info) != StillOk ||
      StillImageAlloc(&photo, info.width, info.height, 24) != StillOk ||
      tga->load(QEL_BENCH_PHOTO_LARGE, &photo) != StillOk) {
    fprintf(stderr, "cannot load %s\n", QEL_BENCH_PHOTO_LARGE);
    return 1;
  }
  OutputSetAsk(Yes);
  OutputSetCodecChooser(Choose);
#ifdef _WIN32
  mkdir(QEL_BENCH_WORK);
#else
  mkdir(QEL_BENCH_WORK, 0755);
#endif
  // JPEG at 100 is the default of WIN.INI's JPEGLevel.
  static const int sizes[][2] = {{640, 480}, {1920, 1080}};
  uint8_t palette[768];
  for (int i = 0; i < 256; i++) {
    palette[3 * i] = (uint8_t)((i >> 5) * 255 / 7);
    palette[3 * i + 1] = (uint8_t)(((i >> 2) & 7) * 255 / 7);
    palette[3 * i + 2] = (uint8_t)((i & 3) * 255 / 3);
  }
  printf("%-22s %12s %12s\n", "kind", "640x480", "1920x1080");
  QelVICInit();
  for (const Kind& k : kKinds) {
    printf("%-22s", k.label);
    if (k.system && !StillSystemCodecsAvailable()) {
      printf(" %12s %12s\n", "absent", "absent");
      continue;
    }
    for (auto& s : sizes) {
      int w = s[0], h = s[1];
      // Frames: a window panning 8 pixels a frame across the photograph, wrapped at its edge.
      std::vector<uint8_t> frames((size_t)kFrames * w * h * (k.eightBit ? 1 : 4));
      for (int f = 0; f < kFrames; f++) {
        for (int y = 0; y < h; y++) {
          const uint8_t* src = photo.bits + (size_t)(photo.height - 1 - (y % photo.height)) * photo.rowBytes;
          for (int x = 0; x < w; x++) {
            const uint8_t* p = src + 3 * ((x + 8 * f) % photo.width);
            size_t at = ((size_t)f * h + y) * w + x;
            if (k.eightBit) frames[at] = (uint8_t)((p[2] >> 5) << 5 | (p[1] >> 5) << 2 | p[0] >> 6);
            else memcpy(&frames[at * 4], p, 3), frames[at * 4 + 3] = 0;
          }
        }
      }
      char name[512];
      snprintf(name, sizeof name, "%s/out%dx%d.%s", QEL_BENCH_WORK, w, h, k.ext);
      OGFileRecord* r = OGFileCreate(nullptr, name, kFrames, 30, 1, w, h, w, nullptr, 2, k.eightBit ? 1 : 0);
      if (!r) {
        printf(" %12s", "absent");
        continue;
      }
      uint64_t t0 = PlatHiresCounter();
      for (int f = 0; f < kFrames; f++) {
        OGFilePut(r, &frames[(size_t)f * w * h * (k.eightBit ? 1 : 4)], k.eightBit ? palette : nullptr);
      }
      uint64_t size = OGFileClose(r);
      double seconds = (double)(PlatHiresCounter() - t0) / (double)PlatHiresFrequency();
      if (!size) printf(" %12s", "failed");
      else printf(" %8.1f f/s", kFrames / seconds);
    }
    printf("\n");
  }
  StillImageFree(&photo);
  return 0;
}
