// The slope queue is an AVL tree over nodes from one caller-provided array; a popped node is
// reused for the record's next step, so the tree never holds more nodes than records.
#include "encoder/video/bandwidth.h"

#include <string.h>

#include <algorithm>

#include "encoder/video/candidate_hull.h"
#include "encoder/video/worker_stage.h"

namespace {

enum { kMaxDepth = 64 };

inline bool Less(const SlopeNode& a, const SlopeNode& b) {
  // bits is never 0 on a hull (its points cost strictly more one after another); 1 keeps the
  // comparison defined whatever a record holds.
  uint64_t da = a.bits ? a.bits : 1, db = b.bits ? b.bits : 1;
  return SlopeGreater(b.fall, db, a.fall, da);
}

// Rotations with the balance rules that hold for any balances of the two nodes involved.
int32_t RotateLeft(SlopeNode* n, int32_t p) {
  int32_t r = n[p].child[1];
  n[p].child[1] = n[r].child[0];
  n[r].child[0] = p;
  int32_t rb = n[r].balance;
  n[p].balance = n[p].balance - 1 - (rb > 0 ? rb : 0);
  int32_t pb = n[p].balance;
  n[r].balance = rb - 1 + (pb < 0 ? pb : 0);
  return r;
}

int32_t RotateRight(SlopeNode* n, int32_t p) {
  int32_t l = n[p].child[0];
  n[p].child[0] = n[l].child[1];
  n[l].child[1] = p;
  int32_t lb = n[l].balance;
  n[p].balance = n[p].balance + 1 - (lb < 0 ? lb : 0);
  int32_t pb = n[p].balance;
  n[l].balance = lb + 1 + (pb > 0 ? pb : 0);
  return l;
}

// A subtree whose balance reached +2 or -2, balanced again; returns its new root.
int32_t Fix(SlopeNode* n, int32_t p) {
  if (n[p].balance > 0) {
    if (n[n[p].child[1]].balance < 0) n[p].child[1] = RotateRight(n, n[p].child[1]);
    return RotateLeft(n, p);
  }
  if (n[n[p].child[0]].balance > 0) n[p].child[0] = RotateLeft(n, n[p].child[0]);
  return RotateRight(n, p);
}

inline void Attach(SlopeQueue* q, const int32_t* path, const int32_t* side, int32_t depth,
                   int32_t subtree) {
  if (depth == 0) {
    q->root = subtree;
  } else {
    q->nodes[path[depth - 1]].child[side[depth - 1]] = subtree;
  }
}

// The chosen values of the record's hull position (none for an empty hull).
void SetChosen(BlockRecord& b) {
  if (b.count == 0) {
    b.chosenType = b.chosenParameter = b.chosenBits = b.chosenError = 0;
    return;
  }
  uint32_t p = b.position;
  b.chosenType = b.types[p];
  b.chosenParameter = (uint16_t)b.parameters[p];
  b.chosenBits = (uint32_t)b.points[p].bits;
  b.chosenError = b.points[p].error;
}

}  // namespace

void SlopeQueueStart(SlopeQueue* q, SlopeNode* storage, uint32_t capacity) {
  q->nodes = storage;
  q->capacity = capacity;
  q->used = 0;
  q->root = -1;
  q->freeList = -1;
  q->size = 0;
}

void SlopeQueuePush(SlopeQueue* q, int32_t fall, uint32_t bits, uint32_t record) {
  SlopeNode* n = q->nodes;
  int32_t k;
  if (q->freeList >= 0) {
    k = q->freeList;
    q->freeList = n[k].child[0];
  } else {
    if (q->used == q->capacity) return;  // cannot happen: one node per record
    k = (int32_t)q->used++;
  }
  n[k] = SlopeNode{fall, bits, record, 0, {-1, -1}};
  q->size++;
  if (q->root < 0) {
    q->root = k;
    return;
  }
  int32_t path[kMaxDepth], side[kMaxDepth], depth = 0;
  for (int32_t at = q->root; at >= 0; depth++) {
    path[depth] = at;
    side[depth] = Less(n[k], n[at]) ? 0 : 1;
    at = n[at].child[side[depth]];
  }
  n[path[depth - 1]].child[side[depth - 1]] = k;
  // Back up the path: a subtree that grew changes its parent's balance, until one absorbs it.
  for (int32_t i = depth - 1; i >= 0; i--) {
    int32_t p = path[i];
    n[p].balance += side[i] ? 1 : -1;
    if (n[p].balance == 0) break;
    if (n[p].balance == 1 || n[p].balance == -1) continue;
    Attach(q, path, side, i, Fix(n, p));
    break;  // a rotation after an insertion restores the subtree's height
  }
}

