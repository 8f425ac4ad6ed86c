/*
 * Converts one row of frame pixels at a time, through a function that the two selectors choose by
 * source depth. 8-bit pixels reach an indexed output by copy or through a table that
 * GFileBuildRemap fills beforehand. Deeper pixels are cut to 6 bits a channel and looked up in the
 * context's colour cache, which calls GFileNearestColour only for a colour not met yet. That cache
 * is shared by all rows drawn with one context, so its entries hold only for one output palette
 * and index range.
 */
#include "media/graphics/gfile_rows.h"

#include <string.h>

namespace {

// (a - b)^2 for 6-bit a and b, indexed a << 6 | b.
struct SquareTable {
  // The largest value is 63 x 63 = 3969, so 16 bits are enough.
  uint16_t v[4096];
  SquareTable() {
    for (int a = 0; a < 64; a++)
      for (int b = 0; b < 64; b++) v[a << 6 | b] = (uint16_t)((a - b) * (a - b));
  }
};
const SquareTable& Squares() {
  static const SquareTable t;
  return t;
}

inline void Put32(uint8_t* d, uint32_t v) { memcpy(d, &v, 4); }
inline uint32_t Get32(const uint8_t* s) {
  uint32_t v;
  memcpy(&v, s, 4);
  return v;
}

// Pixels are 5-5-5 with the top bit ignored. The low three bits of each output channel stay zero,
// so 0x7FFF becomes 0x00F8F8F8, not full white.
void Row16(uint8_t* d, const uint8_t* s, uint32_t w, const GFileRowContext&) {
  for (uint32_t x = 0; x < w; x++, s += 2, d += 4) {
    uint32_t p = (uint32_t)s[0] | (uint32_t)s[1] << 8;
    Put32(d, ((p >> 10) & 31) << 19 | ((p >> 5) & 31) << 11 | (p & 31) << 3);
  }
}
void Row24(uint8_t* d, const uint8_t* s, uint32_t w, const GFileRowContext&) {
  for (uint32_t x = 0; x < w; x++, s += 3, d += 4) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
    d[3] = 0;
  }
}
void Row32Alpha(uint8_t* d, const uint8_t* s, uint32_t w, const GFileRowContext&) {
  memcpy(d, s, (size_t)w * 4);
}
void Row32(uint8_t* d, const uint8_t* s, uint32_t w, const GFileRowContext&) {
  for (uint32_t x = 0; x < w; x++) Put32(d + 4 * x, Get32(s + 4 * x) & 0x00FFFFFFu);
}
// The palette is R, G, B but the output bytes run B, G, R, 0, hence the reversed order.
void Row8(uint8_t* d, const uint8_t* s, uint32_t w, const GFileRowContext& c) {
  const uint8_t* pal = c.sourcePalette;
  for (uint32_t x = 0; x < w; x++, d += 4) {
    const uint8_t* e = pal + 3 * s[x];
    d[0] = e[2];
    d[1] = e[1];
    d[2] = e[0];
    d[3] = 0;
  }
}

void Copy8(uint8_t* d, const uint8_t* s, uint32_t w, const GFileRowContext&) { memcpy(d, s, w); }
void Remap8(uint8_t* d, const uint8_t* s, uint32_t w, const GFileRowContext& c) {
  for (uint32_t x = 0; x < w; x++) d[x] = c.remap[s[x]];
}

