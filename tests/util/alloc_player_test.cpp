// The player's allocator: movable global memory (natively the heap), locked and kept locked,
// 64 spare bytes.
#include <gtest/gtest.h>
#include <string.h>

#include "include/qelutil.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

TEST(AllocPlayer, BlocksAreAlignedAndWholeSizeUsable) {
  for (uint32_t size : {1u, 31u, 32u, 33u, 100u, 4096u, 1u << 20}) {
    uint8_t* p = (uint8_t*)qelmalloc(size);
    ASSERT_NE(p, nullptr) << size;
    EXPECT_EQ((uintptr_t)p % 32, 0u) << size;
    EXPECT_GE(p[-1], 33u);
    EXPECT_LE(p[-1], 64u);
    EXPECT_EQ(p[-2], 0u);
    memset(p, 0x3C, size);
    qelfree(p);
  }
  EXPECT_EQ(qelmalloc(0), nullptr);
  EXPECT_EQ(qelmalloc(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(qelmalloc(0xFFFFFFC0u), nullptr);
  qelfree(nullptr);
}

#ifdef _WIN32
TEST(AllocPlayer, GlobalMemoryRoundTrip) {
  uint8_t* p = (uint8_t*)qelmalloc(1000);
  ASSERT_NE(p, nullptr);
  void* start = p - p[-1];
  HGLOBAL g = GlobalHandle(start);
  ASSERT_NE(g, nullptr);
  EXPECT_GE(GlobalSize(g), 1064u);
  EXPECT_EQ(GlobalFlags(g) & GMEM_LOCKCOUNT, 1u);  // locked once, and kept so
  EXPECT_EQ(GlobalLock(g), start);                // a movable block that does not move
  GlobalUnlock(g);
  qelfree(p);
}
#endif  // global memory is a Win32 service: the round trip is built where it runs

}  // namespace
