// Reducing a block's coding options to the useful ones: the Pareto front or the lower convex hull
// of cost against distortion. Slopes are compared exactly, by integer cross-multiplication, so the
// hull does not depend on the build or on the thread that computed it.
#pragma once
#include <stdint.h>

// One way to code a block.
struct BlockCandidate {
  int32_t bits;       // 1/256 bit
  uint32_t error;     // sum of absolute differences against the source
  int16_t parameter;  // by type: quantiser, colour(s), scan and tolerance, residue events
  uint8_t type;       // the block type (or sub-type) number
};

enum { kCandidateListSize = 1024 };

// n1 / d1 > n2 / d2 for positive denominators (|n| below 2^31, d below 2^32).
inline bool SlopeGreater(int64_t n1, uint64_t d1, int64_t n2, uint64_t d2) {
  return n1 * (int64_t)d2 > n2 * (int64_t)d1;
}

// Each returns the number of points placed at the front of the list, cheapest first.
uint32_t KeepParetoFront(BlockCandidate* list, uint32_t n);
uint32_t KeepLowerHull(BlockCandidate* list, uint32_t n);
// The same by repeated walks over the list, the plain twins the sorted versions are held to.
uint32_t PlainKeepParetoFront(BlockCandidate* list, uint32_t n);
uint32_t PlainKeepLowerHull(BlockCandidate* list, uint32_t n);
// KeepParetoFront built as the points come, for lists made one point at a time: each point is
// added (in list order) as it is made, and the finish puts what KeepParetoFront would place at
// the front of the list (the whole list, all the points added). Where a point of the front has
// a twin of the same bits and error, or an error past the sorted keys' reach, the finish hands
// the list to the plain walk (which KeepParetoFront equals on every list).
enum { kFrontCapacity = 256 };
const uint32_t kKeyErrorLimit = 1u << 22;  // errors the sorted keys hold are below this
struct ParetoFront {
  uint32_t count, added;
  bool plain;
  BlockCandidate point[kFrontCapacity];  // in the reverse of the sorted order: errors rising
};
void ParetoFrontStart(ParetoFront* f);
void ParetoFrontInsert(ParetoFront* f, const BlockCandidate& c);  // any point
// Error above bits as one number.
inline uint64_t ErrorThenBits(const BlockCandidate& c) {
  return (uint64_t)c.error << 32 | ((uint32_t)c.bits ^ 0x80000000u);
}
// The usual points are dealt with at once: one cheaper than every point so far and with a larger
// error than the cheapest goes on the end, and one the cheapest beats (but not its twin) goes
// nowhere. The two are the points whose error, then bits, are above the cheapest's (a larger
// error, or the same error for more bits), so which of them a point is, as good as random along
// a run fill's series, is told by the count, not by a branch. The others are placed by
// ParetoFrontInsert.
inline void ParetoFrontAdd(ParetoFront* f, const BlockCandidate& c) {
  uint32_t k = f->count;
  if (!f->plain && f->added < kFrontCapacity && c.error < kKeyErrorLimit) {
    if (k == 0 || ErrorThenBits(c) > ErrorThenBits(f->point[k - 1])) {
      f->added++;
      f->point[k] = c;
      f->count = k + (uint32_t)(k == 0 || c.bits < f->point[k - 1].bits);
      return;
    }
  }
  ParetoFrontInsert(f, c);
}
uint32_t ParetoFrontFinish(ParetoFront* f, BlockCandidate* list, uint32_t n);

// Keeps m points evenly spread over the first n (the first and the last among them).
uint32_t ThinCandidates(uint32_t n, BlockCandidate* list, uint32_t m);
