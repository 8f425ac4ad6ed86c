// Spending a byte budget over block records: every record starts at the cheapest point of its
// hull, then the record whose next step buys the largest fall in error per extra bit moves one
// point on, until the budget is spent. Because the hulls are convex, this greedy walk comes close
// to the least total error for the budget. The steepest step is found in a balanced tree ordered
// by slope (the slope queue); slopes are compared exactly.
#pragma once
#include <stdint.h>

#include "encoder/video/block_candidates.h"

struct SlopeNode {
  int32_t fall;      // error fall of the record's next step (signed)
  uint32_t bits;     // its extra bits
  uint32_t record;
  int32_t balance;   // height of the larger side less that of the smaller side: -1, 0 or 1
  int32_t child[2];  // smaller, larger-or-equal; -1 for none
};
static_assert(sizeof(SlopeNode) == 24, "24-byte slope nodes");

struct SlopeQueue {
  SlopeNode* nodes;
  uint32_t capacity;
  uint32_t used;     // nodes taken from the storage so far
  int32_t root;
  int32_t freeList;  // popped nodes, reused first (linked through child[0])
  uint32_t size;
};

// Nodes a queue over this many records needs: one per record with a further step.
inline uint32_t SlopeQueueNodes(uint32_t records) { return records > 512 ? records : 512; }

void SlopeQueueStart(SlopeQueue* q, SlopeNode* storage, uint32_t capacity);
// Equal slopes go to the larger side, so of equal keys the one pushed last is popped first.
void SlopeQueuePush(SlopeQueue* q, int32_t fall, uint32_t bits, uint32_t record);
// The record of the steepest slope; false when the queue is empty.
bool SlopeQueuePop(SlopeQueue* q, uint32_t* record);

// Sets every record's hull position and chosen values for a budget in bytes. nodes holds
// SlopeQueueNodes(count) nodes. The last step taken may overrun the budget: a step is taken
// whenever some budget remains.
void AllocateBandwidth(uint32_t budget, BlockRecord* records, uint32_t count, SlopeNode* nodes);

// The same choice without the walk, for hulls whose slopes never rise along them (any other set
// of records is walked): the slope at which the budget runs out is found by partitioning the
// steps, every step steeper than it is taken, and of the steps at that slope those the walk would
// pop while budget remains, in its order. Gives exactly what AllocateBandwidth gives.
struct AllocationStep {
  int64_t key;        // fall x 2^31 / bits, cut toward zero: a first, coarser comparison
  int32_t fall;       // error fall
  uint32_t bits;      // extra bits
  uint32_t record;
  uint32_t position;  // the hull point the step leaves
};
static_assert(sizeof(AllocationStep) == 24, "24-byte allocation steps");
// Steps a scratch holds for this many records: at most every hull point but the first, room for
// the list of the records with more than one point (4 bytes each) and for the slope histograms.
// The records' steps are collected and counted by slope, and their ends set, on the worker
// threads.
enum : uint32_t {
  kAllocationChunks = 32,  // the records are taken in this many chunks, whatever the threads
  kSlopeBuckets = 2049,    // slope ranges of the histograms: 16 a power of 2, either sign
  kHistogramSteps = (kAllocationChunks * kSlopeBuckets * 8 + 23) / 24,
};
inline uint64_t AllocationSteps(uint32_t records) {
  return (uint64_t)records * (kHullPoints - 1) + ((uint64_t)records + 5) / 6 + kHistogramSteps;
}
struct AllocationScratch {
  SlopeNode* nodes;       // SlopeQueueNodes(count)
  AllocationStep* steps;  // AllocationSteps(count)
};
void AllocateBandwidthBySlope(uint32_t budget, BlockRecord* records, uint32_t count,
                              const AllocationScratch& scratch);