bool SlopeQueuePop(SlopeQueue* q, uint32_t* record) {
  if (q->root < 0) return false;
  SlopeNode* n = q->nodes;
  int32_t path[kMaxDepth], side[kMaxDepth], depth = 0;
  int32_t at = q->root;
  while (n[at].child[1] >= 0) {
    path[depth] = at;
    side[depth] = 1;
    depth++;
    at = n[at].child[1];
  }
  *record = n[at].record;
  Attach(q, path, side, depth, n[at].child[0]);
  n[at].child[0] = q->freeList;
  q->freeList = at;
  q->size--;
  // Every node on the path lost height on its larger side.
  for (int32_t i = depth - 1; i >= 0; i--) {
    int32_t p = path[i];
    n[p].balance -= 1;
    if (n[p].balance == -1) break;  // it was balanced: its height stays
    if (n[p].balance == 0) continue;
    int32_t top = Fix(n, p);
    Attach(q, path, side, i, top);
    if (n[top].balance != 0) break;  // the rotation kept the subtree's height
  }
  return true;
}

void AllocateBandwidth(uint32_t budget, BlockRecord* records, uint32_t count, SlopeNode* nodes) {
  // Bytes to 1/256 bit; a budget beyond 32 signed bits counts as the largest one.
  uint64_t product = (uint64_t)budget * 2048;
  int64_t remaining = product > 2147483647u ? 2147483647 : (int64_t)product;
  SlopeQueue q;
  SlopeQueueStart(&q, nodes, SlopeQueueNodes(count));
  for (uint32_t i = 0; i < count; i++) {
    BlockRecord& b = records[i];
    b.position = 0;
    if (b.count == 0) continue;
    remaining -= b.points[0].bits;
    if (b.count >= 2) {
      b.bitsToNext = (uint32_t)(b.points[1].bits - b.points[0].bits);
      SlopeQueuePush(&q, (int32_t)(b.points[0].error - b.points[1].error), b.bitsToNext, i);
    }
  }
  uint32_t i;
  while (remaining > 0 && SlopeQueuePop(&q, &i)) {
    BlockRecord& b = records[i];
    remaining -= b.bitsToNext;
    uint32_t p = ++b.position;
    if (p + 1 < b.count) {
      b.bitsToNext = (uint32_t)(b.points[p + 1].bits - b.points[p].bits);
      SlopeQueuePush(&q, (int32_t)(b.points[p].error - b.points[p + 1].error), b.bitsToNext, i);
    }
  }
  for (uint32_t k = 0; k < count; k++) SetChosen(records[k]);
}

namespace {

// A step's slope for comparing: bits of 0 count as 1, as in the queue.
inline uint64_t Den(const AllocationStep& s) { return s.bits ? s.bits : 1; }
// The key (the slope scaled by 2^31, cut toward zero) orders steps as their slopes do wherever
// two keys differ; equal keys are compared exactly.
inline bool Steeper(const AllocationStep& a, const AllocationStep& b) {
  if (a.key != b.key) return a.key > b.key;
  return SlopeGreater(a.fall, Den(a), b.fall, Den(b));
}
inline bool SameSlope(const AllocationStep& a, const AllocationStep& b) {
  return !Steeper(a, b) && !Steeper(b, a);
}

AllocationStep StepOf(const BlockRecord& b, uint32_t record, uint32_t p) {
  AllocationStep s;
  s.fall = (int32_t)(b.points[p].error - b.points[p + 1].error);
  s.bits = (uint32_t)(b.points[p + 1].bits - b.points[p].bits);
  s.record = record;
  s.position = p;
  s.key = (int64_t)s.fall * ((int64_t)1 << 31) / (int64_t)Den(s);
  return s;
}

// The order in which the walk pops steps, worked out from the records alone. With every hull's
// slopes not rising, the walk pops by falling slope; of equal slopes the step pushed last comes
// first, and a step is pushed when the one before it in its record is popped (the first ones at
// the start, in record order). So a run of equal slopes in one record is popped in one go, after
// the runs whose first steps were pushed later.
struct PopOrder {
  const BlockRecord* records;

