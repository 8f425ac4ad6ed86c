// GIF through the imaging component: the first picture of the file, with its own or the global
// colour table. Only 8-bit images are saved.
#include <string.h>

#include "media/still/still_formats.h"

static bool IsGif(const uint8_t* h, uint32_t n) {
  return n >= 6 && (memcmp(h, "GIF87a", 6) == 0 || memcmp(h, "GIF89a", 6) == 0);
}

int GifInfo(const char* name, StillImage* info) {
  return StillPlatformInfoFile(StillGif, name, IsGif, info);
}
int GifLoad(const char* name, StillImage* image) {
  return StillPlatformLoadFile(StillGif, name, IsGif, image, nullptr);
}
int GifSave(const char* name, const StillImage* image, int32_t option) {
  int r = StillCheckSource(image);
  if (r != StillOk) return r;
  if (image->depth != 8) return StillBadImage;  // the suite writes 8-bit GIFs only
  return PlatformCodecSave(StillGif, name, image, option);
}
