// The step of a run fill series, shared by its variants, which differ only in how they find the
// length of a run from its column of ranges and how they find a run's median. Include only from
// the run fill's own files; each gets its own copy (internal linkage), built for that file's
// instruction set.
#pragma once
#include <stdint.h>
#include <string.h>

#include "encoder/video/block_ops.h"
#include "encoder/video/run_fill.h"

namespace {

// Of the middle two for an even count, the middle one (taken twice) for an odd one.
inline uint32_t RunMedian(const uint8_t* sorted, uint32_t n) {
  return ((uint32_t)sorted[(n - 1) / 2] + sorted[n / 2]) >> 1;
}

// Runs are short and many (at tolerance 0 nearly every value is one). A run of n values is
// written with two stores of 8, 4 or 2 bytes that overlap in its middle, never past its end: the
// runs behind it may be kept from an earlier fill. (A plain loop becomes a call to memset.)
inline void FillRun(uint8_t* out, uint32_t value, uint32_t n) {
  uint64_t v = 0x0101010101010101ull * (uint8_t)value;
  if (n >= 8) {
    memcpy(out, &v, 8);
    memcpy(out + n - 8, &v, 8);
  } else if (n >= 4) {
    memcpy(out, &v, 4);
    memcpy(out + n - 4, &v, 4);
  } else if (n >= 2) {
    memcpy(out, &v, 2);
    memcpy(out + n - 2, &v, 2);
  } else {
    out[0] = (uint8_t)value;
  }
}

// The series' runs are written 16 bytes whatever their length, whose choice of stores would
// cost a mispredicted branch a run; the step puts the bytes past the run back right after.
inline void FillSixteen(uint8_t* out, uint32_t value) {
  uint64_t v = 0x0101010101010101ull * (uint8_t)value;
  memcpy(out, &v, 8);
  memcpy(out + 8, &v, 8);
}

// Bit s: 1 << the longest run from s (16, or up to the end of the block).
struct RunLimitBits {
  uint32_t bit[64];
};
constexpr RunLimitBits MakeRunLimitBits() {
  RunLimitBits b{};
  for (uint32_t s = 0; s < 64; s++) b.bit[s] = 1u << (64 - s < 16 ? 64 - s : 16);
  return b;
}
inline constexpr RunLimitBits kRunLimitBits = MakeRunLimitBits();

// The run from s at the series' tolerance: the values while their range stays within it (the
// ranges of the column rise with the length), filled with its median, and 16 bytes from s.
// Returns its length. Ops::Length(column, limitBit) gives the length (at most the limit,
// limitBit = 1 << limit), Ops::Fill(out, values, n) puts the median of the n values (16
// readable) into the 16 bytes from out.
template <class Ops>
inline uint32_t SeriesRunWith(RunFillSeries* f, uint32_t s, const Ops& ops) {
  // The columns are read as the one array they are: see the cut below.
  const uint8_t* column = &f->columns[0][0] + 16 * s;
  uint32_t n = ops.Length(column, kRunLimitBits.bit[s]);
  // The range with one value more cuts the run. A run of 16 reads the byte behind its column:
  // the next column's first, the range of one value, 0, so its cut is 255, none. A run that
  // ends the block has no cut either, which the step sets once for the fill's last start.
  f->cuts[s] = (uint8_t)(column[n] - 1);
  ops.Fill(f->filled + s, f->values + s, n);
  return n;
}

// Redoes the runs from each due start on until a run ends where a run of the last fill starts
// that the tolerance leaves alone (from there on the fill is the last one's), then finds the
// next tolerance: the least cut of the fill's runs. Ops::Least(cuts, starts, &least) gives the
// least of the cuts at the starts (255 when none is less) and the starts that have it,
// Ops::EqualNeighbours(filled) the fill's equal neighbours.
// Where a run stops and what comes next are chosen without a branch, in one loop whose only
// exit is the end of the step: these turns follow the values and would be mispredicted.
template <class Ops>
inline uint32_t RefillWith(RunFillSeries* f, const Ops& ops) {
  uint64_t due = f->due, starts = f->starts;
  // The last fill, whose bytes each run's store overwrites past its end.
  alignas(16) uint8_t last[80];
  memcpy(last, f->filled, 80);
  // Where the walk goes on: the next due start, or the end of the run just made unless a run of
  // the last fill starts there that stays (the runs clear the due starts they cover, so none
  // lies before that end). One mask of both, its lowest bit the next start, 0 at the step's end.
  for (uint64_t next = due; next;) {
    uint32_t s = (uint32_t)__builtin_ctzll(next);
    uint32_t n = SeriesRunWith(f, s, ops);
    uint32_t end = s + n;
    memcpy(f->filled + end, last + end, 16);
    // The bit of end, none when the run ends the block (end is 1 to 64); the span of the run,
    // bits s to end - 1, is what lies below it from bit s on. Starts of the last fill inside the
    // new run are starts no more (their cuts are left as they were: the least cut is taken over
    // the starts only). A start at end is one of the last fill: it stays unless due.
    uint64_t endBit = 2ull << (end - 1), startBit = 1ull << s, span = endBit - startBit;
    starts = (starts & ~span) | startBit;
    due &= ~span;
    next = due | (endBit & ~starts);
  }
  f->starts = starts;
  f->cuts[63 - __builtin_clzll(starts)] = 255;  // the last run ends the block
  f->equal = ops.EqualNeighbours(f->filled);
  uint32_t least;
  f->due = ops.Least(f->cuts, starts, &least);
  f->next = least == 255 ? 256 : least + 1;
  return f->next;
}

// The series' first fill, at tolerance 0 (see RunFillSeriesStart), shared by its variants, which
// differ in the kernels Ops::RangeColumns(values, columns), Ops::EqualNeighbours(values) and
// Ops::LeastBytes(v, &least) (as the table's). At tolerance 0 the runs are the stretches of equal
// values (16 at most), and the fill is the values themselves. Most values are a run of their
// own, cut by the step to the next value, so every start is taken as that first and only the
// stretches of equal values are then walked.
template <class Ops>
inline uint32_t StartWith(RunFillSeries* f, const uint8_t values[64], const Ops& ops) {
  memcpy(f->values, values, 64);
  memset(f->values + 64, 0, 16);
  memcpy(f->filled, values, 64);
  memset(f->filled + 64, 0, 16);
  f->tolerance = 0;
  ops.RangeColumns(f->values, f->columns);
  // A step of 0 (equal neighbours) gives 255, no cut, as the values inside a stretch need.
  for (uint32_t s = 0; s < 64; s++) {
    uint32_t a = f->values[s], b = f->values[s + 1];
    f->cuts[s] = (uint8_t)((a > b ? a - b : b - a) - 1);
  }
  f->cuts[63] = 255;  // the last value's run ends the block
  // A stretch of equal values a to b is cut into pieces of 16 from a: only the pieces' first
  // values stay starts. Inside the stretch the cuts are 255 already (equal neighbours) but for
  // b's, which moves to the last piece's first value (255 for a whole piece of 16: it cannot grow).
  uint64_t equal = ops.EqualNeighbours(f->values), starts = ~0ull;  // bit 63 clear
  f->equal = equal;
  while (equal) {
    uint32_t a = (uint32_t)__builtin_ctzll(equal);
    uint32_t b = a + (uint32_t)__builtin_ctzll(~(equal >> a));  // values a to b are equal
    equal &= ~0ull << b;  // bit b is clear
    uint64_t inside = (~0ull >> (63 - b)) & (~0ull << a << 1);  // values a + 1 to b
    starts &= ~inside | 0x0001000100010000ull << a;              // but a + 16, a + 32, a + 48
    uint32_t last = a + ((b - a) & ~15u);
    uint8_t cut = f->cuts[b];
    f->cuts[b] = 255;
    f->cuts[last] = b - last == 15 ? 255 : cut;
  }
  f->starts = starts;
  uint32_t least;
  f->due = ops.LeastBytes(f->cuts, &least);
  f->next = least == 255 ? 256 : least + 1;
  return f->next;
}

}  // namespace
