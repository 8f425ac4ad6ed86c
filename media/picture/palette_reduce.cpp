// Box splitting: one box of all occupied cells, split where the gain (the box's error less the
// errors of its two parts) is largest until the wanted number of colours is made.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "media/picture/palette_builder.h"
#include "media/picture/palette_place.h"

const uint8_t kSystemColours[20][3] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

// The factor 10000 inside the root is the 100 outside it. Colours differing by 1 in two channels
// give sqrt(20000) = 141.4, so 141. Black against white gives 44167, the largest result, which
// still fits the 16 bits PalettePlace stores it in.
uint32_t PaletteDistance(uint32_t a, uint32_t b) {
  int32_t dr = (int32_t)(a >> 16 & 255) - (int32_t)(b >> 16 & 255);
  int32_t dg = (int32_t)(a >> 8 & 255) - (int32_t)(b >> 8 & 255);
  int32_t db = (int32_t)(a & 255) - (int32_t)(b & 255);
  return (uint32_t)floor(sqrt((double)(dr * dr + dg * dg + db * db) * 10000.0) + 0.5);
}

void PaletteHistogramAdd(uint32_t* histogram, const PixelSource& src, uint32_t width,
                         uint32_t height) {
  // Each channel keeps its top six bits and alpha is masked off: 0xFF8040 becomes R 63, G 32, B
  // 16, which is cell 260112.
  WithFetcher(src.depth, [&](auto fetch) {
    for (uint32_t y = 0; y < height; y++) {
      const uint8_t* row = SourceRow(src, y);
      for (uint32_t x = 0; x < width; x++) {
        uint32_t p = fetch(row, x, src.palette);
        uint32_t cell = (p >> 18 & 63) << 12 | (p >> 10 & 63) << 6 | (p >> 2 & 63);
        if (histogram[cell] != 0xFFFFFFFFu) histogram[cell]++;
      }
    }
  });
}

namespace {

// The boxes divide the cell list among them without gaps or overlap. split describes the current
// range only, so it must be computed again whenever first or count changes.
struct Box {
  uint32_t first, count;  // in the cell list
  uint32_t colour;
  uint64_t error;
  PaletteSplit split;
};

}  // namespace

