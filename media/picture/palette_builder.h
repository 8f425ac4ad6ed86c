// The palette builder: a histogram of 6 bits a channel over a stretch of frames, reduced to at
// most the wanted number of colours by splitting colour boxes, then placed into the palette so
// that the slots the previous output frame used much keep similar colours.
#ifndef MEDIA_PICTURE_PALETTE_BUILDER_H
#define MEDIA_PICTURE_PALETTE_BUILDER_H

#include <stdint.h>

#include "include/qelutil.h"
#include "media/picture/pixel_fetch.h"

const uint32_t PaletteHistogramCells = 64 * 64 * 64;  // index R6 << 12 | G6 << 6 | B6

// The 20 static colours of the system palette: slots 0-9 and 246-255, R, G, B.
extern const uint8_t kSystemColours[20][3];
// 6-bit value v as 8 bits: v * 4 + v / 16.
inline uint32_t SixToEight(uint32_t v) { return v * 4 + v / 16; }
// 100 x the Euclidean distance of two 0x00RRGGBB colours, rounded.
uint32_t PaletteDistance(uint32_t a, uint32_t b);

// Counts the pixels of an image (any depth) into the histogram. Counters stop at 0xFFFFFFFF, so a
// colour that fills a long stretch never wraps round to a small count.
void PaletteHistogramAdd(uint32_t* histogram, const PixelSource& source, uint32_t width,
                         uint32_t height);

// A split of a box into a low and a high part.
struct PaletteSplit {
  uint32_t lowCount;
  uint32_t lowColour, highColour;  // 0x00RRGGBB
  uint64_t lowError, highError;
};

// Chooses the best of the 512 axis-aligned splits of the cells (histogram indexes) and reorders
// them so that the low part comes first.
PaletteSplit PaletteSplitBox(uint32_t* cells, uint32_t count, const uint32_t* histogram);

// Reduces the histogram into the palette's slots first .. first + count - 1, keeping the
// reserved low and high slots of that range; usage holds 256 slot counters of the previous frame.
// Returns the number of colours made (0 leaves the palette as it was). The histogram's cells of
// the reserved colours are cleared.
int32_t PaletteReduce(uint8_t* palette, uint32_t* histogram, int32_t firstSlot,
                      int32_t colourCount, int32_t reservedLow, int32_t reservedHigh,
                      const uint32_t* usage, StatusCallback callback);

#endif