  AllocationStep At(uint32_t record, uint32_t p) const {
    return StepOf(records[record], record, p);
  }
  // The first step of the run of equal slopes that s belongs to.
  AllocationStep RunStart(AllocationStep s) const {
    while (s.position > 0) {
      AllocationStep before = At(s.record, s.position - 1);
      if (!SameSlope(before, s)) break;
      s = before;
    }
    return s;
  }
  // Whether run start a was pushed after run start b (different records).
  bool PushedAfter(const AllocationStep& a, const AllocationStep& b) const {
    if (a.position == 0 && b.position == 0) return a.record > b.record;
    if (a.position == 0) return false;
    if (b.position == 0) return true;
    return PopsBefore(At(b.record, b.position - 1), At(a.record, a.position - 1));
  }
  bool PopsBefore(const AllocationStep& a, const AllocationStep& b) const {
    if (Steeper(a, b)) return true;
    if (Steeper(b, a)) return false;
    if (a.record == b.record) return a.position < b.position;
    return PushedAfter(RunStart(a), RunStart(b));
  }
};

// Moves the steps of [from, to) steeper than the pivot to the front and those of its slope after
// them; returns the ends of both parts.
void Partition(AllocationStep* s, uint32_t from, uint32_t to, const AllocationStep& pivot,
               uint32_t* steeperEnd, uint32_t* equalEnd) {
  uint32_t lt = from, i = from, gt = to;
  while (i < gt) {
    if (Steeper(s[i], pivot)) {
      std::swap(s[lt++], s[i++]);
    } else if (Steeper(pivot, s[i])) {
      std::swap(s[i], s[--gt]);
    } else {
      i++;
    }
  }
  *steeperEnd = lt;
  *equalEnd = gt;
}

uint64_t Weight(const AllocationStep* s, uint32_t from, uint32_t to) {
  uint64_t w = 0;
  for (uint32_t i = from; i < to; i++) w += s[i].bits;
  return w;
}

}  // namespace

