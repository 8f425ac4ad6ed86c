// ZivoMakeFlush from a second thread while the first writes frames: a flush never writes while a
// frame is written, gives up after 250 ms when a frame keeps the file busy, and every copy taken
// after a successful flush is the finished movie's beginning. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/encoder/writer/writer_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Snapshot {
  std::vector<uint8_t> bytes;
};

}  // namespace

TEST(WriterThreads, FlushHammeredFromASecondThread) {
  std::string dir = WorkFolder("hammer");
  std::string name = dir + "/h.ziv";
  MemoryTrack a, b;
  a.pcm = TonePcm(22050, 2, 2 * 22050, 330);
  b.pcm = TonePcm(11025, 1, 2 * 11025, 620);
  ZivoTrackDesc tracks[2] = {MemoryTrackDesc(&a, 1, 22050, 2, 4),
                             MemoryTrackDesc(&b, 2, 11025, 1, 104)};
  const uint32_t frames = 36;
  BgraClip clip = CartoonClip(48, 32, frames, 9);
  ZivoMakeSetMaxCPUs(2);
  ZivoMakeHandle* h = ZivoMake(name.c_str(), 4 * 48, 48, 32, frames, 6, 0, 25, 1, 2, tracks, 3,
                               nullptr);
  ASSERT_TRUE(h);
  std::atomic<bool> done{false};
  std::atomic<uint32_t> attempts{0};
  std::vector<Snapshot> snapshots;
  uint32_t succeeded = 0, failed = 0, seen = 0xFFFFFFFEu;
  std::thread flusher([&] {
    while (!done.load()) {
      bool flushed = ZivoMakeFlush(h) != 0;
      attempts++;
      if (flushed) {
        succeeded++;
        // One copy for each frame count seen (and any copy that does not read as a movie).
        std::vector<uint8_t> copy = ReadFileBytes(name + ".tmp");
        uint32_t count = copy.size() >= 12 ? MovieWord(copy.data() + 8) : 0xFFFFFFFFu;
        if (count != seen || count == 0xFFFFFFFFu) snapshots.push_back({copy});
        seen = count;
      } else {
        failed++;
      }
    }
  });
  // A frame of this clip takes well under a millisecond, less than a flush and its copy: left to
  // the scheduler, the whole movie can be written between two flushes. So each frame waits for a
  // flush that began after the last one was handed over (the first attempt counted may have begun
  // before it); the flusher still runs without pause, across whatever the writer does meanwhile.
  for (const auto& f : clip.frames) {
    uint32_t before = attempts.load();
    ZivoMakePutVideo(h, 2000, 6000, 0, f.data());
    Clock::time_point until = Clock::now() + std::chrono::seconds(10);
    while (attempts.load() < before + 2 && Clock::now() < until) std::this_thread::yield();
  }
  done = true;
  flusher.join();
  ASSERT_GT(ZivoMakeClose(h, 0), 0u);
  EXPECT_GT(succeeded, 0u);

  std::vector<uint8_t> final = ReadFileBytes(name);
  MovieInfo whole;
  ASSERT_TRUE(ReadMovieInfo(final, &whole));
  ASSERT_EQ(whole.header.frames, frames);
  uint32_t readable = 0;
  std::vector<uint32_t> counts;  // the frame counts the copies saw
  for (const Snapshot& s : snapshots) {
    MovieInfo part;
    MovieStatus status = ParseMovieImage(s.bytes.data(), s.bytes.size(), &part);
    if (status == MovieNoFrames) continue;  // a flush before the first frame was written
    ASSERT_EQ(status, MovieOk);
    readable++;
    counts.push_back(part.header.frames);
    ASSERT_LE(part.header.frames, frames);
    for (uint32_t k = 1; k <= part.header.frames; k++) {
      FrameExtent e = MovieFrameExtent(part, k), f = MovieFrameExtent(whole, k);
      ASSERT_EQ(e.offset, f.offset);
      ASSERT_EQ(e.size, f.size);
      ASSERT_TRUE(std::equal(s.bytes.begin() + e.offset, s.bytes.begin() + e.offset + e.size,
                             final.begin() + f.offset))
          << "frame " << k << " of a copy with " << part.header.frames;
    }
  }
  EXPECT_GT(readable, 0u);
  std::sort(counts.begin(), counts.end());
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
  EXPECT_GE(counts.size(), 3u) << "flushes came between frames all through the movie";
}

// A frame write held up in a read callback: the flush gives up after 250 ms and touches nothing;
// once the frame is written, the flush goes through.
TEST(WriterThreads, FlushGivesUpWhileAFrameIsWritten) {
  std::string dir = WorkFolder("giveup");
  std::string name = dir + "/g.ziv";
  MemoryTrack track;
  track.pcm = TonePcm(11025, 1, 11025, 440);
  track.sleepMs = 1200;
  track.sleepCalls = 1;
  ZivoTrackDesc d = MemoryTrackDesc(&track, 1, 11025, 1, 4);
  BgraClip clip = CartoonClip(32, 24, 3, 1);
  ZivoMakeHandle* h = ZivoMake(name.c_str(), 128, 32, 24, 3, 0, 0, 25, 1, 1, &d, 2, nullptr);
  ASSERT_TRUE(h);
  ZivoMakePutVideo(h, 2000, 6000, 0, clip.frames[0].data());
  uint32_t result = 2;
  double seconds = 0;
  std::thread flusher([&] {
    while (track.calls.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Clock::time_point start = Clock::now();
    result = ZivoMakeFlush(h);
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  });
  ZivoMakePutVideo(h, 2000, 6000, 0, clip.frames[1].data());  // writes the first frame
  flusher.join();
  EXPECT_EQ(result, 0u);
  EXPECT_GE(seconds, 0.24);
  EXPECT_LT(seconds, 1.1);
  EXPECT_EQ(ZivoMakeFlush(h), 1u);
  std::vector<uint8_t> copy = ReadFileBytes(name + ".tmp");
  MovieInfo info;
  ASSERT_TRUE(ReadMovieInfo(copy, &info));
  EXPECT_EQ(info.header.frames, 1u);
  ZivoMakePutVideo(h, 2000, 6000, 0, clip.frames[2].data());
  EXPECT_GT(ZivoMakeClose(h, 0), 0u);
}
