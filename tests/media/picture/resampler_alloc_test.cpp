// The resampler when memory runs out: every allocation in turn fails once; each time the create
// returns null and every block it had already taken has been given back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <set>

#include "include/qelutil.h"
#include "media/picture/resampler.h"

namespace {
int gFailAt = -1;  // the allocation number that fails; -1 none
int gCount = 0;
std::set<void*> gLive;
}  // namespace

extern "C" void* QELAPI qelmalloc(uint32_t size) {
  if (gCount++ == gFailAt) return nullptr;
  void* p = malloc(size);
  gLive.insert(p);
  return p;
}
extern "C" void QELAPI qelfree(void* p) {
  gLive.erase(p);
  free(p);
}

namespace {

TEST(ResamplerAlloc, EveryFailureFreesWhatWasTaken) {
  gFailAt = -1;
  gCount = 0;
  Resampler* r = ResamplerCreate(kKernelMitchell, 30, 20, 64, 48);
  ASSERT_NE(r, nullptr);
  int blocks = gCount;
  EXPECT_EQ(blocks, 3);  // header and column, the horizontal table, the vertical table
  ResamplerFree(r);
  EXPECT_TRUE(gLive.empty());
  for (int i = 0; i < blocks; i++) {
    gFailAt = i;
    gCount = 0;
    EXPECT_EQ(ResamplerCreate(kKernelMitchell, 30, 20, 64, 48), nullptr) << "failing block " << i;
    EXPECT_TRUE(gLive.empty()) << "failing block " << i;
  }
  gFailAt = -1;
}

}  // namespace
