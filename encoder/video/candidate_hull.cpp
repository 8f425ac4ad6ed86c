#include "encoder/video/candidate_hull.h"

#include <string.h>

#include <algorithm>

namespace {

const uint32_t kNone = UINT32_MAX;

inline void Swap(BlockCandidate& a, BlockCandidate& b) {
  BlockCandidate t = a;
  a = b;
  b = t;
}

// Fewest bits, then the smaller error.
inline bool Cheaper(const BlockCandidate& a, const BlockCandidate& b) {
  return a.bits < b.bits || (a.bits == b.bits && a.error < b.error);
}

}  // namespace

uint32_t PlainKeepParetoFront(BlockCandidate* list, uint32_t n) {
  if (n == 0) return 0;
  // The cheapest point must undercut the bound (1048576 bits, error 134217727) to be taken.
  BlockCandidate bound = {1048576, 134217727, 0, 0};
  uint32_t best = kNone;
  for (uint32_t i = 0; i < n; i++)
    if (Cheaper(list[i], best != kNone ? list[best] : bound)) best = i;
  if (best == kNone) return 0;
  Swap(list[0], list[best]);
  uint32_t placed = 1;
  while (list[placed - 1].error != 0) {
    const BlockCandidate last = list[placed - 1];
    uint32_t chosen = kNone;
    for (uint32_t i = placed; i < n;) {
      if (list[i].bits < last.bits || list[i].error > last.error) {
        list[i] = list[--n];  // dominated
        continue;
      }
      if (list[i].bits > last.bits && list[i].error < last.error &&
          (chosen == kNone || Cheaper(list[i], list[chosen])))
        chosen = i;
      i++;
    }
    if (chosen == kNone) break;
    Swap(list[placed], list[chosen]);
    placed++;
  }
  return placed;
}

uint32_t PlainKeepLowerHull(BlockCandidate* list, uint32_t n) {
  if (n == 0) return 0;
  uint32_t best = 0;
  uint32_t lowest = list[0].error;
  for (uint32_t i = 1; i < n; i++) {
    if (Cheaper(list[i], list[best])) best = i;
    if (list[i].error < lowest) lowest = list[i].error;
  }
  Swap(list[0], list[best]);
  uint32_t placed = 1;
  while (list[placed - 1].error > lowest) {
    const BlockCandidate last = list[placed - 1];
    uint32_t chosen = kNone;
    int64_t chosenFall = 0;
    uint64_t chosenBits = 0;
    for (uint32_t i = placed; i < n;) {
      if (list[i].bits <= last.bits || list[i].error >= last.error) {
        list[i] = list[--n];
        continue;
      }
      int64_t fall = (int64_t)last.error - list[i].error;
      uint64_t extra = (uint64_t)((int64_t)list[i].bits - last.bits);
      // The steepest fall of error per extra bit; on a tie the fewer extra bits.
      if (chosen == kNone || SlopeGreater(fall, extra, chosenFall, chosenBits) ||
          (!SlopeGreater(chosenFall, chosenBits, fall, extra) && extra < chosenBits)) {
        chosen = i;
        chosenFall = fall;
        chosenBits = extra;
      }
      i++;
    }
    if (chosen == kNone) break;
    Swap(list[placed], list[chosen]);
    placed++;
  }
  return placed;
}

