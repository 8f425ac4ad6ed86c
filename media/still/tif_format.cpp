// TIFF through the imaging component. The first directory's compression, samples and photometric
// interpretation are read by our own code (tiff_tags.cpp): the graphics input refuses LZW files
// and takes alpha from RGBA and grey-with-alpha pictures, which are delivered at 24 bits. Saved
// Deflate-compressed, never with LZW, so the suite reads back what it writes.
#include "media/still/still_formats.h"

static bool IsTif(const uint8_t* h, uint32_t n) {
  return n >= 8 && ((h[0] == 'I' && h[1] == 'I' && h[2] == 42 && h[3] == 0) ||
                    (h[0] == 'M' && h[1] == 'M' && h[2] == 0 && h[3] == 42));
}

int TifInfo(const char* name, StillImage* info) {
  return StillPlatformInfoFile(StillTif, name, IsTif, info);
}
int TifLoad(const char* name, StillImage* image) {
  return StillPlatformLoadFile(StillTif, name, IsTif, image, nullptr);
}
int TifLoadAlpha(const char* name, StillImage* image, StillImage* alpha) {
  if (!alpha) return StillBadImage;
  return StillPlatformLoadFile(StillTif, name, IsTif, image, alpha);
}
int TifSave(const char* name, const StillImage* image, int32_t option) {
  int r = StillCheckSource(image);
  return r != StillOk ? r : PlatformCodecSave(StillTif, name, image, option);
}
