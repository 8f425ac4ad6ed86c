// The slope queue against a plain list, the bandwidth allocation against a naive greedy walk
// over random convex hulls, with the edge cases of the budget, and the allocation by slope
// against the walk where equal slopes abound.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "encoder/video/bandwidth.h"
#include "tests/encoder/video/video_fixture.h"

namespace {

struct Entry {
  int32_t fall;
  uint32_t bits, record, pushed;
};

// The steepest slope, exactly; of equal slopes the one pushed last.
size_t NaiveSteepest(const std::vector<Entry>& v) {
  size_t best = 0;
  for (size_t i = 1; i < v.size(); i++) {
    int64_t a = (int64_t)v[i].fall * v[best].bits, b = (int64_t)v[best].fall * v[i].bits;
    if (a > b || (a == b && v[i].pushed > v[best].pushed)) best = i;
  }
  return best;
}

// A convex hull: bits rising, errors falling, slopes falling.
BlockRecord RandomHull(FixtureRng& rng, uint32_t points) {
  BlockRecord r = {};
  r.count = (uint8_t)points;
  int32_t bits = (int32_t)rng.Below(3000);
  uint32_t error = 2000 + rng.Below(20000);
  uint32_t fall = 0, step = 0;
  for (uint32_t i = 0; i < points; i++) {
    r.types[i] = (uint8_t)(3 + i % 6);
    r.parameters[i] = (int16_t)i;
    r.points[i].bits = bits;
    r.points[i].error = i + 1 == points ? 0 : error;
    // Each next step buys less error per bit than the one before.
    step = 50 + rng.Below(400) + step / 2;
    fall = i == 0 ? 500 + rng.Below(2000) : fall * (1 + rng.Below(3)) / 4;
    bits += (int32_t)step;
    error = error > fall + 1 ? error - fall - 1 : 1;
  }
  return r;
}

// The same walk without a tree: every step scans all records.
std::vector<uint32_t> NaiveAllocation(uint32_t budget, const std::vector<BlockRecord>& records) {
  uint64_t product = (uint64_t)budget * 2048;
  int64_t remaining = product > 2147483647u ? 2147483647 : (int64_t)product;
  std::vector<uint32_t> position(records.size(), 0);
  std::vector<uint32_t> pushed(records.size(), 0);
  uint32_t sequence = 0;
  for (size_t i = 0; i < records.size(); i++) {
    remaining -= records[i].points[0].bits;
    pushed[i] = ++sequence;
  }
  while (remaining > 0) {
    size_t best = SIZE_MAX;
    int64_t bestFall = 0, bestBits = 1;
    for (size_t i = 0; i < records.size(); i++) {
      uint32_t p = position[i];
      if (p + 1 >= records[i].count) continue;
      int64_t fall = (int32_t)(records[i].points[p].error - records[i].points[p + 1].error);
      int64_t bits = records[i].points[p + 1].bits - records[i].points[p].bits;
      if (best == SIZE_MAX || fall * bestBits > bestFall * bits ||
          (fall * bestBits == bestFall * bits && pushed[i] > pushed[best])) {
        best = i;
        bestFall = fall;
        bestBits = bits;
      }
    }
    if (best == SIZE_MAX) break;
    remaining -= bestBits;
    position[best]++;
    pushed[best] = ++sequence;
  }
  return position;
}

// A hull whose steps take their slopes, steepest first, from a few fractions (the same slope as
// different fractions too), so that equal slopes within a record and across records are common;
// sometimes a zero-bit step or a slope that rises (a hull the walk must take as it is).
BlockRecord FewSlopesHull(FixtureRng& rng, bool mayRise) {
  static const int32_t kFractions[][2] = {{12, 1}, {24, 2}, {9, 1}, {6, 1}, {12, 2}, {4, 1},
                                          {8, 2},  {3, 1},  {6, 2}, {2, 1}, {1, 1}, {2, 2},
                                          {1, 2},  {2, 4},  {0, 3}, {-1, 2}};
  const uint32_t kinds = sizeof kFractions / sizeof kFractions[0];
  BlockRecord r = {};
  r.count = (uint8_t)(1 + rng.Below(kHullPoints));
  uint32_t at = rng.Below(4);
  int32_t bits = (int32_t)rng.Below(500);
  uint32_t error = 400000 + rng.Below(1000);
  for (uint32_t i = 0; i < r.count; i++) {
    r.types[i] = (uint8_t)(i % 10);
    r.parameters[i] = (int16_t)(i * 7);
    r.points[i].bits = bits;
    r.points[i].error = error;
    if (rng.Below(3) == 0) at += 1 + rng.Below(3);  // else the slope stays
    if (mayRise && rng.Below(40) == 0) at = rng.Below(4);
    const int32_t* f = kFractions[at < kinds ? at : kinds - 1];
    uint32_t scale = 1 + rng.Below(3);
    bool zero = f[0] == 0 && rng.Below(2);  // a step of no bits and no fall
    bits += zero ? 0 : f[1] * (int32_t)scale * 64;
    error -= (uint32_t)((zero ? 0 : f[0]) * (int32_t)scale * 64);
  }
  return r;
}

}  // namespace

