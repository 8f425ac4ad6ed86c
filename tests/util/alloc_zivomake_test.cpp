// The encoder library's allocator: the host's hooks when installed, else the heap; 64 spare
// bytes, and each block remembers where it came from and which free hook it goes back to.
#include <gtest/gtest.h>
#include <string.h>

#include "include/zivomake.h"
#include "tests/util/host_heap.h"

namespace {

class AllocZivomake : public ::testing::Test {
 protected:
  void SetUp() override { hostheap::Reset(); }
  void TearDown() override { hostheap::Reset(); }
};

TEST_F(AllocZivomake, EveryStartResidueFromTheHost) {
  QelSetMemory(hostheap::Allocate, hostheap::FreeFirst);
  for (uint32_t r = 0; r < 32; r++) {
    hostheap::Get().residue = r;
    uint8_t* p = (uint8_t*)qelmalloc(100);
    ASSERT_NE(p, nullptr);
    uint8_t* start = (uint8_t*)hostheap::Get().given.back();
    EXPECT_EQ((uintptr_t)start % 32, r);
    EXPECT_EQ(hostheap::Get().asked.back(), 164u);  // the size and the 64 spare bytes
    EXPECT_EQ((uintptr_t)p % 32, 0u) << r;
    EXPECT_EQ((uint32_t)(p - start), 64u - r) << r;  // an aligned start gives 64
    EXPECT_EQ(p[-1], 64u - r);
    EXPECT_EQ(p[-2], 3u);  // from the host
    memset(p, 0x5A, 100);
    qelfree(p);
    ASSERT_FALSE(hostheap::Get().freedByFirst.empty());
    EXPECT_EQ(hostheap::Get().freedByFirst.back(), start);
  }
}

TEST_F(AllocZivomake, AHookAnsweringZeroLeavesItToTheHeap) {
  QelSetMemory(hostheap::Allocate, hostheap::FreeFirst);
  hostheap::Get().answer = hostheap::kDefer;
  uint8_t* p = (uint8_t*)qelmalloc(1000);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(hostheap::Get().asked.size(), 1u);
  EXPECT_EQ((uintptr_t)p % 32, 0u);
  EXPECT_EQ(p[-2], 0u);  // the library's own source
  EXPECT_GE(p[-1], 33u);
  memset(p, 1, 1000);
  qelfree(p);  // to the heap (the sanitizers check the free), not to the host
  EXPECT_TRUE(hostheap::Get().freedByFirst.empty());
}

TEST_F(AllocZivomake, AHookAnsweringAllOnesGivesNone) {
  QelSetMemory(hostheap::Allocate, hostheap::FreeFirst);
  hostheap::Get().answer = hostheap::kRefuse;
  EXPECT_EQ(qelmalloc(1000), nullptr);
  EXPECT_EQ(hostheap::Get().asked.size(), 1u);
}

TEST_F(AllocZivomake, ABlockMadeBeforeTheHooksGoesBackToTheHeap) {
  uint8_t* p = (uint8_t*)qelmalloc(64);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[-2], 0u);
  QelSetMemory(hostheap::Allocate, hostheap::FreeFirst);
  qelfree(p);
  EXPECT_TRUE(hostheap::Get().freedByFirst.empty());
}

TEST_F(AllocZivomake, EachBlockUsesTheFreeHookOfItsTime) {
  QelSetMemory(hostheap::Allocate, hostheap::FreeFirst);
  void* a = qelmalloc(10);
  QelSetMemory(hostheap::Allocate, hostheap::FreeSecond);
  void* b = qelmalloc(20);
  QelSetMemory(nullptr, nullptr);
  void* c = qelmalloc(30);  // the heap's
  ASSERT_TRUE(a && b && c);
  ASSERT_EQ(hostheap::Get().given.size(), 2u);
  qelfree(b);
  qelfree(a);
  qelfree(c);
  ASSERT_EQ(hostheap::Get().freedByFirst.size(), 1u);
  ASSERT_EQ(hostheap::Get().freedBySecond.size(), 1u);
  EXPECT_EQ(hostheap::Get().freedByFirst[0], hostheap::Get().given[0]);
  EXPECT_EQ(hostheap::Get().freedBySecond[0], hostheap::Get().given[1]);
}

TEST_F(AllocZivomake, SizesThatWouldWrapNeverReachTheHost) {
  QelSetMemory(hostheap::Allocate, hostheap::FreeFirst);
  hostheap::Get().answer = hostheap::kRefuse;
  EXPECT_EQ(qelmalloc(0), nullptr);
  EXPECT_EQ(qelmalloc(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(qelmalloc(0xFFFFFFC0u), nullptr);
  EXPECT_EQ(qelmalloc(0xFFFFFFFEu), nullptr);
  EXPECT_TRUE(hostheap::Get().asked.empty());
  EXPECT_EQ(qelmalloc(0xFFFFFFBFu), nullptr);  // the largest the host is asked for
  ASSERT_EQ(hostheap::Get().asked.size(), 1u);
  EXPECT_EQ(hostheap::Get().asked[0], 0xFFFFFFFFu);
  qelfree(nullptr);
}

}  // namespace
