#include "encoder/video/candidate_hull.h"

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

uint32_t KeepParetoFront(BlockCandidate* list, uint32_t n) {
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

uint32_t KeepLowerHull(BlockCandidate* list, uint32_t n) {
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

uint32_t ThinCandidates(uint32_t n, BlockCandidate* list, uint32_t m) {
  if (m >= n) return n;
  if (m <= 1) return m;
  for (uint32_t k = 1; k < m; k++) list[k] = list[(uint64_t)k * (n - 1) / (m - 1)];
  return m;
}
