// The utility library's allocator: runtime heap, 32 spare bytes.
#include <gtest/gtest.h>
#include <string.h>

#include "include/qelutil.h"

namespace {

TEST(AllocQelutil, BlocksAreAlignedAndWholeSizeUsable) {
  for (uint32_t size : {1u, 2u, 31u, 32u, 33u, 63u, 64u, 100u, 4095u, 65536u, 1u << 20}) {
    uint8_t* p = (uint8_t*)qelmalloc(size);
    ASSERT_NE(p, nullptr) << size;
    EXPECT_EQ((uintptr_t)p % 32, 0u) << size;
    EXPECT_GE(p[-1], 1);
    EXPECT_LE(p[-1], 32);
    memset(p, 0xA5, size);  // the sanitizers see a block shorter than asked
    qelfree(p);
  }
}

TEST(AllocQelutil, ZeroAndAllOnesGiveNone) {
  EXPECT_EQ(qelmalloc(0), nullptr);
  EXPECT_EQ(qelmalloc(0xFFFFFFFFu), nullptr);
  qelfree(nullptr);  // ignored
}

// Natively only: on Windows the refusal shows the modal out-of-memory box, which nothing answers
// here; the harness's message-box test (harness.message_box) answers it and checks the refusal.
#ifndef _WIN32
TEST(AllocQelutil, SizesThatWouldWrapGiveNone) {
  for (uint32_t size : {0xFFFFFFE0u, 0xFFFFFFF0u, 0xFFFFFFFEu}) EXPECT_EQ(qelmalloc(size), nullptr) << size;
}
#endif

}  // namespace
