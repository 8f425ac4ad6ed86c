// The movie reader: read-ahead pieces, skips inside the ring, seeks that empty it, reads straight
// from the file, the end of a short file, the busy lock, a caller's handle at an offset, the
// simulated device; and a stress run with the background step on a thread of its own.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "codec/runtime/movie_reader.h"
#include "codec/runtime/movie_timer.h"
#include "platform/plat.h"
#include "tests/codec/runtime/fake_sound.h"
#include "tests/codec/runtime/runtime_test_util.h"

namespace {

std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed * 2654435761u + 7;
  for (auto& b : v) {
    x = x * 1103515245u + 12345u;
    b = (uint8_t)(x >> 16);
  }
  return v;
}

struct Reader {
  MovieReader r;
  std::vector<uint8_t> ring;
  std::vector<uint8_t> data;
  Reader(size_t bytes, uint32_t ringBytes, uint32_t total = 0, uint32_t speed = 0) {
    data = Pattern(bytes, (uint32_t)bytes);
    std::string name = WriteTempMovie(data, "reader.bin");
    EXPECT_TRUE(OpenMovieReader(&r, name.c_str(), PLAT_NO_FILE, false));
    ring.assign(ringBytes + 1, 0);
    MovieReaderSetRing(&r, ringBytes ? ring.data() : nullptr, ringBytes,
                       total ? total : (uint32_t)bytes, speed);
  }
  ~Reader() { MovieReaderClose(&r); }
  std::vector<uint8_t> Frame(int64_t offset, uint32_t n) {
    std::vector<uint8_t> out(n);
    out.resize(MovieReaderReadFrame(&r, 0, offset, out.data(), n));
    return out;
  }
  std::vector<uint8_t> Expect(size_t offset, size_t n) {
    return std::vector<uint8_t>(data.begin() + offset, data.begin() + offset + n);
  }
};

}  // namespace

TEST(MovieReader, PiecesStopShortOfTheLastPartialOne) {
  Reader t(100000, 160 * 1024);
  int pieces = 0;
  while (MovieReaderStep(&t.r) > 0) pieces++;
  EXPECT_EQ(pieces, 12);
  EXPECT_EQ(t.r.filled.load(), 12u * 8192);
  EXPECT_EQ(t.r.fillTarget.load(), 12u * 8192) << "the ring counts as full";
  EXPECT_EQ(t.r.filled.load() + t.r.freeBytes.load(), t.r.ringSize);
  EXPECT_EQ(t.Frame(0, 100000), t.Expect(0, 100000));
  EXPECT_EQ(t.r.bytesRead.load(), 100000u) << "the last 1696 bytes straight from the file";
  EXPECT_EQ(t.r.highestFill.load(), 12u * 8192);
}

TEST(MovieReader, SkipsInsideTheRingAndSeeksBehindIt) {
  Reader t(120000, 64 * 1024);
  while (MovieReaderStep(&t.r) > 0) {
  }
  ASSERT_EQ(t.r.filled.load(), 65536u);
  EXPECT_EQ(t.Frame(0, 1000), t.Expect(0, 1000));
  EXPECT_EQ(t.Frame(20000, 3000), t.Expect(20000, 3000));
  EXPECT_EQ(t.r.bytesRead.load(), 65536u) << "a skip inside the ring touches no file";
  EXPECT_EQ(t.r.filled.load(), 65536u - 23000);
  EXPECT_EQ(t.Frame(-1, 500), t.Expect(23000, 500));
  // Behind the logical position (a loop to frame 1): seek and empty the ring.
  EXPECT_EQ(t.Frame(100, 2000), t.Expect(100, 2000));
  EXPECT_EQ(t.r.filled.load(), 0u);
  EXPECT_EQ(t.r.filled.load() + t.r.freeBytes.load(), t.r.ringSize);
  // Beyond the file position: a seek too.
  while (MovieReaderStep(&t.r) > 0) {
  }
  EXPECT_EQ(t.Frame(110000, 5000), t.Expect(110000, 5000));
  EXPECT_EQ(t.r.filled.load(), 0u);
  // Fill target: what is left is less than the ring.
  EXPECT_EQ(t.r.fillTarget.load(), 0u) << "5000 bytes left, below a piece: counts as full";
}

TEST(MovieReader, WithoutARingEveryReadGoesToTheFile) {
  Reader t(30000, 0);
  EXPECT_EQ(MovieReaderStep(&t.r), 0);
  EXPECT_EQ(t.Frame(0, 30000), t.Expect(0, 30000));
  EXPECT_EQ(t.r.bytesRead.load(), 30000u);
  EXPECT_EQ(MovieReaderFillPercent(&t.r), 100u);
}

TEST(MovieReader, AShortReadEndsTheReaderForGood) {
  // The header promises more than the file holds.
  Reader t(20000, 64 * 1024, 40000);
  EXPECT_EQ(MovieReaderStep(&t.r), 8192);
  EXPECT_EQ(MovieReaderStep(&t.r), 8192);
  EXPECT_EQ(MovieReaderStep(&t.r), 20000 - 16384);
  EXPECT_TRUE(t.r.endReached.load());
  EXPECT_EQ(MovieReaderStep(&t.r), 0);
  EXPECT_EQ(t.Frame(0, 100).size(), 0u);
  EXPECT_EQ(t.Frame(-1, 100).size(), 0u);
}