TEST(SlopeQueue, PopsTheSteepestAndTheLastPushedOfEqualSlopes) {
  FixtureRng rng{11};
  std::vector<SlopeNode> storage(SlopeQueueNodes(2000));
  for (int trial = 0; trial < 40; trial++) {
    SlopeQueue q;
    SlopeQueueStart(&q, storage.data(), (uint32_t)storage.size());
    std::vector<Entry> naive;
    uint32_t pushed = 0;
    for (int op = 0; op < 3000; op++) {
      bool push = naive.empty() || (naive.size() < 2000 && rng.Below(5) < 3);
      if (push) {
        // Few distinct slopes, so equal keys (also as different fractions) are common.
        int32_t fall = (int32_t)rng.Below(trial % 2 ? 6 : 100000) - (trial % 3 == 0 ? 2 : 0);
        uint32_t bits = 1 + rng.Below(trial % 2 ? 3 : 100000);
        uint32_t record = rng.Next();
        SlopeQueuePush(&q, fall, bits, record);
        naive.push_back({fall, bits, record, ++pushed});
      } else {
        uint32_t record;
        ASSERT_TRUE(SlopeQueuePop(&q, &record));
        size_t best = NaiveSteepest(naive);
        ASSERT_EQ(record, naive[best].record) << "trial " << trial << " op " << op;
        naive.erase(naive.begin() + (long)best);
      }
      ASSERT_EQ(q.size, naive.size());
    }
  }
}

TEST(Allocation, AgreesWithANaiveGreedyWalk) {
  FixtureRng rng{12};
  std::vector<SlopeNode> nodes(SlopeQueueNodes(600));
  for (int trial = 0; trial < 60; trial++) {
    uint32_t count = 1 + rng.Below(600);
    std::vector<BlockRecord> records(count);
    uint64_t cheapest = 0, dearest = 0;
    for (auto& r : records) {
      r = RandomHull(rng, 1 + rng.Below(32));
      cheapest += (uint64_t)r.points[0].bits;
      dearest += (uint64_t)r.points[r.count - 1].bits;
    }
    // From below the cheapest points to past the dearest ones.
    uint32_t budget = (uint32_t)((cheapest + (dearest - cheapest) * rng.Below(110) / 100) / 2048);
    std::vector<uint32_t> want = NaiveAllocation(budget, records);
    AllocateBandwidth(budget, records.data(), count, nodes.data());
    for (uint32_t i = 0; i < count; i++) {
      ASSERT_EQ(records[i].position, want[i]) << "trial " << trial << " record " << i;
      uint32_t p = want[i];
      EXPECT_EQ(records[i].chosenType, records[i].types[p]);
      EXPECT_EQ(records[i].chosenParameter, (uint32_t)(uint16_t)records[i].parameters[p]);
      EXPECT_EQ(records[i].chosenBits, (uint32_t)records[i].points[p].bits);
      EXPECT_EQ(records[i].chosenError, records[i].points[p].error);
    }
  }
}

