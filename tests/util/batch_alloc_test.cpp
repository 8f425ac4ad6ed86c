// Grouped allocation: pieces registered one by one, then one block for the record and all of
// them. The pending state is process-wide, so every test ends with a commit.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <vector>

#include "include/qelutil.h"
#include "include/zivomake.h"
#include "tests/util/host_heap.h"

namespace {

class BatchAllocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostheap::Reset();
    ASSERT_EQ(BatchAllocPending(), 0u);
  }
  void TearDown() override {
    hostheap::Reset();
    EXPECT_EQ(BatchAllocPending(), 0u);
  }
};

void* const kUntouched = (void*)(uintptr_t)0x5EED;

TEST_F(BatchAllocTest, TwoPiecesOfAHundredBytes) {
  void* a = kUntouched;
  void* b = kUntouched;
  BatchAlloc(&a, 100);
  EXPECT_EQ(BatchAllocPending(), 1056u);  // 128 rounded, pad ((0 - 4 + 1) mod 32) * 32 = 928
  BatchAlloc(&b, 100);
  EXPECT_EQ(BatchAllocPending(), 2144u);  // pad ((33 - 4 + 1) mod 32) * 32 = 960
  uint8_t* block = (uint8_t*)BatchAllocCommit(40);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(BatchAllocPending(), 0u);
  EXPECT_EQ(a, block + 64);  // the record, rounded to 64
  EXPECT_EQ(b, block + 64 + 1056);
  memset(block, 1, 64 + 2144);
  qelfree(block);
}

TEST_F(BatchAllocTest, PadArithmeticIsUnsigned) {
  void* a = kUntouched;
  void* b = kUntouched;
  BatchAlloc(&a, 5000);  // 5024 = 157 * 32; pad ((0 - 157 + 1) mod 2^32 mod 32) * 32 = 4 * 32
  EXPECT_EQ(BatchAllocPending(), 5152u);
  BatchAlloc(&b, 1);  // 32; pad ((161 - 1 + 1) mod 32) * 32 = 32
  EXPECT_EQ(BatchAllocPending(), 5216u);
  uint8_t* block = (uint8_t*)BatchAllocCommit(0);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(a, block);
  EXPECT_EQ(b, block + 5152);
  qelfree(block);
}

// Many pieces of random sizes: every slot is filled, every piece is 32-byte aligned, lies inside
// the block and overlaps no other (each is filled with its own byte and checked afterwards).
void CheckGroup(int count, uint32_t recordSize, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<void*> slots((size_t)count, kUntouched);
  std::vector<uint32_t> sizes((size_t)count);
  for (int i = 0; i < count; i++) {
    sizes[(size_t)i] = 1 + rng() % 700;
    BatchAlloc(&slots[(size_t)i], sizes[(size_t)i]);
  }
  uint32_t total = BatchAllocPending();
  uint8_t* block = (uint8_t*)BatchAllocCommit(recordSize);
  ASSERT_NE(block, nullptr);
  uint8_t* first = block + ((recordSize + 31) & ~31u);
  memset(block, 0xEE, recordSize);
  for (int i = 0; i < count; i++) {
    uint8_t* p = (uint8_t*)slots[(size_t)i];
    ASSERT_NE((void*)p, kUntouched) << i;
    EXPECT_EQ((uintptr_t)p % 32, 0u) << i;
    EXPECT_GE(p, first) << i;
    EXPECT_LE(p + sizes[(size_t)i], first + total) << i;
    memset(p, (uint8_t)i, sizes[(size_t)i]);
  }
  for (int i = 0; i < count; i++) {
    const uint8_t* p = (const uint8_t*)slots[(size_t)i];
    for (uint32_t k = 0; k < sizes[(size_t)i]; k++) {
      if (p[k] != (uint8_t)i) {
        ADD_FAILURE() << "piece " << i << " overwritten at " << k;
        break;
      }
    }
  }
  // Pieces follow one another in the order of registration.
  for (int i = 1; i < count; i++) EXPECT_GT(slots[(size_t)i], slots[(size_t)i - 1]);
  qelfree(block);
}

TEST_F(BatchAllocTest, PiecesAreAlignedAndDisjoint) { CheckGroup(20, 200, 7); }

TEST_F(BatchAllocTest, ThePendingTableGrowsPastItsFirst32Pieces) {
  CheckGroup(33, 48, 8);
  CheckGroup(200, 1, 9);
}

TEST_F(BatchAllocTest, AFailedCommitLeavesTheSlotsUntouched) {
  QelSetMemory(hostheap::Allocate, hostheap::FreeFirst);
  hostheap::Get().answer = hostheap::kRefuse;
  void* slots[3] = {kUntouched, kUntouched, kUntouched};
  for (void*& s : slots) BatchAlloc(&s, 64);
  EXPECT_EQ(BatchAllocCommit(16), nullptr);
  for (void* s : slots) EXPECT_EQ(s, kUntouched);
  EXPECT_EQ(BatchAllocPending(), 0u);  // cleared all the same
  hostheap::Reset();
  CheckGroup(3, 16, 10);  // and the next group starts afresh
}

TEST_F(BatchAllocTest, AFailedGrowthFailsTheCommit) {
  QelSetMemory(hostheap::Allocate, hostheap::FreeFirst);
  hostheap::Get().answer = hostheap::kRefuse;
  // More pieces than the table can hold after any growth the other tests caused.
  std::vector<void*> slots(5000, kUntouched);
  for (void*& s : slots) BatchAlloc(&s, 8);
  EXPECT_GE(hostheap::Get().asked.size(), 1u);  // the growth was tried
  EXPECT_EQ(BatchAllocCommit(16), nullptr);
  EXPECT_TRUE(std::all_of(slots.begin(), slots.end(), [](void* s) { return s == kUntouched; }));
  EXPECT_EQ(BatchAllocPending(), 0u);
  hostheap::Reset();
  CheckGroup(100, 16, 11);
}

TEST_F(BatchAllocTest, SizesThatWouldWrapAreRefused) {
  struct Case {
    uint32_t piece1, piece2, record;
  };
  static const Case kCases[] = {
      {0xFFFFFFE5u, 0, 16},            // rounding the piece would wrap to a few bytes
      {0x80000000u, 0x80000000u, 16},  // the total would wrap
      {16, 0, 0xFFFFFFF0u},            // rounding the record would wrap
      {0x7FFFFF00u, 0, 0x80000100u},   // record and pieces together would wrap
  };
  QelSetMemory(hostheap::Allocate, hostheap::FreeFirst);
  for (const Case& c : kCases) {
    hostheap::Get().asked.clear();
    void* a = kUntouched;
    void* b = kUntouched;
    BatchAlloc(&a, c.piece1);
    if (c.piece2) BatchAlloc(&b, c.piece2);
    EXPECT_EQ(BatchAllocCommit(c.record), nullptr) << c.piece1;
    EXPECT_EQ(a, kUntouched);
    EXPECT_EQ(b, kUntouched);
    EXPECT_EQ(BatchAllocPending(), 0u);
    EXPECT_TRUE(hostheap::Get().asked.empty()) << "a wrapped size reached the allocator";
  }
}

TEST_F(BatchAllocTest, ARecordAlone) {
  uint8_t* block = (uint8_t*)BatchAllocCommit(100);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ((uintptr_t)block % 32, 0u);
  memset(block, 0, 128);
  qelfree(block);
  EXPECT_EQ(BatchAllocCommit(0), nullptr);  // nothing at all to allocate
}

}  // namespace