// Adding 256 keeps a found index 0 apart from a zeroed, unknown entry.
inline uint8_t Cached(uint32_t r6, uint32_t g6, uint32_t b6, const GFileRowContext& c) {
  uint16_t& e = c.colourCache[r6 << 12 | g6 << 6 | b6];
  if (e < 256) e = (uint16_t)(256 + GFileNearestColour(r6, g6, b6, c));
  return (uint8_t)(e - 256);
}
// Doubling brings 5-bit channels to the 6-bit scale, where 31 becomes 62 and not 63.
void Cache16(uint8_t* d, const uint8_t* s, uint32_t w, const GFileRowContext& c) {
  for (uint32_t x = 0; x < w; x++, s += 2) {
    uint32_t p = (uint32_t)s[0] | (uint32_t)s[1] << 8;
    d[x] = Cached(((p >> 10) & 31) << 1, ((p >> 5) & 31) << 1, (p & 31) << 1, c);
  }
}
void Cache24(uint8_t* d, const uint8_t* s, uint32_t w, const GFileRowContext& c) {
  for (uint32_t x = 0; x < w; x++, s += 3) d[x] = Cached(s[2] >> 2, s[1] >> 2, s[0] >> 2, c);
}
void Cache32(uint8_t* d, const uint8_t* s, uint32_t w, const GFileRowContext& c) {
  for (uint32_t x = 0; x < w; x++, s += 4) d[x] = Cached(s[2] >> 2, s[1] >> 2, s[0] >> 2, c);
}

}  // namespace

GFileRowConverter GFileTrueColourRow(uint32_t depth, bool keepAlpha) {
  switch (depth) {
    case 8:
      return Row8;
    case 16:
      return Row16;
    case 24:
      return Row24;
    case 32:
      return keepAlpha ? Row32Alpha : Row32;
    default:
      return nullptr;
  }
}

GFileRowConverter GFileIndexRow(uint32_t depth, bool remap) {
  switch (depth) {
    case 8:
      return remap ? Remap8 : Copy8;
    case 16:
      return Cache16;
    case 24:
      return Cache24;
    case 32:
      return Cache32;
    default:
      return nullptr;
  }
}

// Ties keep the lowest index because only a smaller cost replaces the best. With a colourCount of
// 0 the result is firstIndex.
uint32_t GFileNearestColour(uint32_t r6, uint32_t g6, uint32_t b6, const GFileRowContext& c) {
  const uint16_t* sq = Squares().v;
  uint32_t best = c.firstIndex, bestCost = 0xFFFFFFFFu;
  for (uint32_t j = c.firstIndex; j < c.firstIndex + c.colourCount; j++) {
    const uint8_t* e = c.outputPalette + 3 * j;
    uint32_t cost = sq[r6 << 6 | (e[0] >> 2)] + sq[g6 << 6 | (e[1] >> 2)] + sq[b6 << 6 | (e[2] >> 2)];
    if (cost < bestCost) {
      bestCost = cost;
      best = j;
      if (cost == 0) break;
    }
  }
  return best;
}

// The index distance is at most 255, less than one step of colour distance, so it only decides
// between equally near colours. For i = 10 and exact matches at 12 and 40, the costs are 2 and 30,
// and 12 wins.
void GFileBuildRemap(uint8_t* remap, const uint8_t* sourcePalette, const uint8_t* outputPalette,
                     uint32_t firstIndex, uint32_t colourCount) {
  for (uint32_t i = 0; i < 256; i++) {
    const uint8_t* s = sourcePalette + 3 * i;
    // Starting at i itself lets an unchanged colour end the search at once, as cost 0 needs both
    // the same index and the same colour.
    uint32_t start = (i >= firstIndex && i < firstIndex + colourCount) ? i - firstIndex : 0;
    uint32_t best = firstIndex;
    uint64_t bestCost = UINT64_MAX;
    for (uint32_t k = 0; k < colourCount; k++) {
      uint32_t j = firstIndex + (start + k) % colourCount;
      const uint8_t* e = outputPalette + 3 * j;
      int32_t dr = s[0] - e[0], dg = s[1] - e[1], db = s[2] - e[2];
      uint64_t cost = (uint64_t)(i > j ? i - j : j - i) +
                      256 * (uint64_t)(dr * dr + dg * dg + db * db);
      if (cost < bestCost) {
        bestCost = cost;
        best = j;
        if (cost == 0) break;
      }
    }
    remap[i] = (uint8_t)best;
  }
}
