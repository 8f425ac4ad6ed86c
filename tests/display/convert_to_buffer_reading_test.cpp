// The read step of ConvertToBuffer on movies read from files: one background step while the
// reader's ring is below three quarters full, counted as reading while the decoder is busy; and,
// when the reading thread holds the reading lock, one yield instead of a wait.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "codec/runtime/movie_timer.h"
#include "display/convert_to_buffer.h"
#include "tests/codec/runtime/fake_sound.h"
#include "tests/codec/runtime/runtime_test_util.h"

namespace {

const RuntimeMovie& Movie() {
  static const RuntimeMovie m = [] {
    RuntimeMovieSpec s;
    s.frames = 30;
    s.width = 96;
    s.height = 64;
    return MakeRuntimeMovie(s);
  }();
  return m;
}

int32_t ConvertWhole(MovieHandle* m, std::vector<uint8_t>* out) {
  out->assign(4 * m->displayWidth * m->displayHeight, 0);
  return ConvertToBuffer(m, out->data(), (int32_t)(4 * m->displayWidth), m->displayHeight, 0, 0,
                         0, 0, m->displayWidth, m->displayHeight, 3);
}

struct ConvertReading : ::testing::Test {
  void SetUp() override { UseFakeClock(5000); }
  void TearDown() override { UsePlatformClock(); }
};

}  // namespace

TEST_F(ConvertReading, OneStepCountedAsBusyReading) {
  ASSERT_GT(Movie().file.size(), 65536u + 8192u);
  NextOpenSettings* next = GetNextOpenSettings();
  next->readBufferSize = 65536;
  next->simulatedSpeed = 81920;   // 100 ms a piece on the scripted clock
  OpenedMovie o;
  o.movie = OpenMovie(WriteTempMovie(Movie().file, "reading.ziv").c_str(),
                      OpenNoReadingThread | OpenNoFill | OpenReadBufferSize | OpenSimulatedSpeed);
  ASSERT_TRUE(o.movie) << MovieErrorText();
  MovieHandle* m = o.movie;
  ASSERT_EQ(DecodeFrame(m), 0);
  const uint32_t filled = m->reader.filled.load(), busy = m->reader.busyTime.load(),
                 idle = m->reader.idleTime.load();
  ASSERT_LT(MovieReaderFillPercent(&m->reader), 75u);
  std::vector<uint8_t> out;
  EXPECT_EQ(ConvertWhole(m, &out), 0);
  EXPECT_EQ(m->reader.filled.load(), filled + 8192);
  EXPECT_GE(m->reader.busyTime.load() - busy, 99u) << "the step ran while the decoder was busy";
  EXPECT_EQ(m->reader.idleTime.load(), idle);
  EXPECT_FALSE(m->reader.decoderBusy.load());
  // Filled to three quarters, the conversion leaves the reader alone.
  while (MovieReaderFillPercent(&m->reader) < 75) ASSERT_GT(MovieReaderStep(&m->reader), 0);
  const uint32_t full = m->reader.filled.load();
  EXPECT_EQ(ConvertWhole(m, &out), 0);
  EXPECT_EQ(m->reader.filled.load(), full);
}

TEST_F(ConvertReading, YieldsInsteadOfWaitingForTheReadingThread) {
  NextOpenSettings* next = GetNextOpenSettings();
  next->readBufferSize = 65536;
  OpenedMovie o;
  o.movie = OpenMovie(WriteTempMovie(Movie().file, "threaded.ziv").c_str(),
                      OpenNoFill | OpenReadBufferSize);
  ASSERT_TRUE(o.movie) << MovieErrorText();
  MovieHandle* m = o.movie;
  ASSERT_TRUE(m->threadedReading);
  // Held from another thread (the mutex is re-entrant) before the reading thread's first pass,
  // a fifth of a second after the open: the ring stays empty.
  std::atomic<int> stage{0};
  std::thread holder([&] {
    ServiceNodeLock(&m->readingNode, RuntimeReadingThread());
    stage = 1;
    while (stage.load() != 2) std::this_thread::yield();
    ServiceNodeUnlock(&m->readingNode, RuntimeReadingThread());
  });
  while (stage.load() != 1) std::this_thread::yield();
  ASSERT_EQ(DecodeFrame(m), 0);
  ASSERT_LT(MovieReaderFillPercent(&m->reader), 75u);
  const uint32_t filled = m->reader.filled.load(), yields = FakeClockYields();
  std::vector<uint8_t> out;
  EXPECT_EQ(ConvertWhole(m, &out), 0);
  EXPECT_EQ(FakeClockYields() - yields, 1u);
  EXPECT_EQ(m->reader.filled.load(), filled);
  EXPECT_FALSE(m->reader.decoderBusy.load());
  stage = 2;
  holder.join();
}
