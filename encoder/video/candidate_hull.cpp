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

// The same order as one number.
inline uint64_t CostKey(const BlockCandidate& c) {
  return (uint64_t)((uint32_t)c.bits ^ 0x80000000u) << 32 | c.error;
}

}  // namespace

// Which point is the cheapest so far is as good as random, so the choices are kept by masks, not
// branches.
uint32_t PlainKeepParetoFront(BlockCandidate* list, uint32_t n) {
  if (n == 0) return 0;
  // The cheapest point must undercut the bound (1048576 bits, error 134217727) to be taken.
  uint32_t best = kNone;
  uint64_t bestKey = CostKey(BlockCandidate{1048576, 134217727, 0, 0});
  for (uint32_t i = 0; i < n; i++) {
    uint64_t key = CostKey(list[i]);
    uint64_t cheaper = 0 - (uint64_t)(key < bestKey);
    best ^= (best ^ i) & (uint32_t)cheaper;
    bestKey ^= (bestKey ^ key) & cheaper;
  }
  if (best == kNone) return 0;
  Swap(list[0], list[best]);
  uint32_t placed = 1;
  while (list[placed - 1].error != 0) {
    const BlockCandidate last = list[placed - 1];
    // A point that cannot be chosen gets the key of all ones, which any that can is below (its
    // error is below another's).
    uint32_t chosen = kNone;
    uint64_t chosenKey = ~0ull;
    for (uint32_t i = placed; i < n;) {
      if (list[i].bits < last.bits || list[i].error > last.error) {
        list[i] = list[--n];  // dominated
        continue;
      }
      uint64_t lowers = 0 - (uint64_t)((uint32_t)(list[i].bits > last.bits) &
                                       (uint32_t)(list[i].error < last.error));
      uint64_t key = CostKey(list[i]) | ~lowers;
      uint64_t better = 0 - (uint64_t)(key < chosenKey);
      chosen ^= (chosen ^ i) & (uint32_t)better;
      chosenKey ^= (chosenKey ^ key) & better;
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
    // Which point is the steepest so far is as good as random, so it is kept by selects. The
    // start, a rise of one per bit, is below every fall a point left here has.
    uint32_t chosen = kNone;
    int64_t chosenFall = -1;
    uint64_t chosenBits = 1;
    for (uint32_t i = placed; i < n;) {
      if (list[i].bits <= last.bits || list[i].error >= last.error) {
        list[i] = list[--n];
        continue;
      }
      int64_t fall = (int64_t)last.error - list[i].error;
      uint64_t extra = (uint64_t)((int64_t)list[i].bits - last.bits);
      // The steepest fall of error per extra bit; on a tie the fewer extra bits.
      bool better = SlopeGreater(fall, extra, chosenFall, chosenBits) |
                    (!SlopeGreater(chosenFall, chosenBits, fall, extra) & (extra < chosenBits));
      chosen = better ? i : chosen;
      chosenFall = better ? fall : chosenFall;
      chosenBits = better ? extra : chosenBits;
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

inline uint64_t PointKey(const BlockCandidate* list, uint32_t i) {
  return (uint64_t)((uint32_t)list[i].bits ^ 0x80000000u) << 32 | (uint64_t)list[i].error << kPlaceBits | i;
}
inline int64_t KeyBits(uint64_t k) { return (int32_t)((uint32_t)(k >> 32) ^ 0x80000000u); }
inline int64_t KeyError(uint64_t k) { return (int64_t)((uint32_t)k >> kPlaceBits); }

// Merges the rising runs at a and b, each ended by a key of all ones, into the count keys at out.
// A point's key can be all ones too (the largest bits and error, the last place of a full list),
// but it is then the largest key, the last one taken: its run's end gives the same key. The loop
// takes one key a step by selects, not by branches: which run gives the next key is as good as
// random.
inline void MergeRuns(const uint64_t* a, const uint64_t* b, uint64_t* out, uint32_t count) {
  // j keys taken from b so far, so k - j from a.
  for (size_t k = 0, j = 0; k < count; k++) {
    uint64_t x = a[k - j], y = b[j];
    out[k] = y < x ? y : x;
    j += y < x;
  }
}

const uint64_t kRunEnd = ~0ull;

struct KeyRun {
  uint32_t begin, count;
};
enum { kMergedRuns = 16 };  // more stretches than this are sorted whole

// The first set bit at or after from; one is known to be set there (bit n - 1 of a stretch mask).
inline uint32_t NextSet(const uint64_t* mask, uint32_t from) {
  uint32_t w = from / 64;
  uint64_t m = mask[w] & (~0ull << (from % 64));
  while (m == 0) m = mask[++w];
  return 64 * w + (uint32_t)__builtin_ctzll(m);
}

// keys holds n + 1 places: the one past the sorted keys is left at kRunEnd.
uint32_t SortedKeys(const BlockCandidate* list, uint32_t n, uint64_t* keys) {
  if (n == 0 || n > kCandidateListSize) return UINT32_MAX;
  uint64_t all[kCandidateListSize + 1], other[kCandidateListSize + 1];
  // Bit i of falls says key i + 1 is below key i, found as the keys are made.
  enum { kMaskWords = kCandidateListSize / 64 };
  uint64_t falls[kMaskWords], rises[kMaskWords];
  uint32_t errors = list[0].error;
  all[0] = PointKey(list, 0);
  uint64_t fall = 0;
  for (uint32_t i = 1; i < n; i++) {
    errors |= list[i].error;
    all[i] = PointKey(list, i);
    fall |= (uint64_t)(all[i] < all[i - 1]) << ((i - 1) % 64);
    if (i % 64 == 0) {
      falls[i / 64 - 1] = fall;
      fall = 0;
    }
  }
  falls[(n - 1) / 64] = fall;
  if (errors >= kErrorLimit) return UINT32_MAX;
  // Keys are unique (the place is in them), so each stretch strictly rises or falls. Bits of
  // rises say the opposite of falls; bit n - 1, set in both, ends the last stretch. A stretch
  // runs to the first bit of the other mask, found without a branch on each key.
  for (uint32_t w = 0; w <= (n - 1) / 64; w++) rises[w] = ~falls[w];
  falls[(n - 1) / 64] |= 1ull << ((n - 1) % 64);
  rises[(n - 1) / 64] &= ~0ull >> (63 - (n - 1) % 64);
  KeyRun runs[kMergedRuns];
  // The stretches' length keys (below), four to a word in 16-bit lanes, the lanes past the last
  // stretch holding a key above any stretch's.
  static_assert(kMergedRuns == 16, "the length keys fill four words of lanes");
  static_assert((kCandidateListSize << 4 | (kMergedRuns - 1)) < 0x7fff, "a length key fits 15 bits");
  const uint64_t kLaneOnes = 0x0001000100010001ull, kLaneTops = kLaneOnes << 15;
  uint64_t lanes[kMergedRuns / 4] = {~0ull, ~0ull, ~0ull, ~0ull};
  uint32_t lengthKeys[kMergedRuns];
  uint32_t runCount = 0;
  for (uint32_t begin = 0, end; begin < n; begin = end) {
    bool down = (falls[begin / 64] >> (begin % 64) & 1) != 0;
    end = NextSet(down ? rises : falls, begin) + 1;
    for (uint32_t i = begin, j = end - 1, turns = down ? (end - begin) / 2 : 0; turns > 0;
         i++, j--, turns--) {
      uint64_t t = all[i];
      all[i] = all[j];
      all[j] = t;
    }
    if (runCount < kMergedRuns) {
      runs[runCount] = KeyRun{begin, end - begin};
      uint32_t key = (end - begin) << 4 | runCount, shift = 16 * (runCount % 4);
      lengthKeys[runCount] = key;
      lanes[runCount / 4] ^= (uint64_t)(key ^ 0x7fff) << shift;  // the top bit stays set
    }
    runCount++;
  }
  keys[n] = kRunEnd;
  if (runCount <= 1 || runCount > kMergedRuns) {
    memcpy(keys, all, n * sizeof *keys);
    if (runCount > 1) std::sort(keys, keys + n);
    return n;
  }
  // The shortest stretches first, so that the long ones are merged the fewest times (any order
  // gives the same keys). Each stretch's place in that order is counted, not found by a sort:
  // the keys below its own, of its length and then its number. They are counted in all the
  // lanes at once, not by a loop over the stretches, whose exit (their number is as good as
  // random) was mispredicted for each stretch: each lane holds its key under a set top bit,
  // which survives the subtraction of a key exactly when the lane's key is not below it, and no
  // lane borrows from the next. The last two words are all padding for up to eight stretches.
  uint32_t order[kMergedRuns];
  bool wide = runCount > kMergedRuns / 2;
  for (uint32_t r = 0; r < runCount; r++) {
    uint64_t key = lengthKeys[r] * kLaneOnes;
    uint64_t notBelow = (((lanes[0] - key) & kLaneTops) >> 15) + (((lanes[1] - key) & kLaneTops) >> 15);
    uint32_t lanesRead = kMergedRuns / 2;
    if (wide) {
      notBelow += (((lanes[2] - key) & kLaneTops) >> 15) + (((lanes[3] - key) & kLaneTops) >> 15);
      lanesRead = kMergedRuns;
    }
    // Each lane counts up to four; the product sums the four lanes into the top one.
    order[lanesRead - (uint32_t)((notBelow * kLaneOnes) >> 48)] = r;
  }
  // The shortest goes into the buffer the first merge does not write, so that the last merge
  // lands in keys; each merge ends its output with kRunEnd, and the stretch merged in has the key
  // after it in all swapped for kRunEnd while it is read.
  uint64_t* merged = (runCount - 2) % 2 == 0 ? other : keys;
  const KeyRun& first = runs[order[0]];
  memcpy(merged, all + first.begin, first.count * sizeof *merged);
  uint32_t mergedCount = first.count;
  merged[mergedCount] = kRunEnd;
  all[n] = kRunEnd;
  for (uint32_t r = 1; r < runCount; r++) {
    uint64_t* out = (runCount - 1 - r) % 2 == 0 ? keys : other;
    const KeyRun& next = runs[order[r]];
    uint64_t after = all[next.begin + next.count];
    all[next.begin + next.count] = kRunEnd;
    MergeRuns(merged, all + next.begin, out, mergedCount + next.count);
    all[next.begin + next.count] = after;
    merged = out;
    mergedCount += next.count;
    merged[mergedCount] = kRunEnd;
  }
  return n;
}

inline uint32_t KeyPlace(uint64_t k) { return (uint32_t)k & ((1u << kPlaceBits) - 1); }
// Another point of the same bits and error follows the key at j (or, where the point has the
// largest bits and error a key holds, maybe only kRunEnd after the last key: the plain walk is
// then taken for nothing, but gives the same points).
inline bool Repeated(const uint64_t* keys, uint32_t j) {
  return keys[j] >> kPlaceBits == keys[j + 1] >> kPlaceBits;
}

// The places of the front's points among the sorted keys: each whose error is below every
// earlier key's (up to error 0, as none can be below that). The place is written for every key
// and kept by the count, so no branch waits on the comparison.
uint32_t FrontOf(const uint64_t* keys, uint32_t n, uint32_t* front) {
  uint32_t count = 0;
  uint32_t lastError = UINT32_MAX;
  for (uint32_t j = 0; j < n; j++) {
    uint32_t e = (uint32_t)KeyError(keys[j]);
    bool lower = e < lastError;
    front[count] = j;
    count += lower;
    lastError = lower ? e : lastError;
  }
  return count;
}

// Puts the points at the given sorted places at the front of the list, in that order, and
// returns the count; or, where one of them has a twin of the same bits and error, leaves the list
// as it is and returns UINT32_MAX (the plain walk decides). The twins are looked for as the
// points are taken, so that no loop of its own has to end.
uint32_t PlaceChosen(BlockCandidate* list, const uint64_t* keys, const uint32_t* chosen,
                     uint32_t count) {
  BlockCandidate kept[kCandidateListSize];
  bool twins = false;
  for (uint32_t c = 0; c < count; c++) {
    kept[c] = list[KeyPlace(keys[chosen[c]])];
    twins |= Repeated(keys, chosen[c]);
  }
  if (twins) return UINT32_MAX;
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
  uint64_t keys[kCandidateListSize + 1];
  uint32_t all = n;
  if (n == 0 || (n = SortedKeys(list, n, keys)) == UINT32_MAX) return PlainKeepParetoFront(list, all);
  // The cheapest point must undercut the bound (1048576 bits, error 134217727) to be taken.
  if (KeyBits(keys[0]) > 1048576 || (KeyBits(keys[0]) == 1048576 && KeyError(keys[0]) >= 134217727))
    return 0;
  uint32_t chosen[kCandidateListSize];
  uint32_t placed = PlaceChosen(list, keys, chosen, FrontOf(keys, n, chosen));
  return placed != UINT32_MAX ? placed : PlainKeepParetoFront(list, all);
}

namespace {

__attribute__((noinline)) uint32_t SortedLowerHull(BlockCandidate* list, uint32_t n) {
  uint64_t keys[kCandidateListSize + 1];
  uint32_t all = n;
  if (n == 0 || (n = SortedKeys(list, n, keys)) == UINT32_MAX) return PlainKeepLowerHull(list, all);
  uint32_t front[kCandidateListSize];
  uint32_t frontCount = FrontOf(keys, n, front);
  // The chain's points with their bits and errors beside them, taken out of the keys once.
  uint32_t chosen[kCandidateListSize], count = 0;
  int32_t chainBits[kCandidateListSize], chainError[kCandidateListSize];
  for (uint32_t f = 0; f < frontCount; f++) {
    uint64_t k = keys[front[f]];
    int64_t b = KeyBits(k), e = KeyError(k);
    while (count >= 2) {
      int64_t aBits = chainBits[count - 2], aError = chainError[count - 2];
      int64_t fallToNew = aError - e, fallToMiddle = aError - chainError[count - 1];
      uint64_t bitsToNew = (uint64_t)(b - aBits), bitsToMiddle = (uint64_t)(chainBits[count - 1] - aBits);
      if (!SlopeGreater(fallToNew, bitsToNew, fallToMiddle, bitsToMiddle)) break;
      count--;
    }
    chosen[count] = front[f];
    chainBits[count] = (int32_t)b;
    chainError[count] = (int32_t)e;
    count++;
  }
  uint32_t placed = PlaceChosen(list, keys, chosen, count);
  return placed != UINT32_MAX ? placed : PlainKeepLowerHull(list, all);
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
