// PNG through the imaging component (its inflate is the platform's): every colour type and bit
// depth, interlaced or not; alpha is not delivered. Saved with a palette for 8-bit images.
#include <string.h>

#include "media/still/still_formats.h"

static bool IsPng(const uint8_t* h, uint32_t n) {
  static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return n >= 8 && memcmp(h, kSig, 8) == 0;
}

int PngInfo(const char* name, StillImage* info) {
  return StillPlatformInfoFile(StillPng, name, IsPng, info);
}
int PngLoad(const char* name, StillImage* image) {
  return StillPlatformLoadFile(StillPng, name, IsPng, image, nullptr);
}
int PngSave(const char* name, const StillImage* image, int32_t option) {
  int r = StillCheckSource(image);
  return r != StillOk ? r : PlatformCodecSave(StillPng, name, image, option);
}
