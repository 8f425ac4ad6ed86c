// Splitting one colour box. Of the 512 candidate planes, i = mask x 64 + t puts into the low part
// the cells whose channels not freed by the mask (bits 6, 7, 8 free R, G, B) are all at most t:
// a cell is low exactly when the largest of its constrained channels is at most t. So the cells
// are bucketed once per mask by that largest value, and running sums over t give every
// candidate's counts and moments; a part's error with its integer mean m is then
// sum(c v^2) - 2 m sum(c v) + m^2 sum(c) a channel, exact in integers.
#include <string.h>

#include <vector>

#include "media/picture/palette_builder.h"

namespace {

const uint64_t kWeight[3] = {30, 58, 12};

struct Moments {
  uint64_t n;
  uint64_t s[3];   // sum of count x value, per channel R, G, B
  uint64_t s2[3];  // sum of count x value^2
};

inline uint32_t Channel(uint32_t cell, int c) { return cell >> (12 - 6 * c) & 63; }

inline void AddCell(Moments& m, uint32_t cell, uint64_t count) {
  m.n += count;
  for (int c = 0; c < 3; c++) {
    uint64_t v = Channel(cell, c);
    m.s[c] += count * v;
    m.s2[c] += count * v * v;
  }
}

// The part's colour (mean x 4 a channel) and its weighted squared error.
void Part(const Moments& m, uint32_t* colour, uint64_t* error) {
  uint32_t col = 0;
  uint64_t err = 0;
  for (int c = 0; c < 3; c++) {
    uint64_t mean = m.s[c] / m.n;
    col |= (uint32_t)(mean * 4) << (16 - 8 * c);
    // sum c (v - mean)^2, never negative since mean is within the values' range
    err += kWeight[c] * (m.s2[c] - 2 * mean * m.s[c] + mean * mean * m.n);
  }
  *colour = col;
  *error = err;
}

uint32_t CellColour(uint32_t cell) {
  return SixToEight(Channel(cell, 0)) << 16 | SixToEight(Channel(cell, 1)) << 8 |
         SixToEight(Channel(cell, 2));
}

}  // namespace

PaletteSplit PaletteSplitBox(uint32_t* cells, uint32_t count, const uint32_t* histogram) {
  PaletteSplit best = {};
  if (count == 0) return best;
  if (count <= 2) {
    best.lowCount = 1;
    best.lowColour = CellColour(cells[0]);
    best.highColour = CellColour(cells[count - 1]);
    return best;
  }
  Moments total = {};
  for (uint32_t i = 0; i < count; i++) AddCell(total, cells[i], histogram[cells[i]]);

  bool found = false;
  uint64_t bestError = 0;
  uint32_t bestMask = 0, bestT = 0;
  Moments bucket[64];
  for (uint32_t mask = 0; mask < 7; mask++) {  // mask 7 frees every channel: nothing is high
    memset(bucket, 0, sizeof bucket);
    for (uint32_t i = 0; i < count; i++) {
      uint32_t key = 0;
      for (int c = 0; c < 3; c++)
        if (!(mask >> c & 1) && Channel(cells[i], c) > key) key = Channel(cells[i], c);
      AddCell(bucket[key], cells[i], histogram[cells[i]]);
    }
    Moments low = {};
    for (uint32_t t = 0; t < 64; t++) {
      low.n += bucket[t].n;
      for (int c = 0; c < 3; c++) {
        low.s[c] += bucket[t].s[c];
        low.s2[c] += bucket[t].s2[c];
      }
      if (low.n == 0 || low.n == total.n) continue;
      Moments high = total;
      high.n -= low.n;
      for (int c = 0; c < 3; c++) {
        high.s[c] -= low.s[c];
        high.s2[c] -= low.s2[c];
      }
      uint32_t lc, hc;
      uint64_t le, he;
      Part(low, &lc, &le);
      Part(high, &hc, &he);
      if (!found || le + he < bestError) {
        found = true;
        bestError = le + he;
        bestMask = mask;
        bestT = t;
        best.lowColour = lc;
        best.highColour = hc;
        best.lowError = le;
        best.highError = he;
      }
    }
  }
  if (!found) {  // every cell with a zero count: no split divides anything
    best.lowCount = count;
    return best;
  }
  // Low cells to the front, high ones swapped to the end.
  auto isLow = [&](uint32_t cell) {
    for (int c = 0; c < 3; c++)
      if (!(bestMask >> c & 1) && Channel(cell, c) > bestT) return false;
    return true;
  };
  uint32_t a = 0, b = count;
  while (a < b) {
    if (isLow(cells[a])) {
      a++;
    } else {
      b--;
      uint32_t t = cells[a];
      cells[a] = cells[b];
      cells[b] = t;
    }
  }
  best.lowCount = a;
  return best;
}
