#include "media/picture/halftone.h"

#include <vector>

const uint8_t kHalftoneThresholds[64] = {
    0, 11, 3, 14, 1,  12, 3, 15,  //
    8, 4,  11, 7, 8,  5,  11, 7,  //
    2, 13, 1, 12, 2,  14, 2, 13,  //
    9, 6,  8, 5,  10, 6,  9, 5,   //
    0, 12, 3, 15, 0,  12, 3, 14,  //
    8, 4,  11, 7, 8,  4,  11, 7,  //
    2, 14, 1, 13, 2,  14, 1, 13,  //
    10, 6, 9, 5,  10, 6,  9, 5,
};

namespace {

// A pixel as R << 20 | G << 10 | B: ten bits a channel, so the guard bit above each field (bit 9
// of the field) shows, after one subtraction of the fields, which of two values is larger.
inline uint32_t Pack(uint32_t argb) {
  return ((argb >> 16) & 255) << 20 | ((argb >> 8) & 255) << 10 | (argb & 255);
}

const uint32_t kGuards = 1u << 29 | 1u << 19 | 1u << 9;
const uint32_t kFieldMask = 0x3FFu << 20 | 0x3FFu << 10 | 0x3FFu;

// Per field, the larger (or smaller) of a and b, all three fields at once.
inline uint32_t FieldMax(uint32_t a, uint32_t b) {
  uint32_t d = ((a | kGuards) - b) & kGuards;  // guard kept: a >= b in that field
  uint32_t keepA = (d >> 9) * 0x1FF;  // 0x1FF in each field where a >= b (fields 10 bits apart)
  keepA &= kFieldMask;
  return (a & keepA) | (b & ~keepA & kFieldMask);
}
inline uint32_t FieldMin(uint32_t a, uint32_t b) {
  uint32_t d = ((a | kGuards) - b) & kGuards;
  uint32_t keepA = (d >> 9) * 0x1FF & kFieldMask;
  return (b & keepA) | (a & ~keepA & kFieldMask);
}

inline void PutBgr(uint8_t* d, uint32_t argb) {
  d[0] = (uint8_t)argb;
  d[1] = (uint8_t)(argb >> 8);
  d[2] = (uint8_t)(argb >> 16);
}

inline uint8_t Level(uint32_t c, uint32_t threshold) {
  uint32_t v = c & ~15u;
  if (threshold < (c & 15)) v += 16;
  return (uint8_t)(v > 255 ? 255 : v);
}

template <class Fetch>
void Run(uint8_t* dest, const PixelSource& src, uint32_t width, uint32_t height, Fetch fetch) {
  const uint64_t pitch = (uint64_t)width * 3;
  // The rows above, at and below the current one, fetched once.
  std::vector<uint32_t> rows[3];
  for (auto& r : rows) r.resize(width);
  auto load = [&](std::vector<uint32_t>& r, uint32_t y) {
    const uint8_t* row = SourceRow(src, y);
    for (uint32_t x = 0; x < width; x++) r[x] = fetch(row, x, src.palette);
  };
  auto copyRow = [&](const std::vector<uint32_t>& r, uint32_t y) {
    uint8_t* d = dest + pitch * y;
    for (uint32_t x = 0; x < width; x++) PutBgr(d + x * 3, r[x]);
  };
  if (height == 0 || width == 0) return;
  load(rows[1], 0);
  copyRow(rows[1], 0);
  if (height == 1) return;
  load(rows[2], 1);
  uint32_t index = 56;
  std::vector<uint32_t> packed[3];
  for (auto& p : packed) p.resize(width);
  std::vector<uint32_t> colHi(width), colLo(width);
  for (int k = 1; k < 3; k++)
    for (uint32_t x = 0; x < width; x++) packed[k][x] = Pack(rows[k][x]);
  for (uint32_t y = 1; y + 1 < height; y++) {
    // Shift the window down one row.
    std::swap(rows[0], rows[1]);
    std::swap(rows[1], rows[2]);
    std::swap(packed[0], packed[1]);
    std::swap(packed[1], packed[2]);
    load(rows[2], y + 1);
    for (uint32_t x = 0; x < width; x++) packed[2][x] = Pack(rows[2][x]);

    uint8_t* d = dest + pitch * y;
    PutBgr(d, rows[1][0]);
    if (width > 1) PutBgr(d + (width - 1) * 3, rows[1][width - 1]);
    if (index % 8 == 0) index += 8;
    index -= 1;
    // Per column the largest and smallest of the three rows, then three columns at a time.
    for (uint32_t x = 0; x < width; x++) {
      colHi[x] = FieldMax(FieldMax(packed[0][x], packed[1][x]), packed[2][x]);
      colLo[x] = FieldMin(FieldMin(packed[0][x], packed[1][x]), packed[2][x]);
    }
    for (uint32_t x = 1; x + 1 < width; x++) {
      if (index < 8) index += 64;
      index -= 8;
      uint32_t hi = FieldMax(FieldMax(colHi[x - 1], colHi[x]), colHi[x + 1]);
      uint32_t lo = FieldMin(FieldMin(colLo[x - 1], colLo[x]), colLo[x + 1]);
      uint32_t maxR = hi >> 20, maxG = (hi >> 10) & 0x3FF, maxB = hi & 0x3FF;
      uint32_t range = (maxR - (lo >> 20)) + (maxG - ((lo >> 10) & 0x3FF)) + (maxB - (lo & 0x3FF));
      uint32_t p = rows[1][x];
      uint8_t* o = d + x * 3;
      if ((maxR >= 32 || maxG >= 32 || maxB >= 32) && range >= 5 && range <= 15) {
        uint32_t t = kHalftoneThresholds[index];
        o[0] = Level(p & 255, t);
        o[1] = Level((p >> 8) & 255, t);
        o[2] = Level((p >> 16) & 255, t);
      } else {
        PutBgr(o, p);
      }
    }
  }
  copyRow(rows[2], height - 1);
}

}  // namespace

void Halftone(uint8_t* dest, const PixelSource& source, uint32_t width, uint32_t height) {
  WithFetcher(source.depth, [&](auto fetch) { Run(dest, source, width, height, fetch); });
}
