// The row converters of the delivery: one row of the clip window from the frame image into the
// output buffer, as 32-bit 0x00RRGGBB pixels (alpha kept only when it was asked for) or as 8-bit
// indexes into the output palette.
#ifndef MEDIA_GRAPHICS_GFILE_ROWS_H
#define MEDIA_GRAPHICS_GFILE_ROWS_H

#include <stdint.h>

struct GFileRowContext {
  const uint8_t* sourcePalette;  // 768 bytes R, G, B
  const uint8_t* outputPalette;  // 768 bytes R, G, B
  const uint8_t* remap;          // 256 output indexes
  uint16_t* colourCache;         // 2^18 entries: 0 unknown, 256 + index once found
  uint32_t firstIndex;
  uint32_t colourCount;
};

typedef void (*GFileRowConverter)(uint8_t* dst, const uint8_t* src, uint32_t width,
                                  const GFileRowContext& c);

// 32-bit output from a frame of `depth` bits (8, 16, 24 or 32); null for another depth.
GFileRowConverter GFileTrueColourRow(uint32_t depth, bool keepAlpha);
// 8-bit output: bytes copied, bytes through the remap table, or deep pixels through the colour
// cache (16, 24 or 32 bits); null for a depth that has none.
GFileRowConverter GFileIndexRow(uint32_t depth, bool remap);

// The nearest output palette entry of a 6-bit colour (first smallest squared distance).
uint32_t GFileNearestColour(uint32_t r6, uint32_t g6, uint32_t b6, const GFileRowContext& c);
// For each source index, the output index of the smallest |i - j| + 256 x squared distance.
void GFileBuildRemap(uint8_t* remap, const uint8_t* sourcePalette, const uint8_t* outputPalette,
                     uint32_t firstIndex, uint32_t colourCount);

#endif
