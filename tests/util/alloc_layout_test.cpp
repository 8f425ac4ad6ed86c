// The block layouts of the three allocator builds, for every start address modulo 32.
#include <gtest/gtest.h>
#include <stdint.h>

#include "util/alloc_layout.h"

namespace {

alignas(64) uint8_t g_arena[64 + 32 + 256];

void DummyRoutine(void*) {}

TEST(AllocLayout, ShortBlockForEveryResidue) {
  for (uint32_t r = 0; r < 32; r++) {
    uint8_t* raw = g_arena + 64 + r;
    uint8_t* p = PlaceShortBlock(raw);
    uint32_t o = (uint32_t)(p - raw);
    EXPECT_EQ((uintptr_t)p % 32, 0u) << r;
    EXPECT_EQ(o, r == 0 ? 32u : 32u - r) << r;  // strictly after the start: an aligned one gives 32
    EXPECT_EQ(p[-1], o) << r;
    EXPECT_EQ(ShortBlockStart(p), (void*)raw) << r;
  }
}

TEST(AllocLayout, LongBlockForEveryResidue) {
  for (uint32_t r = 0; r < 32; r++) {
    for (uint8_t source : {(uint8_t)kSourceOwn, (uint8_t)kSourceHost}) {
      uint8_t* raw = g_arena + 64 + r;
      uint8_t* p = PlaceLongBlock(raw, source);
      uint32_t o = (uint32_t)(p - raw);
      EXPECT_EQ((uintptr_t)p % 32, 0u) << r;
      EXPECT_EQ(o, 64u - r) << r;
      EXPECT_GE(o, 33u);
      EXPECT_EQ(p[-1], o) << r;
      EXPECT_EQ(LongBlockSource(p), source) << r;
      EXPECT_EQ(LongBlockStart(p), (void*)raw) << r;
      // The free routine's field lies inside the spare bytes and clear of the offset and source.
      uint8_t* field = LongBlockHookField(p);
      EXPECT_GE(field, raw) << r;
      EXPECT_LE(field + sizeof(void (*)(void*)), p - 2) << r;
      StoreHook(p, &DummyRoutine);
      EXPECT_EQ(LoadHook<void (*)(void*)>(p), &DummyRoutine) << r;
      EXPECT_EQ(p[-1], o);
      EXPECT_EQ(LongBlockSource(p), source);
    }
  }
  if (sizeof(void*) == 4) {
    EXPECT_EQ(LongBlockHookField(g_arena + 64), g_arena + 56);  // p - 8, as 32-bit hosts see it
  }
}

TEST(AllocLayout, SizesWhoseSpareBytesWouldWrapAreRefused) {
  struct Case {
    uint32_t size, spare;
    bool refused;
  };
  static const Case kCases[] = {
      {0, kSpareShort, true},           {1, kSpareShort, false},
      {0xFFFFFFDFu, kSpareShort, false}, {0xFFFFFFE0u, kSpareShort, true},
      {0xFFFFFFFEu, kSpareShort, true},  {0xFFFFFFFFu, kSpareShort, true},
      {0xFFFFFFBFu, kSpareLong, false},  {0xFFFFFFC0u, kSpareLong, true},
  };
  for (const Case& c : kCases) EXPECT_EQ(AllocSizeRefused(c.size, c.spare), c.refused) << c.size;
}

}  // namespace
