// JPEG through the imaging component: baseline and progressive, grey (delivered with a grey
// palette) and colour. Saved at the quality given; 8-bit images are expanded through their palette.
#include "media/still/still_formats.h"

static bool IsJpeg(const uint8_t* h, uint32_t n) {
  return n >= 3 && h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF;
}

int JpegInfo(const char* name, StillImage* info) {
  return StillPlatformInfoFile(StillJpeg, name, IsJpeg, info);
}
int JpegLoad(const char* name, StillImage* image) {
  return StillPlatformLoadFile(StillJpeg, name, IsJpeg, image, nullptr);
}
int JpegSave(const char* name, const StillImage* image, int32_t option) {
  int r = StillCheckSource(image);
  if (r != StillOk) return r;
  if (option < 1 || option > 100) return StillBadImage;
  return PlatformCodecSave(StillJpeg, name, image, option);
}
