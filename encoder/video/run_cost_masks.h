// The run cost's counts as masks, for the kernels that count them each their own way: each file
// that includes this gets its own copy (internal linkage), built for that file's instruction set.
#pragma once
#include <stdint.h>

namespace {

// Bit i set where bits i to i + 15 of x are all set.
inline uint64_t SixteenSet(uint64_t x) {
  x &= x >> 1;
  x &= x >> 2;
  x &= x >> 4;
  return x & x >> 8;
}

// Bit p set where bits p - 16 to p - 1 of x are set and p is 16, 32 or 48 places on from the
// lowest bit of their stretch: where a stretch of more than 16 is cut into pieces of 16.
inline uint64_t SixteenCuts(uint64_t x) {
  uint64_t past16 = SixteenSet(x) << 16;
  uint64_t past32 = past16 & past16 << 16, past48 = past32 & past16 << 32;
  return (past16 & ~(x << 17)) | (past32 & ~(x << 33)) | (past48 & ~(x << 49));
}

// The run block's colours are the set bits of colours, its runs those of runs less lone.
struct RunCostMasks {
  uint64_t colours, runs;
  uint32_t lone;
};

// From the mask of equal neighbours (bit 63 clear). The values fall into groups of equal
// neighbours and single values. The split is one literal run per stretch of singles (a colour
// each) and repeat runs for the groups (one colour each), except that a single value 63 after a
// group is coded alone (a colour, no run). Both kinds are cut every 16 values; a group's piece
// of one value left at its end is no group any more but starts the literal run after it, as a
// single would, and so does a literal piece of one value at 63, which is then coded alone. The
// pieces are counted from masks of where the cuts fall, worked out only when a group or a
// stretch of singles passes 16: few blocks have one, and a branch on that predicts better than
// the masks cost.
inline RunCostMasks RunCostMasksOf(uint64_t equal) {
  uint64_t singles = ~(equal | equal << 1);  // values equal to neither neighbour
  // A group's value 16, 32 or 48 places on starts a repeat piece where it equals the one after
  // it, else it is a rest of one value.
  uint64_t groupCuts = 0;
  if (SixteenSet(equal)) groupCuts = SixteenCuts(equal);  // a group of 17 or more
  uint64_t groupPieces = groupCuts & equal;
  singles |= groupCuts & ~equal;
  uint64_t literalPieces = 0;
  if (SixteenSet(singles) & singles >> 16)  // 17 singles in a row
    literalPieces = SixteenCuts(singles) & singles;
  // The masks below are of different values (a group's first and its pieces are no singles), so
  // each sum of counts is the count of one mask.
  uint64_t groupStarts = equal & ~(equal << 1), stretchStarts = singles & ~(singles << 1);
  RunCostMasks m;
  m.lone = (uint32_t)((stretchStarts | literalPieces) >> 63);
  m.colours = groupStarts | groupPieces | singles;
  m.runs = groupStarts | groupPieces | stretchStarts | literalPieces;
  return m;
}

}  // namespace
