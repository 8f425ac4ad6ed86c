// The kit's table of formats, its images and its one-time set-up.
#include "media/still/still_image.h"

#include <string.h>

#include "include/qelutil.h"
#include "media/still/still_formats.h"
#include "platform/plat.h"

// In the order the graphics input probes them.
static const StillCodec kCodecs[] = {
    {StillBmp, ".bmp", BmpInfo, BmpLoad, nullptr, BmpSave},
    {StillPcx, ".pcx", PcxInfo, PcxLoad, nullptr, PcxSave},
    {StillPng, ".png", PngInfo, PngLoad, nullptr, PngSave},
    {StillTga, ".tga", TgaInfo, TgaLoad, TgaLoadAlpha, TgaSave},
    {StillTif, ".tif", TifInfo, TifLoad, TifLoadAlpha, TifSave},
    {StillJpeg, ".jpg", JpegInfo, JpegLoad, nullptr, JpegSave},
    {StillGif, ".gif", GifInfo, GifLoad, nullptr, GifSave},
};

const StillCodec* StillCodecOf(int format) {
  for (const StillCodec& c : kCodecs) {
    if (c.format == format) return &c;
  }
  return nullptr;
}

int StillKitInit() {
  // The result is dropped because PCX and TGA work without the component; in the Win32 build this
  // call also settles the cached state that later calls read.
  PlatformCodecsInit();
  return 1;
}

bool StillSystemCodecsAvailable() { return PlatformCodecsInit(); }

uint32_t StillRowBytes(int32_t width, int32_t depth) {
  if (width < 1 || width > StillMaxSide + 1 || (depth != 8 && depth != 24)) return 0;
  // Adding 3 and clearing the low two bits rounds up to 4: width 5 at depth 24 gives 15, then 18,
  // then 16.
  uint64_t bytes = ((uint64_t)width * (uint64_t)depth / 8 + 3) & ~(uint64_t)3;
  return (uint32_t)bytes;
}

int StillImageAlloc(StillImage* image, int32_t width, int32_t height, int32_t depth) {
  if (!image) return StillBadImage;
  // Cleared before the checks, so a failed call leaves a descriptor that StillImageFree accepts.
  // An image that still owns a block must be freed first, or its pointer is lost here.
  memset(image, 0, sizeof *image);
  if (depth != 8 && depth != 24) return StillBadImage;
  if (width < 1 || height < 1) return StillBadImage;
  // One column more than the largest side: the graphics input asks for its pictures that wide.
  if (width > StillMaxSide + 1 || height > StillMaxSide) return StillTooLarge;
  uint64_t row = StillRowBytes(width, depth);
  uint64_t total = kPaletteBytes + row * (uint64_t)height;
  // At the full width of 65536 a 24-bit row takes 196608 bytes, so 2730 rows fit and 2731 are
  // refused.
  if (total > StillMaxImageBytes) return StillTooLarge;
  uint8_t* block = (uint8_t*)qelmalloc((uint32_t)total);
  if (!block) return StillNoMemory;
  memset(block, 0, (size_t)total);
  image->width = width;
  image->height = height;
  image->depth = depth;
  image->rowBytes = (int32_t)row;
  image->palette = block;
  image->bits = block + kPaletteBytes;
  return StillOk;
}

void StillImageFree(StillImage* image) {
  if (!image) return;
  // The palette pointer is the start of the single block and bits points inside it, so this one
  // free releases both.
  if (image->palette) qelfree(image->palette);
  memset(image, 0, sizeof *image);
}

int32_t StillJpegLevel() {
  int32_t level = PlatProfileGetInt("Qelsuite", "JPEGLevel", 100);
  if (level < 1) level = 1;
  if (level > 100) level = 100;
  return level;
}