namespace {

// The records are taken in a fixed number of chunks (however many threads run them): each chunk
// writes its steps from its first record's place x (kHullPoints - 1) on; where the budget runs
// out among the steps, each chunk then adds each step's bits into its histogram at the step's
// slope range.

// The slope range of a key: 16 ranges a power of 2 (the bits below the leading one), mirrored
// for negative keys, in the keys' order.
uint32_t SlopeBucket(int64_t key) {
  uint64_t m = key < 0 ? (uint64_t)-key : (uint64_t)key;
  uint32_t at = 0;
  if (m != 0) {
    uint32_t e = 63 - (uint32_t)__builtin_clzll(m);
    uint32_t below = e >= 4 ? (uint32_t)(m >> (e - 4)) & 15 : (uint32_t)(m << (4 - e)) & 15;
    at = 1 + 16 * e + below;
  }
  return key < 0 ? 1024 - at : 1024 + at;
}

// The least and the largest key of a slope range that holds some key, by halving: the ranges
// follow the keys' order. Keys lie in [-2^62, 2^62), so no difference below leaves 64 bits.
void BucketKeys(uint32_t bucket, int64_t keys[2]) {
  const int64_t kLeast = -((int64_t)1 << 62), kLargest = ((int64_t)1 << 62) - 1;
  int64_t lo = kLeast, hi = kLargest;  // the least key of the range, or above
  while (lo < hi) {
    int64_t mid = lo + (hi - lo) / 2;
    if (SlopeBucket(mid) >= bucket) hi = mid; else lo = mid + 1;
  }
  keys[0] = lo;
  hi = kLargest;  // the largest key of the range, or below
  while (lo < hi) {
    int64_t mid = hi - (hi - lo) / 2;
    if (SlopeBucket(mid) <= bucket) lo = mid; else hi = mid - 1;
  }
  keys[1] = lo;
}

struct ChunkSummary {
  uint32_t steps;
  uint32_t inBucket;  // steps of the chosen range, moved to the front of the chunk's part
  uint32_t moving;    // records with more than one point, listed from the chunk's first place
  bool rises;         // a hull whose slope rises
  int64_t cheapest;   // bits of the records' first points
  int64_t weight;     // bits of all the chunk's steps
  // The histogram's ranges [low, high] that hold the chunk's steps; the others are not even
  // cleared (none when low > high).
  uint32_t low, high;
};

struct AllocationStage {
  BlockRecord* records;
  uint32_t count;
  AllocationStep* steps;
  uint32_t* moving;      // the records with more than one point, each chunk's from its first
  uint64_t* histograms;  // kSlopeBuckets per chunk
  ChunkSummary chunk[kAllocationChunks];
  uint32_t bucket;       // the range in which the budget runs out
  int64_t bucketKeys[2];  // its least and its largest key
  // After the choice: none moves, all move to their last points, or each to the end of its steps
  // steeper than the slope of limit (and on through that slope where the group walk took it).
  enum { None, All, ToLimit } reach;
  AllocationStep limit;
};

uint32_t ChunkFirst(const AllocationStage& s, uint32_t c) {
  return (uint32_t)((uint64_t)s.count * c / kAllocationChunks);
}

AllocationStep* ChunkSteps(const AllocationStage& s, uint32_t c) {
  return s.steps + (uint64_t)ChunkFirst(s, c) * (kHullPoints - 1);
}

// A record of one point (most of them) or none is finished here, while it is at hand: no budget
// moves it. The others are listed for FinishRecords, which then reads no other record.
void CollectSteps(const void* params, uint32_t c) {
  AllocationStage& s = *(AllocationStage*)const_cast<void*>(params);
  AllocationStep* out = ChunkSteps(s, c);
  uint32_t* moving = s.moving + ChunkFirst(s, c);
  // The sums kept apart from the stage until the end, as are its bounds and records: the
  // records' byte stores could otherwise be the stage's own fields for all the compiler knows.
  uint32_t steps = 0, listed = 0;
  int64_t cheapest = 0, weight = 0;
  bool rises = false;
  BlockRecord* records = s.records;
  for (uint32_t i = ChunkFirst(s, c), end = ChunkFirst(s, c + 1); i < end; i++) {
    BlockRecord& b = records[i];
    b.position = 0;
    uint32_t count = b.count;
    if (count < 2) {
      if (count == 1) cheapest += b.points[0].bits;
      SetChosen(b);
      continue;
    }
    moving[listed++] = i;
    cheapest += b.points[0].bits;
    // Each step against the one before; the first against a key no step reaches (a key is at
    // most 2^62 either way), so that no test of the place is needed.
    static const AllocationStep kBefore = {INT64_MAX, 0, 1, 0, 0};
    const AllocationStep* before = &kBefore;
    for (uint32_t p = 0; p + 1 < count; p++, steps++) {
      AllocationStep& step = out[steps];
      step = StepOf(b, i, p);
      weight += step.bits;
      rises |= Steeper(step, *before);
      before = &step;
    }
  }
  s.chunk[c] = ChunkSummary{steps, 0, listed, rises, cheapest, weight, 1, 0};
}

// The chunk's steps counted by slope range, when the budget runs out among them: their bits
// added into the chunk's histogram at their ranges.
void CountSteps(const void* params, uint32_t c) {
  AllocationStage& s = *(AllocationStage*)const_cast<void*>(params);
  uint64_t* histogram = s.histograms + (size_t)c * kSlopeBuckets;
  const AllocationStep* steps = ChunkSteps(s, c);
  // The steps' slopes span far fewer ranges than there are: the cleared span grows as they come.
  uint32_t low = 1, high = 0;
  for (uint32_t i = 0, end = s.chunk[c].steps; i < end; i++) {
    uint32_t at = SlopeBucket(steps[i].key);
    if (low > high) {
      low = high = at;
      histogram[at] = 0;
    }
    while (at < low) histogram[--low] = 0;
    while (at > high) histogram[++high] = 0;
    histogram[at] += steps[i].bits;
  }
  s.chunk[c].low = low;
  s.chunk[c].high = high;
}

// The chunk's steps of the chosen range moved to the front of its part.
void GatherBucket(const void* params, uint32_t c) {
  AllocationStage& s = *(AllocationStage*)const_cast<void*>(params);
  ChunkSummary& sum = s.chunk[c];
  AllocationStep* steps = ChunkSteps(s, c);
  uint32_t in = 0;
  uint64_t from = (uint64_t)s.bucketKeys[0], span = (uint64_t)s.bucketKeys[1] - from;
  for (uint32_t i = 0, end = sum.steps; i < end; i++)
    if ((uint64_t)steps[i].key - from <= span) std::swap(steps[in++], steps[i]);
  sum.inBucket = in;
}

// The listed records to their ends; CollectSteps has finished the others.
void FinishRecords(const void* params, uint32_t c) {
  const AllocationStage& s = *(const AllocationStage*)params;
  BlockRecord* records = s.records;
  const uint32_t* moving = s.moving + ChunkFirst(s, c);
  const AllocationStep limit = s.limit;
  const uint64_t limitBits = Den(limit);
  const auto mode = s.reach;
  for (uint32_t k = 0, end = s.chunk[c].moving; k < end; k++) {
    BlockRecord& b = records[moving[k]];
    uint32_t reach = 0;
    if (mode == AllocationStage::All) {
      reach = b.count - 1u;
    } else if (mode == AllocationStage::ToLimit) {
      // Steeper than the limit, compared exactly: the key only orders steps faster.
      for (; reach + 1 < b.count; reach++) {
        const HullPoint* at = b.points + reach;
        int32_t fall = (int32_t)(at[0].error - at[1].error);
        uint32_t bits = (uint32_t)(at[1].bits - at[0].bits);
        if (!SlopeGreater(fall, bits ? bits : 1, limit.fall, limitBits)) break;
      }
    }
    if (reach > b.position) b.position = (uint8_t)reach;
    // As the walk leaves it: the bits to the next point, or of the last step at the end.
    uint32_t p = b.position + 1 < b.count ? b.position : b.count - 2u;
    b.bitsToNext = (uint32_t)(b.points[p + 1].bits - b.points[p].bits);
    SetChosen(b);
  }
}

}  // namespace