TEST(Allocation, EdgesOfTheBudget) {
  FixtureRng rng{13};
  std::vector<SlopeNode> nodes(SlopeQueueNodes(50));
  std::vector<BlockRecord> records(50);
  for (auto& r : records) r = RandomHull(rng, 8);
  records[7] = RandomHull(rng, 1);  // a one-point hull never moves
  uint64_t cheapest = 0;
  for (auto& r : records) cheapest += (uint64_t)r.points[0].bits;
  // 0 and below the cheapest points: nobody moves.
  for (uint32_t budget : {0u, (uint32_t)(cheapest / 2048 / 2)}) {
    AllocateBandwidth(budget, records.data(), 50, nodes.data());
    for (auto& r : records) EXPECT_EQ(r.position, 0);
  }
  // A huge budget (its product with 2048 saturating): everybody reaches the last point.
  AllocateBandwidth(0xFFFFFFFFu, records.data(), 50, nodes.data());
  for (auto& r : records) {
    EXPECT_EQ(r.position, r.count - 1);
    EXPECT_EQ(r.chosenError, 0u);
  }
  // Two records whose next steps have the same slope: the one pushed last moves first.
  BlockRecord same = {};
  same.count = 2;
  same.points[0].bits = 0;
  same.points[1].bits = 2048;
  same.points[0].error = 100;
  same.points[1].error = 0;
  std::vector<BlockRecord> two = {same, same};
  two[1].points[1].bits = 4096;  // the same slope as another fraction
  two[1].points[0].error = 200;
  AllocateBandwidth(1, two.data(), 2, nodes.data());
  EXPECT_EQ(two[0].position, 0);
  EXPECT_EQ(two[1].position, 1);
}

TEST(Allocation, BySlopeGivesWhatTheWalkGives) {
  FixtureRng rng{14};
  std::vector<SlopeNode> nodes(SlopeQueueNodes(400));
  std::vector<AllocationStep> steps(AllocationSteps(400));
  AllocationScratch scratch = {nodes.data(), steps.data()};
  for (int trial = 0; trial < 300; trial++) {
    uint32_t count = 1 + rng.Below(400);
    // A few hull shapes repeated (identical records), or every record its own.
    std::vector<BlockRecord> shapes(trial % 3 == 0 ? 1 + rng.Below(4) : count);
    for (auto& r : shapes) r = FewSlopesHull(rng, trial % 5 == 4);
    std::vector<BlockRecord> walked(count);
    uint64_t cheapest = 0, dearest = 0;
    for (uint32_t i = 0; i < count; i++) {
      walked[i] = shapes[rng.Below((uint32_t)shapes.size())];
      walked[i].bitsToNext = rng.Next();  // left as it was by a one-point hull
      if (rng.Below(50) == 0) walked[i].count = 0;
      if (walked[i].count == 0) continue;
      cheapest += (uint64_t)walked[i].points[0].bits;
      dearest += (uint64_t)walked[i].points[walked[i].count - 1].bits;
    }
    std::vector<BlockRecord> sloped = walked;
    uint32_t budget = (uint32_t)((cheapest + (dearest - cheapest) * rng.Below(110) / 100) / 2048);
    if (trial % 50 == 7) budget = 0xFFFFFFFFu;
    AllocateBandwidth(budget, walked.data(), count, nodes.data());
    // Scratch as anything may have left it: the slope histograms are not cleared whole.
    memset((void*)steps.data(), 0xA5 + trial, steps.size() * sizeof(AllocationStep));
    AllocateBandwidthBySlope(budget, sloped.data(), count, scratch);
    for (uint32_t i = 0; i < count; i++)
      ASSERT_EQ(memcmp(&walked[i], &sloped[i], sizeof(BlockRecord)), 0)
          << "trial " << trial << " record " << i << ": position " << (int)walked[i].position
          << " walked, " << (int)sloped[i].position << " by slope";
  }
}