TEST(MovieReader, ABusyLockMakesTheStepReportMinusOne) {
  Reader t(50000, 32 * 1024);
  static int idles;
  idles = 0;
  t.r.hooks.tryLock = [](void*) { return 0; };
  t.r.hooks.idle = [](void*) { idles++; };
  EXPECT_EQ(MovieReaderStep(&t.r), -1);
  EXPECT_EQ(idles, 1);
  EXPECT_EQ(t.r.filled.load(), 0u);
}

TEST(MovieReader, ACallersHandleAtAnOffsetStaysOpen) {
  std::vector<uint8_t> data = Pattern(250000, 3);
  std::string name = WriteTempMovie(data, "handle.bin");
  PlatFile f = PlatFileOpen(name.c_str(), PlatOpenRead);
  ASSERT_NE(f, PLAT_NO_FILE);
  uint64_t at;
  ASSERT_TRUE(PlatFileSeek(f, 200000, &at));
  MovieReader r;
  ASSERT_TRUE(OpenMovieReader(&r, nullptr, f, true));
  EXPECT_EQ(r.base, 200000u);
  std::vector<uint8_t> ring(16384);
  uint8_t head[44];
  ASSERT_EQ(MovieReaderReadHeader(&r, -1, head, 44), 44u);
  EXPECT_EQ(0, memcmp(head, data.data() + 200000, 44));
  MovieReaderSetRing(&r, ring.data(), 16384, 50000, 0);
  EXPECT_EQ(MovieReaderStep(&r), 8192);
  std::vector<uint8_t> out(1000);
  ASSERT_EQ(MovieReaderReadFrame(&r, 1, 10000, out.data(), 1000), 1000u);
  EXPECT_EQ(0, memcmp(out.data(), data.data() + 210000, 1000));
  MovieReaderClose(&r);
  uint32_t done;
  uint8_t byte;
  EXPECT_TRUE(PlatFileRead(f, &byte, 1, &done) && done == 1) << "the caller's handle is open";
  PlatFileClose(f);
  MovieReader missing;
  EXPECT_FALSE(OpenMovieReader(&missing, "/nonexistent/movie.ziv", PLAT_NO_FILE, false));
}

TEST(MovieReader, TheSimulatedDeviceOwesWhatTheDiskDidNotTake) {
  UseFakeClock(5000);
  MovieReader r;
  memset((void*)&r, 0, sizeof r);
  r.speed = 100000;
  // 8192 bytes at 100000 bytes a second take 81 ms; the disk took 10 of them.
  uint32_t t0 = RuntimeNow();
  AdvanceFakeClock(10);
  MovieReaderSimulateSpeed(&r, 8192, t0);
  EXPECT_EQ(RuntimeNow() - t0, 81u);
  EXPECT_EQ(r.debt, 0);
  // A read slower than the device leaves a negative debt that shortens the next wait.
  t0 = RuntimeNow();
  AdvanceFakeClock(100);
  MovieReaderSimulateSpeed(&r, 8192, t0);
  EXPECT_EQ(r.debt, -19);
  t0 = RuntimeNow();
  MovieReaderSimulateSpeed(&r, 8192, t0);
  EXPECT_EQ(RuntimeNow() - t0, 62u);
  UsePlatformClock();
}

// The background step on a thread of its own (as the reading thread runs it) against frame reads
// that go forward, skip and loop, over a slow simulated device: every byte delivered is the file's.
TEST(MovieReaderThreads, StepsAndFrameReadsAgreeOnEveryByte) {
  const uint32_t size = 600000;
  Reader t(size, 48 * 1024, 0, 20000000);
  std::recursive_mutex lock;
  t.r.hooks.context = &lock;
  t.r.hooks.lock = [](void* c) { ((std::recursive_mutex*)c)->lock(); };
  t.r.hooks.tryLock = [](void* c) { return ((std::recursive_mutex*)c)->try_lock() ? 1 : 0; };
  t.r.hooks.unlock = [](void* c) { ((std::recursive_mutex*)c)->unlock(); };
  t.r.hooks.idle = [](void*) { std::this_thread::yield(); };
  std::atomic<bool> stop{false};
  std::thread stepper([&] {
    while (!stop.load()) {
      if (MovieReaderStep(&t.r) <= 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  std::mt19937 rng(5);
  for (int loop = 0; loop < 3; loop++) {
    uint32_t pos = loop == 0 ? 0 : rng() % 1000;
    bool first = true;
    while (pos < size) {
      uint32_t n = 1 + rng() % 20000;
      if (n > size - pos) n = size - pos;
      if (rng() % 10 == 0) pos += rng() % 3000;  // a skip
      if (pos + n > size) break;
      std::vector<uint8_t> got = t.Frame(first || rng() % 2 ? (int64_t)pos : (int64_t)pos, n);
      first = false;
      ASSERT_EQ(got.size(), n);
      ASSERT_EQ(0, memcmp(got.data(), t.data.data() + pos, n)) << "at " << pos;
      pos += n;
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  }
  stop = true;
  stepper.join();
  EXPECT_EQ(t.r.filled.load() + t.r.freeBytes.load(), t.r.ringSize);
  EXPECT_GE(t.r.highestFill.load(), 8192u) << "the ring was used";
}