void AllocateBandwidthBySlope(uint32_t budget, BlockRecord* records, uint32_t count,
                              const AllocationScratch& scratch) {
  uint64_t product = (uint64_t)budget * 2048;
  int64_t remaining = product > 2147483647u ? 2147483647 : (int64_t)product;
  AllocationStage stage;
  stage.records = records;
  stage.count = count;
  stage.steps = scratch.steps;
  AllocationStep* lists = scratch.steps + (uint64_t)count * (kHullPoints - 1);
  stage.moving = (uint32_t*)(void*)lists;
  stage.histograms = (uint64_t*)(void*)(lists + ((uint64_t)count + 5) / 6);
  RunStage(CollectSteps, &stage, kAllocationChunks);
  int64_t total = 0;  // bits of all the steps
  for (uint32_t c = 0; c < kAllocationChunks; c++) {
    const ChunkSummary& sum = stage.chunk[c];
    // A hull whose slope rises somewhere is walked as it is.
    if (sum.rises) {
      AllocateBandwidth(budget, records, count, scratch.nodes);
      return;
    }
    remaining -= sum.cheapest;
    total += sum.weight;
  }
  // The steps the walk takes: every one steeper than the slope at which the budget runs out, and
  // of the steps at that slope those popped while some budget remained. First the slope range
  // where the budget runs out, from the steepest down; then, among its steps (moved together to
  // the front), the slope itself.
  int64_t above = 0;  // bits of the steps known to be steeper than the candidates
  // When every step fits, no range is where the budget runs out.
  bool all = total < remaining;
  if (remaining > 0 && !all) {
    all = true;
    RunStage(CountSteps, &stage, kAllocationChunks);
    // Ranges that hold no step cannot be where the budget runs out: only the chunks' spans are
    // looked at, added up into the first chunk's histogram over the span that holds them all
    // (some step exists, as the steps' bits reach the budget).
    uint32_t low = kSlopeBuckets, high = 0;
    for (uint32_t c = 0; c < kAllocationChunks; c++) {
      const ChunkSummary& sum = stage.chunk[c];
      if (sum.low > sum.high) continue;
      low = std::min(low, sum.low);
      high = std::max(high, sum.high);
    }
    uint64_t* merged = stage.histograms;
    const ChunkSummary& first = stage.chunk[0];
    bool none = first.low > first.high;
    for (uint32_t b = low, end = none ? high + 1 : first.low; b < end; b++) merged[b] = 0;
    for (uint32_t b = none ? high + 1 : first.high + 1; b <= high; b++) merged[b] = 0;
    for (uint32_t c = 1; c < kAllocationChunks; c++) {
      const uint64_t* histogram = stage.histograms + (size_t)c * kSlopeBuckets;
      for (uint32_t b = stage.chunk[c].low, end = stage.chunk[c].high; b <= end; b++)
        merged[b] += histogram[b];
    }
    for (uint32_t bucket = high + 1; bucket-- > low;) {
      int64_t weight = (int64_t)merged[bucket];
      if (above + weight >= remaining) {
        stage.bucket = bucket;
        BucketKeys(bucket, stage.bucketKeys);
        all = false;
        break;
      }
      above += weight;
    }
  }
  AllocationStep* steps = scratch.steps;
  uint32_t n = 0;
  if (remaining > 0 && !all) {
    RunStage(GatherBucket, &stage, kAllocationChunks);
    for (uint32_t c = 0; c < kAllocationChunks; c++) {
      memmove(steps + n, ChunkSteps(stage, c), sizeof(AllocationStep) * stage.chunk[c].inBucket);
      n += stage.chunk[c].inBucket;
    }
  }
  uint32_t from = 0, to = n, groupFrom = n, groupTo = n;
  while (remaining > 0 && !all && from < to) {
    // The median of three as the pivot, in a fixed order, so the choice is the same every time.
    AllocationStep a = steps[from], b = steps[from + (to - from) / 2], c = steps[to - 1];
    if (Steeper(b, a)) std::swap(a, b);
    if (Steeper(c, b)) std::swap(b, c);
    if (Steeper(b, a)) std::swap(a, b);
    uint32_t steeperEnd, equalEnd;
    Partition(steps, from, to, b, &steeperEnd, &equalEnd);
    int64_t steeper = (int64_t)Weight(steps, from, steeperEnd);
    int64_t equal = (int64_t)Weight(steps, steeperEnd, equalEnd);
    if (above + steeper >= remaining) {
      to = steeperEnd;
    } else if (above + steeper + equal >= remaining) {
      above += steeper;
      groupFrom = steeperEnd;
      groupTo = equalEnd;
      break;
    } else {
      above += steeper + equal;
      from = equalEnd;
    }
  }
  stage.reach = remaining <= 0             ? AllocationStage::None
                : all || groupFrom == groupTo ? AllocationStage::All
                                              : AllocationStage::ToLimit;
  if (groupFrom < groupTo) {
    stage.limit = steps[groupFrom];
    // The group's runs (their first steps: the step before is steeper) in the order the walk
    // pops them; each run is walked while budget remains.
    PopOrder order = {records};
    uint32_t runs = 0;
    for (uint32_t i = groupFrom; i < groupTo; i++) {
      const AllocationStep& m = steps[i];
      if (m.position == 0 || Steeper(order.At(m.record, m.position - 1), m))
        steps[groupFrom + runs++] = m;
    }
    std::sort(steps + groupFrom, steps + groupFrom + runs,
              [&](const AllocationStep& x, const AllocationStep& y) {
                return order.PushedAfter(x, y);
              });
    int64_t spent = above;
    for (uint32_t r = 0; r < runs && spent < remaining; r++) {
      AllocationStep s = steps[groupFrom + r];
      BlockRecord& b = records[s.record];
      while (spent < remaining) {
        spent += s.bits;
        b.position = (uint8_t)(s.position + 1);
        if (s.position + 2 >= b.count) break;
        AllocationStep next = StepOf(b, s.record, s.position + 1);
        if (!SameSlope(next, s)) break;
        s = next;
      }
    }
  }
  RunStage(FinishRecords, &stage, kAllocationChunks);
}
