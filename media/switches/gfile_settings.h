// The graphics input's settings as its switches give them: the arguments of the open (flags, rates,
// size and clip requests, range, palette choices) and the picture filters of every frame. The
// input record keeps these values; its later definition embeds these records.
#ifndef MEDIA_SWITCHES_GFILE_SETTINGS_H
#define MEDIA_SWITCHES_GFILE_SETTINGS_H

#include <stdint.h>

// Bits of the open's flags word.
const uint32_t kGFilePaletteDigit = 0x7;       // 0 true colour, 1 keep, 2 new, 3 new at changes
const uint32_t kGFileReadAlpha = 0x100;
const uint32_t kGFileHalveHeight = 0x200;
const uint32_t kGFileHalveWidth = 0x400;
const uint32_t kGFileDeinterlaceEven = 0x800;
const uint32_t kGFileDeinterlaceOdd = 0x1000;
const uint32_t kGFileDeinterlaceBlend = 0x2000;
const uint32_t kGFileKernelTriangle = 0x4000;
const uint32_t kGFileKernelBox = 0x8000;

// The palette-file name: at most 255 characters are taken from a command line.
const uint32_t kGFilePaletteFileSize = 256;

// The open's arguments 2 to 21, in their order.
struct GFileOpenSettings {
  uint32_t flags;
  int32_t forcedRateNum, forcedRateDen;
  int32_t adjustedRateNum, adjustedRateDen;
  int32_t widthRequest, heightRequest;  // 0 source, -1 keep aspect, -2..-1000 times, below per mille
  int32_t clipX, clipY;
  int32_t outputWidth, outputHeight;
  int32_t firstFrame, lastFrame;
  int32_t paletteInterval;
  int32_t firstPaletteIndex;
  int32_t colourCount;
  int32_t rotation;
  int32_t systemColours;  // 0 on new palettes, 1 always, 2 never
  int32_t halftone;       // 0 automatic, 1 always, 2 never
  char paletteFile[kGFilePaletteFileSize];
};

// The picture filters, as every frame request passes them.
struct GFileFilterSettings {
  int32_t denoise;     // 0 off: else a 3 x 3 median per channel
  uint32_t smoothing;  // low 16 bits horizontal, high 16 vertical, 1/256 percent (25600 = 100%)
  int32_t contrast;    // 0 off, to 128
  int32_t brightness;  // percent, 100 off
  float gamma;         // 1.0 off
  int32_t blackClamp;  // 0 off, to 255
};

#endif