namespace {

// The points sorted by bits, then error, then place in the list, each as one 64-bit key: bits
// (offset to unsigned) above error above the place. Returns the count, or UINT32_MAX when an
// error or the count does not fit the key (the plain walks take those lists).
//
// The families of a block's candidates come as stretches whose keys rise or fall (bits falling
// with the quantiser, rising with the residue's events, the run fills' front in order), so the
// stretches are found, the falling ones turned round, and the stretches merged, the shortest
// first.
const uint32_t kPlaceBits = 10, kErrorLimit = kKeyErrorLimit;
static_assert(kCandidateListSize <= 1u << kPlaceBits, "a list place fits its key field");

inline int64_t KeyBits(uint64_t k) { return (int32_t)((uint32_t)(k >> 32) ^ 0x80000000u); }
inline int64_t KeyError(uint64_t k) { return (int64_t)((uint32_t)k >> kPlaceBits); }

// Merges the rising runs [a, aEnd) and [b, bEnd), neither empty, into out.
inline void MergeRuns(const uint64_t* a, const uint64_t* aEnd, const uint64_t* b,
                      const uint64_t* bEnd, uint64_t* out) {
  for (;;) {
    if (*b < *a) {
      *out++ = *b++;
      if (b == bEnd) break;
    } else {
      *out++ = *a++;
      if (a == aEnd) break;
    }
  }
  while (a < aEnd) *out++ = *a++;
  while (b < bEnd) *out++ = *b++;
}

struct KeyRun {
  uint32_t begin, count;
};
enum { kMergedRuns = 16 };  // more stretches than this are sorted whole

uint32_t SortedKeys(const BlockCandidate* list, uint32_t n, uint64_t* keys) {
  if (n > kCandidateListSize) return UINT32_MAX;
  uint64_t all[kCandidateListSize], other[kCandidateListSize];
  uint32_t errors = 0;
  for (uint32_t i = 0; i < n; i++) {
    errors |= list[i].error;
    all[i] = (uint64_t)((uint32_t)list[i].bits ^ 0x80000000u) << 32 |
             (uint64_t)list[i].error << kPlaceBits | i;
  }
  if (errors >= kErrorLimit) return UINT32_MAX;
  // Keys are unique (the place is in them), so each stretch strictly rises or falls.
  KeyRun runs[kMergedRuns];
  uint32_t runCount = 0;
  for (uint32_t begin = 0, end; begin < n; begin = end) {
    end = begin + 1;
    if (end < n && all[end] < all[begin]) {
      while (++end < n && all[end] < all[end - 1]) {
      }
      for (uint32_t i = begin, j = end - 1; i < j; i++, j--) {
        uint64_t t = all[i];
        all[i] = all[j];
        all[j] = t;
      }
    } else {
      while (end < n && all[end] > all[end - 1]) end++;
    }
    if (runCount < kMergedRuns) runs[runCount] = KeyRun{begin, end - begin};
    runCount++;
  }
  if (runCount <= 1 || runCount > kMergedRuns) {
    memcpy(keys, all, n * sizeof *keys);
    if (runCount > 1) std::sort(keys, keys + n);
    return n;
  }
  // The shortest stretches first, so that the long ones are merged the fewest times; the last
  // merge lands in keys.
  for (uint32_t r = 1; r < runCount; r++)
    for (uint32_t q = r; q > 0 && runs[q].count < runs[q - 1].count; q--) {
      KeyRun t = runs[q];
      runs[q] = runs[q - 1];
      runs[q - 1] = t;
    }
  const uint64_t* merged = all + runs[0].begin;
  uint32_t mergedCount = runs[0].count;
  for (uint32_t r = 1; r < runCount; r++) {
    uint64_t* out = (runCount - 1 - r) % 2 == 0 ? keys : other;
    const uint64_t* next = all + runs[r].begin;
    MergeRuns(merged, merged + mergedCount, next, next + runs[r].count, out);
    merged = out;
    mergedCount += runs[r].count;
  }
  return n;
}

inline uint32_t KeyPlace(uint64_t k) { return (uint32_t)k & ((1u << kPlaceBits) - 1); }
// Another point of the same bits and error follows the key at j.
inline bool Repeated(const uint64_t* keys, uint32_t n, uint32_t j) {
  return j + 1 < n && keys[j] >> kPlaceBits == keys[j + 1] >> kPlaceBits;
}

// Puts the points at the given sorted places at the front of the list, in that order.
uint32_t PlaceChosen(BlockCandidate* list, const uint64_t* keys, const uint32_t* chosen,
                     uint32_t count) {
  BlockCandidate kept[kCandidateListSize];
  for (uint32_t c = 0; c < count; c++) kept[c] = list[KeyPlace(keys[chosen[c]])];
  for (uint32_t c = 0; c < count; c++) list[c] = kept[c];
  return count;
}

}  // namespace

// The walks above choose, each time, among the points left the cheapest one that lowers the
// error (the front) or the steepest fall of error per extra bit and of those the nearest (the
// hull); only where two points have the same bits and error does the order their deletions left
// decide which is placed. So the same points follow from the points sorted by bits and error:
// the front is every point whose error is below that of all cheaper points (the first of each
// bits value, up to error 0), and the hull is the lower convex chain of that front, collinear
// points kept (a point goes only when it lies strictly above the line from the one before it to
// the next). Where a placed point has a twin of the same bits and error, the plain walk decides.
uint32_t KeepParetoFront(BlockCandidate* list, uint32_t n) {
  uint64_t keys[kCandidateListSize];
  uint32_t all = n;
  if (n == 0 || (n = SortedKeys(list, n, keys)) == UINT32_MAX) return PlainKeepParetoFront(list, all);
  // The cheapest point must undercut the bound (1048576 bits, error 134217727) to be taken.
  if (KeyBits(keys[0]) > 1048576 || (KeyBits(keys[0]) == 1048576 && KeyError(keys[0]) >= 134217727))
    return 0;
  uint32_t chosen[kCandidateListSize], count = 0;
  int64_t lastError = INT64_MAX;
  for (uint32_t j = 0; j < n && lastError != 0; j++) {
    if (KeyError(keys[j]) >= lastError) continue;
    if (Repeated(keys, n, j)) return PlainKeepParetoFront(list, all);
    chosen[count++] = j;
    lastError = KeyError(keys[j]);
  }
  return PlaceChosen(list, keys, chosen, count);
}

