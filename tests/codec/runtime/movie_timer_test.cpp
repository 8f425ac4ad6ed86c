// QelTimerRead: the counter's milliseconds, kept within 200 ms of the multimedia clock, never
// going backwards; from several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "codec/runtime/movie_timer.h"

namespace {

std::atomic<uint64_t> g_counter{0};  // in microseconds
std::atomic<uint32_t> g_millis{0};
uint64_t Counter() { return g_counter.load(); }
uint64_t Frequency() { return 1000000; }
uint32_t Millis() { return g_millis.load(); }
void Sleep(uint32_t) {}
void Yield() {}
const RuntimeClock kClock = {Counter, Frequency, Millis, Sleep, Yield};

void Both(uint32_t counterMs, uint32_t millisMs) {
  g_counter += (uint64_t)counterMs * 1000;
  g_millis += millisMs;
}

}  // namespace

TEST(MovieTimer, FollowsTheCounterAndAbsorbsItsJumps) {
  g_counter = 5000000;
  g_millis = 70000;
  SetRuntimeClock(&kClock);
  EXPECT_EQ(QelTimerRead(), 0u) << "the first reading is the zero";
  Both(10, 10);
  EXPECT_EQ(QelTimerRead(), 10u);
  Both(150, 100);  // 50 ms of drift: the counter is believed
  EXPECT_EQ(QelTimerRead(), 160u);
  Both(1000, 10);  // the counter leapt: the result follows the multimedia clock
  EXPECT_EQ(QelTimerRead(), 170u);
  Both(20, 20);
  EXPECT_EQ(QelTimerRead(), 190u) << "the jump stays in the correction";
  Both(0, 500);  // the counter stalled
  EXPECT_EQ(QelTimerRead(), 690u);
  g_counter -= 300000;  // a counter that goes back: the result does not
  EXPECT_EQ(QelTimerRead(), 690u);
  SetRuntimeClock(nullptr);
}

TEST(MovieTimerThreads, NeverGoesBackwardsOnAnyThread) {
  SetRuntimeClock(nullptr);
  std::vector<std::thread> threads;
  std::atomic<int> backwards{0};
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([&] {
      uint32_t last = QelTimerRead();
      for (int i = 0; i < 20000; i++) {
        uint32_t now = QelTimerRead();
        if (now - last > 0x80000000u) backwards++;
        last = now;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(backwards.load(), 0);
}
