// The TGA reader on arbitrary bytes: information, then the load and the alpha load (which must
// give the same picture); a picture that loads is written again, plain and run-length coded, and
// must read back the same.
#include <string.h>

#include "fuzz/media/still/still_fuzz.h"
#include "include/qelutil.h"

static void RoundTrip(const StillImage& info, StillImage* image, int32_t option) {
  uint8_t* file = nullptr;
  uint32_t n = 0;
  image->width = info.width;
  int r = TgaEncode(image, option, &file, &n);
  image->width = info.width + 1;
  if (r != StillOk) return;
  StillImage again{};
  if (!FuzzImageFor(info, &again, 24) || TgaLoadMem(file, n, &again, nullptr) != StillOk)
    __builtin_trap();
  // 8-bit pictures come back as their palette's colours.
  for (int32_t y = 0; y < info.height; y++) {
    const uint8_t* a = StillRowFromTop(image, y);
    const uint8_t* b = StillRowFromTop(&again, y);
    for (int32_t x = 0; x < info.width; x++) {
      const uint8_t* c = image->depth == 24 ? a + x * 3 : image->palette + a[x] * 4;
      if (memcmp(c, b + x * 3, 3) != 0) __builtin_trap();
    }
  }
  StillImageFree(&again);
  qelfree(file);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 22) return 0;
  StillImage info;
  if (TgaInfoMem(data, (uint32_t)size, &info) != StillOk) return 0;
  StillImage image{}, second{}, alpha{};
  if (FuzzImageFor(info, &image, info.depth) && FuzzImageFor(info, &second, info.depth) &&
      FuzzImageFor(info, &alpha, 8)) {
    int r = TgaLoadMem(data, (uint32_t)size, &image, nullptr);
    int ra = TgaLoadMem(data, (uint32_t)size, &second, &alpha);
    if (r != ra) __builtin_trap();
    if (r == StillOk) {
      if (memcmp(image.bits, second.bits, (size_t)image.rowBytes * image.height) != 0) __builtin_trap();
      RoundTrip(info, &image, 0);
      RoundTrip(info, &image, 1);
    }
  }
  StillImageFree(&image);
  StillImageFree(&second);
  StillImageFree(&alpha);
  return 0;
}
