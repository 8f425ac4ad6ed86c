// Memory running out at each allocation of an open in turn: the open either succeeds (a sound
// track or a service thread can be done without) or fails with "Out of memory.", and nothing is
// left allocated either way. This program brings its own qelmalloc, which counts and fails.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>

#include "include/qelutil.h"
#include "tests/codec/runtime/fake_sound.h"
#include "tests/codec/runtime/runtime_test_util.h"

namespace {
std::atomic<int> g_calls{0}, g_failAt{-1}, g_live{0};
}

extern "C" void* QELAPI qelmalloc(uint32_t size) {
  if (size == 0 || size == 0xFFFFFFFFu) return nullptr;
  if (g_calls.fetch_add(1) == g_failAt.load()) return nullptr;
  void* p = aligned_alloc(32, ((size_t)size + 31) & ~(size_t)31);
  if (p) g_live++;
  return p;
}

extern "C" void QELAPI qelfree(void* block) {
  if (!block) return;
  g_live--;
  free(block);
}

TEST(RuntimeAllocation, EveryFailureIsCleanAndLeavesNothing) {
  ResetFakeSound();
  ASSERT_EQ(SelectSoundSystem(FakeSoundSystem, 0), 1);
  RuntimeMovieSpec s;
  s.frames = 8;
  RuntimeTrack t;
  t.id = 3;
  t.pcm = SineTone(22050, 1, 300, 8 / 25.0);
  s.tracks.push_back(t);
  RuntimeMovie movie = MakeRuntimeMovie(s);
  for (OpenMode mode : {ByName, Preloaded, FromMemory, SmallRingThreaded}) {
    g_failAt = -1;
    g_calls = 0;
    {
      OpenedMovie o;
      ASSERT_TRUE(OpenInMode(movie, mode, 0, {3}, &o));
    }
    int total = g_calls.load();
    ASSERT_GE(total, 5) << "handle, frames, reading, sound ring, decoder at least";
    int failures = 0;
    for (int n = 0; n < total; n++) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " allocation " << n);
      int live = g_live.load();
      g_calls = 0;
      g_failAt = n;
      {
        OpenedMovie o;
        if (OpenInMode(movie, mode, 0, {3}, &o)) {
          EXPECT_STREQ(MovieErrorText(), "");
          Played p = PlayThrough(o.movie);
          EXPECT_EQ(p.luma.size(), 8u);
        } else {
          failures++;
          EXPECT_STREQ(MovieErrorText(), "Out of memory.");
        }
      }
      g_failAt = -1;
      EXPECT_EQ(g_live.load(), live) << "leaked";
      EXPECT_EQ(BatchAllocPending(), 0u);
      GetNextOpenSettings()->trackCount = 1;
      GetNextOpenSettings()->trackIds[0] = 0;
    }
    EXPECT_GE(failures, 2) << "the handle block and the frame buffers at least";
  }
}
