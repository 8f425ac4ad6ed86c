// The PCX reader on arbitrary bytes: information, then a load; a picture that loads is written
// again and must read back the same.
#include <string.h>

#include "fuzz/media/still/still_fuzz.h"
#include "include/qelutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 22) return 0;
  StillImage info;
  if (PcxInfoMem(data, (uint32_t)size, &info) != StillOk) return 0;
  StillImage image{};
  if (!FuzzImageFor(info, &image, info.depth)) return 0;
  if (PcxLoadMem(data, (uint32_t)size, &image) == StillOk && image.depth == 8) {
    image.width = info.width;  // the picture alone, not the spare column
    uint8_t* file = nullptr;
    uint32_t n = 0;
    if (PcxEncode(&image, &file, &n) == StillOk) {
      StillImage again{};
      image.width = info.width + 1;
      if (FuzzImageFor(info, &again, 8) && PcxLoadMem(file, n, &again) == StillOk) {
        for (int32_t y = 0; y < info.height; y++) {
          if (memcmp(StillRowFromTop(&image, y), StillRowFromTop(&again, y), (size_t)info.width) != 0)
            __builtin_trap();
        }
        if (memcmp(image.palette, again.palette, 256 * 4) != 0) __builtin_trap();
      } else {
        __builtin_trap();
      }
      StillImageFree(&again);
      qelfree(file);
    }
  }
  StillImageFree(&image);
  return 0;
}