namespace {

__attribute__((noinline)) uint32_t SortedLowerHull(BlockCandidate* list, uint32_t n) {
  uint64_t keys[kCandidateListSize];
  uint32_t all = n;
  if (n == 0 || (n = SortedKeys(list, n, keys)) == UINT32_MAX) return PlainKeepLowerHull(list, all);
  // The chain's points with their bits and errors beside them, taken out of the keys once.
  uint32_t chosen[kCandidateListSize], count = 0;
  int32_t chainBits[kCandidateListSize], chainError[kCandidateListSize];
  int64_t lastError = INT64_MAX;
  for (uint32_t j = 0; j < n; j++) {
    int64_t b = KeyBits(keys[j]), e = KeyError(keys[j]);
    if (e >= lastError) continue;
    lastError = e;
    while (count >= 2) {
      int64_t aBits = chainBits[count - 2], aError = chainError[count - 2];
      int64_t fallToNew = aError - e, fallToMiddle = aError - chainError[count - 1];
      uint64_t bitsToNew = (uint64_t)(b - aBits), bitsToMiddle = (uint64_t)(chainBits[count - 1] - aBits);
      if (!SlopeGreater(fallToNew, bitsToNew, fallToMiddle, bitsToMiddle)) break;
      count--;
    }
    chosen[count] = j;
    chainBits[count] = (int32_t)b;
    chainError[count] = (int32_t)e;
    count++;
  }
  for (uint32_t c = 0; c < count; c++)
    if (Repeated(keys, n, chosen[c])) return PlainKeepLowerHull(list, all);
  return PlaceChosen(list, keys, chosen, count);
}

}  // namespace

// Many lists hold a single point (a block matched exactly at once), which is its own hull.
uint32_t KeepLowerHull(BlockCandidate* list, uint32_t n) {
  return n <= 1 ? n : SortedLowerHull(list, n);
}

// The front of the points so far, kept in the reverse of the sorted order (bits, then error,
// then place: a point added later sorts after an earlier one of the same bits and error), so
// that the usual new point, cheaper than all before it, goes on the end. A point is on the
// front when no point sorting before it has an error as small, so the point sorting last before
// a new one tells whether the new one goes on, and the new one takes off the points after it
// whose errors are not below its own (those come together, the errors falling along the front).
void ParetoFrontStart(ParetoFront* f) {
  f->count = 0;
  f->added = 0;
  f->plain = false;
}

void ParetoFrontInsert(ParetoFront* f, const BlockCandidate& c) {
  f->added++;
  if (f->plain) return;
  if (c.error >= kErrorLimit || f->added > kFrontCapacity) {
    f->plain = true;
    return;
  }
  BlockCandidate* p = f->point;
  uint32_t before = f->count;  // points [before, count) sort before c
  while (before > 0 && (p[before - 1].bits < c.bits ||
                        (p[before - 1].bits == c.bits && p[before - 1].error <= c.error)))
    before--;
  if (before < f->count && p[before].error <= c.error) {
    // Beaten; a twin of a point of the front leaves the choice to the plain walk.
    if (p[before].bits == c.bits && p[before].error == c.error) f->plain = true;
    return;
  }
  uint32_t from = before;  // points [from, before) sort after c with errors not below its own
  while (from > 0 && p[from - 1].error >= c.error) from--;
  if (from + 1 != before) {
    uint32_t count = f->count - (before - from) + 1;
    if (from + 1 < before) {
      for (uint32_t i = before, j = from + 1; i < f->count; i++, j++) p[j] = p[i];
    } else {
      for (uint32_t i = f->count; i > before; i--) p[i] = p[i - 1];
    }
    f->count = count;
  }
  p[from] = c;
}

uint32_t ParetoFrontFinish(ParetoFront* f, BlockCandidate* list, uint32_t n) {
  // The plain walk, not the sorted one: that would only find the twin again.
  if (f->plain || f->added != n) return PlainKeepParetoFront(list, n);
  if (f->count == 0) return 0;
  // The cheapest point must undercut the bound (1048576 bits, error 134217727) to be taken.
  const BlockCandidate& first = f->point[f->count - 1];
  if (first.bits > 1048576 || (first.bits == 1048576 && first.error >= 134217727)) return 0;
  for (uint32_t i = 0; i < f->count; i++) list[i] = f->point[f->count - 1 - i];
  return f->count;
}

uint32_t ThinCandidates(uint32_t n, BlockCandidate* list, uint32_t m) {
  if (m >= n) return n;
  if (m <= 1) return m;
  for (uint32_t k = 1; k < m; k++) list[k] = list[(uint64_t)k * (n - 1) / (m - 1)];
  return m;
}
