#include "encoder/video/run_fill.h"

#include <string.h>

#include "codec/video/tables.h"
#include "encoder/video/block_ops.h"
#include "encoder/video/run_cost_masks.h"
#include "encoder/video/run_fill_step.h"

uint32_t ChooseRunScan(const uint8_t block[64]) { return Dsp().chooseRunScan(block); }

// Each scan scored pair by pair along its order.
uint32_t PlainChooseRunScan(const uint8_t block[64]) {
  uint32_t best = 0, bestScore = UINT32_MAX;
  for (uint32_t s = 0; s < 16; s++) {
    const uint8_t* scan = RunBlockScans[s];
    uint32_t score = 1;
    for (int p = 1; p < 64; p++) {
      int32_t d = (int32_t)block[scan[p]] - block[scan[p - 1]];
      score += (uint32_t)(d < 0 ? -d : d) + (d != 0 ? 1 : 0);
    }
    if (score < bestScore) {
      bestScore = score;
      best = s;
    }
  }
  return best;
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the scans gather eight values into a little-endian word"
#endif

void ScanBlock(const uint8_t block[64], uint32_t scan, uint8_t scanned[64]) {
  Dsp().scanBlock(block, scan & 15, scanned);
}

void UnscanBlock(const uint8_t scanned[64], uint32_t scan, uint8_t block[64]) {
  Dsp().unscanBlock(scanned, scan & 15, block);
}

void ScanQuads(const uint8_t area[256], uint32_t scan, uint8_t quads[256]) {
  Dsp().scanQuads(area, scan & 15, quads);
}

// Eight values gathered into a word a store, the first in the lowest byte.
void PlainScanBlock(const uint8_t block[64], uint32_t scan, uint8_t scanned[64]) {
  const uint8_t* order = RunBlockScans[scan & 15];
  for (int p = 0; p < 64; p += 8) {
    uint64_t w = 0;
    for (int i = 0; i < 8; i++) w |= (uint64_t)block[order[p + i]] << (8 * i);
    memcpy(scanned + p, &w, 8);
  }
}

void PlainUnscanBlock(const uint8_t scanned[64], uint32_t scan, uint8_t block[64]) {
  const uint8_t* order = RunBlockScans[scan & 15];
  for (int p = 0; p < 64; p++) block[order[p]] = scanned[p];
}

void PlainScanQuads(const uint8_t area[256], uint32_t scan, uint8_t quads[256]) {
  const uint8_t* order = RunBlockScans[scan & 15];
  for (uint32_t p = 0; p < 64; p++) {
    const uint8_t* at = area + 32 * (order[p] / 8) + 2 * (order[p] % 8);
    quads[4 * p] = at[0];
    quads[4 * p + 1] = at[1];
    quads[4 * p + 2] = at[16];
    quads[4 * p + 3] = at[17];
  }
}

// Each run grows value by value, keeping its minimum and maximum.
uint32_t PlainMedianRunFill(const uint8_t values[64], uint32_t tolerance, uint8_t filled[64]) {
  uint32_t next = 256;
  for (uint32_t s = 0; s < 64;) {
    uint32_t low = values[s], high = values[s], n = 1;
    while (n < 16 && s + n < 64) {
      uint32_t v = values[s + n];
      uint32_t l = v < low ? v : low, h = v > high ? v : high;
      if (h - l > tolerance) {
        if (h - l < next) next = h - l;
        break;
      }
      low = l;
      high = h;
      n++;
    }
    uint8_t sorted[16];
    memcpy(sorted, values + s, n);
    SortBytes(sorted, n);
    FillRun(filled + s, RunMedian(sorted, n), n);
    s += n;
  }
  return next;
}

uint32_t MedianRunFill(const uint8_t values[64], uint32_t tolerance, uint8_t filled[64]) {
  return RunFillAt(values, tolerance, filled);
}

namespace {

// The plain step: the length by a binary search over the sixteen lengths.
struct PlainRunOps {
  uint32_t tolerance;
  uint64_t EqualNeighbours(const uint8_t v[64]) const { return PlainEqualNeighbours(v); }
  uint32_t Length(const uint8_t column[16], uint32_t limitBit) const {
    uint32_t limit = (uint32_t)__builtin_ctz(limitBit);
    uint32_t k = 0;  // the longest length within the tolerance, less one
    for (uint32_t step = 8; step; step >>= 1)
      if (column[k + step] <= tolerance) k += step;
    return k + 1 < limit ? k + 1 : limit;
  }
  uint32_t Median(const uint8_t* values, uint32_t n) const {
    uint8_t sorted[16];
    memcpy(sorted, values, n);
    SortBytes(sorted, n);
    return RunMedian(sorted, n);
  }
  void Fill(uint8_t* out, const uint8_t* values, uint32_t n) const { FillSixteen(out, Median(values, n)); }
  uint64_t Least(const uint8_t cuts[64], uint64_t starts, uint32_t* least) const {
    uint8_t atStarts[64];
    for (uint32_t i = 0; i < 64; i++) atStarts[i] = starts >> i & 1 ? cuts[i] : 255;
    return PlainLeastBytes(atStarts, least);
  }
};

}  // namespace

uint32_t PlainRunFillStep(RunFillSeries* f) { return RefillWith(f, PlainRunOps{f->tolerance}); }

namespace {

// The first fill on the kernels of the series' table.
struct TableStartOps {
  const EncoderDsp* dsp;
  void RangeColumns(const uint8_t v[80], uint8_t out[64][16]) const { dsp->rangeColumns(v, out); }
  uint64_t EqualNeighbours(const uint8_t v[64]) const { return dsp->equalNeighbours(v); }
  uint64_t LeastBytes(const uint8_t v[64], uint32_t* least) const { return dsp->leastBytes(v, least); }
};

}  // namespace

uint32_t PlainRunFillStart(RunFillSeries* f, const uint8_t values[64]) {
  return StartWith(f, values, TableStartOps{f->dsp});
}

uint32_t RunFillSeriesStart(RunFillSeries* f, const uint8_t values[64], const EncoderDsp* dsp) {
  f->dsp = dsp ? dsp : &Dsp();
  return f->dsp->runFillStart(f, values);
}

// A series with no run of a last fill to keep (no starts, the first start due) makes every run in
// its step: the one fill, branch-light, where the walk value by value mispredicts at the end of
// nearly every run.
uint32_t RunFillAt(const uint8_t values[64], uint32_t tolerance, uint8_t filled[64],
                   const EncoderDsp* dsp) {
  RunFillSeries f;
  f.dsp = dsp ? dsp : &Dsp();
  memcpy(f.values, values, 64);
  memset(f.values + 64, 0, 16);
  memset(f.filled, 0, sizeof f.filled);
  memset(f.cuts, 255, sizeof f.cuts);
  f.dsp->rangeColumns(f.values, f.columns);
  f.tolerance = tolerance < 255 ? tolerance : 255;  // no range is larger
  f.starts = 0;
  f.due = 1;
  uint32_t next = f.dsp->runFillStep(&f);
  memcpy(filled, f.filled, 64);
  return next;
}

uint32_t RunFillSeriesNext(RunFillSeries* f) {
  f->tolerance = f->next;
  return f->dsp->runFillStep(f);
}

// A run at a time from the mask of equal neighbours (bit i: value i equals value i + 1; bit 63
// clear), its length from the count of like bits, as the cost walk below takes it.
void SplitRuns(const uint8_t v[64], RunSplit* split) {
  uint64_t equal = Dsp().equalNeighbours(v);
  uint32_t count = 0, i = 0;
  while (i < 63) {
    bool repeat = (equal >> i & 1) != 0;
    uint32_t n;
    if (repeat) {
      // Values i to i + k are equal, k the set bits from i on.
      uint32_t k = (uint32_t)__builtin_ctzll(~(equal >> i));
      n = k + 1 < 16 ? k + 1 : 16;
    } else {
      // A literal run takes each value that differs from the one after it; at the end of the
      // block the last value (which has none after it) joins a run that has room.
      uint32_t k = (uint32_t)__builtin_ctzll((equal >> (i + 1)) | (1ull << (62 - i)));
      n = k + 1 < 16 ? k + 1 : 16;
      if (n < 16 && i + n == 63) n++;
    }
    split->start[count] = (uint8_t)i;
    split->length[count] = (uint8_t)n;
    split->repeat[count] = repeat;
    count++;
    i += n;
  }
  split->count = count;
  split->lastSingle = i == 63;
}

namespace {

// The split of SplitRuns, counted as it goes: a run at a time from the mask of equal neighbours,
// its length from the count of like bits.
uint32_t WalkRunCost(uint32_t colourCost, uint64_t equal, uint32_t runCost) {
  uint32_t colours = 0, runs = 0, i = 0;
  while (i < 63) {
    uint32_t n;
    if (equal >> i & 1) {
      // Values i to i + k are equal, k the set bits from i on (bit 63 is clear, so i + k < 64).
      uint32_t k = (uint32_t)__builtin_ctzll(~(equal >> i));
      n = k + 1 < 16 ? k + 1 : 16;
      colours++;
    } else {
      // Each value that differs from the one after it, up to value 62.
      uint32_t k = (uint32_t)__builtin_ctzll((equal >> (i + 1)) | (1ull << (62 - i)));
      n = k + 1 < 16 ? k + 1 : 16;
      if (n < 16 && i + n == 63) n++;
      colours += n;
    }
    runs++;
    i += n;
  }
  if (i == 63) colours++;
  return colours * colourCost + runs * (runCost + 256);
}

inline uint32_t Ones(uint64_t x) {
  x = x - (x >> 1 & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + (x >> 2 & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return (uint32_t)((x * 0x0101010101010101ull) >> 56);
}

}  // namespace

uint32_t PlainRunBlockCost(uint32_t colourCost, const uint8_t v[64], uint32_t runCost) {
  return WalkRunCost(colourCost, Dsp().equalNeighbours(v), runCost);
}

// The masks' counts by halving sums of bits.
void CountRunBlockCosts(const uint64_t* equal, uint32_t count, uint32_t colourCost, uint32_t runCost,
                        uint32_t* costs) {
  for (uint32_t i = 0; i < count; i++) {
    RunCostMasks m = RunCostMasksOf(equal[i]);
    costs[i] = Ones(m.colours) * colourCost + (Ones(m.runs) - m.lone) * (runCost + 256);
  }
}

uint32_t RunBlockCost(uint32_t colourCost, const uint8_t v[64], uint32_t runCost) {
  uint64_t equal[4] = {Dsp().equalNeighbours(v), 0, 0, 0};
  uint32_t costs[4];
  Dsp().runBlockCosts(equal, 1, colourCost, runCost, costs);
  return costs[0];
}