int32_t PaletteReduce(uint8_t* palette, uint32_t* histogram, int32_t firstSlot,
                      int32_t colourCount, int32_t reservedLow, int32_t reservedHigh,
                      const uint32_t* usage, StatusCallback callback) {
  // The range and its reserved slots stay inside the 256 slots; a range too small for its
  // reserved slots makes no colours (instead of a negative count read as a huge one).
  if (firstSlot < 0 || firstSlot > 255 || colourCount <= 0) return 0;
  if (colourCount > 256 - firstSlot) colourCount = 256 - firstSlot;
  if (reservedLow < 0) reservedLow = 0;
  if (reservedHigh < 0) reservedHigh = 0;
  if (reservedLow > colourCount) reservedLow = colourCount;
  // The low reserve is served first and the high one gets what is left. With firstSlot 250,
  // colourCount 20 and reserves of 4 and 4, the count becomes 6 and the high reserve 2, which
  // leaves no slot to fill.
  if (reservedHigh > colourCount - reservedLow) reservedHigh = colourCount - reservedLow;

  // A reserved colour already has a slot, so its cell is emptied to keep it from claiming a second
  // one. Only the exact cell goes; neighbouring shades still count. This happens even if the
  // function then returns 0.
  for (int32_t s = 0; s < reservedLow; s++) {
    const uint8_t* c = palette + (firstSlot + s) * 3;
    histogram[(c[0] >> 2) << 12 | (c[1] >> 2) << 6 | (c[2] >> 2)] = 0;
  }
  for (int32_t s = firstSlot + colourCount - reservedHigh; s < firstSlot + colourCount; s++) {
    const uint8_t* c = palette + s * 3;
    histogram[(c[0] >> 2) << 12 | (c[1] >> 2) << 6 | (c[2] >> 2)] = 0;
  }
  int32_t wanted = colourCount - reservedLow - reservedHigh;
  if (wanted <= 0) return 0;

  std::vector<uint32_t> cells;
  for (uint32_t i = 0; i < PaletteHistogramCells; i++)
    if (histogram[i]) cells.push_back(i);
  if (cells.empty()) return 0;

  std::vector<Box> boxes;
  // There is one box per colour made, at most 256, so push_back never moves the boxes while
  // references to them are held.
  boxes.reserve((size_t)(colourCount > 256 ? colourCount : 256));
  {
    uint64_t n = 0, s[3] = {0, 0, 0};
    for (uint32_t cell : cells) {
      uint64_t c = histogram[cell];
      n += c;
      s[0] += c * (cell >> 12 & 63);
      s[1] += c * (cell >> 6 & 63);
      s[2] += c * (cell & 63);
    }
    // At least one cell is occupied here, so n is not zero. The means are truncated, and the
    // weights 30, 58 and 12 must match those in PaletteSplitBox, because the gain below subtracts
    // its errors from this one.
    uint64_t m[3] = {s[0] / n, s[1] / n, s[2] / n};
    uint64_t err = 0;
    for (uint32_t cell : cells) {
      uint64_t c = histogram[cell];
      int64_t dr = (int64_t)(cell >> 12 & 63) - (int64_t)m[0];
      int64_t dg = (int64_t)(cell >> 6 & 63) - (int64_t)m[1];
      int64_t db = (int64_t)(cell & 63) - (int64_t)m[2];
      err += c * (uint64_t)(30 * dr * dr + 58 * dg * dg + 12 * db * db);
    }
    Box b = {};
    b.count = (uint32_t)cells.size();
    b.colour = (uint32_t)(m[0] * 4) << 16 | (uint32_t)(m[1] * 4) << 8 | (uint32_t)(m[2] * 4);
    b.error = err;
    boxes.push_back(b);
  }

  int32_t made = 1;
  bool firstReport = true;
  while (made < wanted && wanted > 1) {
    if (callback) {
      char text[64];
      snprintf(text, sizeof text, "Reducing the number of colors (%i%%)...",
               (int)((int64_t)made * 100 / wanted + 1));
      // A nonzero low byte in the answer ends the splitting early, but the colours made so far are
      // still placed.
      int32_t stop = callback(text, firstReport ? 1 : 0);
      firstReport = false;
      if (stop & 0xFF) break;
    }
    // Only the last box lacks a split here: on the first turn it is the sole box, later the high
    // part just appended. The low part was split again at the end of the previous turn. Splitting
    // reorders cells within the box's own range, so the other boxes stay valid.
    Box& newest = boxes.back();
    newest.split = PaletteSplitBox(&cells[newest.first], newest.count, histogram);
    // The box whose split gains most; the first of equal ones. A split that gains nothing (a
    // box of one cell among them) is never made: the colours made so far are all there is.
    size_t pick = 0;
    int64_t bestGain = 0;
    bool any = false;
    for (size_t i = 0; i < boxes.size(); i++) {
      const Box& b = boxes[i];
      if (b.split.lowCount == 0 || b.split.lowCount >= b.count) continue;
      // The parts' errors are taken around truncated means, so their sum is not bound to stay
      // below the box's error. The signed cast lets such a case show as a negative gain instead of
      // a huge one.
      int64_t gain = (int64_t)(b.error - b.split.lowError - b.split.highError);
      if (!any || gain > bestGain) {
        any = true;
        bestGain = gain;
        pick = i;
      }
    }
    if (!any || bestGain <= 0) break;
    Box& b = boxes[pick];
    // The low part stays in place and the high part goes to the end. A box with first 100 and
    // count 40, split at lowCount 15, becomes 100 to 114 and 115 to 139.
    Box high = {};
    high.first = b.first + b.split.lowCount;
    high.count = b.count - b.split.lowCount;
    high.colour = b.split.highColour;
    high.error = b.split.highError;
    b.count = b.split.lowCount;
    b.colour = b.split.lowColour;
    b.error = b.split.lowError;
    boxes.push_back(high);
    made++;
    // With the last colour made, another split would never be used.
    if (made >= wanted) break;
    Box& split = boxes[pick];
    split.split = PaletteSplitBox(&cells[split.first], split.count, histogram);
  }

  std::vector<uint32_t> colours;
  for (const Box& b : boxes) colours.push_back(b.colour);
  // With firstSlot 0, colourCount 256 and reserves of 10 and 10, the colours go to slots 10 to
  // 245. If fewer colours than slots were made, the remaining slots keep their old colours.
  int32_t freeSlot = firstSlot + reservedLow;
  int32_t slots = colourCount - reservedLow - reservedHigh;
  PalettePlace(palette, freeSlot, slots, colours, usage, callback);
  return made;
}
