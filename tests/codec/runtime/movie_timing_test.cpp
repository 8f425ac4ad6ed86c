// Timing with a scripted clock and the fake sound device: when frames are due by the frame clock
// and with sound, the skew that lets a late movie with sound catch up, pause, sound off and on,
// under-runs and their repair, the loop restart after a minute, and the statistics windows.
#include <gtest/gtest.h>

#include <algorithm>

#include "codec/runtime/movie_timer.h"
#include "tests/codec/runtime/fake_sound.h"
#include "tests/codec/runtime/runtime_test_util.h"

namespace {

RuntimeMovie Movie(uint32_t frames, uint32_t fps, bool sound, uint32_t rate = 22050) {
  RuntimeMovieSpec s;
  s.frames = frames;
  s.rateNumerator = fps;
  s.width = 32;
  s.height = 16;
  if (sound) {
    RuntimeTrack t;
    t.rate = rate;
    t.id = 5;
    t.pcm = SineTone(rate, 1, 500, (double)frames / fps);
    s.tracks.push_back(t);
  }
  return MakeRuntimeMovie(s);
}

struct Timing : ::testing::Test {
  void SetUp() override {
    ResetFakeSound();
    ASSERT_EQ(SelectSoundSystem(FakeSoundSystem, 0), 1);
    RuntimeUseSoundThread(false);
    UseFakeClock(10000);
  }
  void TearDown() override {
    RuntimeUseSoundThread(true);
    UsePlatformClock();
  }
  // Decodes the current frame, waits until the next is due (in 1 ms steps), advances; returns
  // the ms waited.
  uint32_t Step(MovieHandle* m) {
    EXPECT_EQ(DecodeFrame(m), 0);
    uint32_t waited = 0;
    while (FrameWait(m) && waited < 100000) {
      AdvanceFakeClock(1);
      waited++;
    }
    AdvanceFrame(m);
    return waited;
  }
};

}  // namespace

TEST_F(Timing, FrameClockWithoutSound) {
  RuntimeMovie movie = Movie(40, 10, false);
  OpenedMovie o;
  ASSERT_TRUE(OpenInMode(movie, Preloaded, 0, {}, &o));
  MovieHandle* m = o.movie;
  EXPECT_EQ(FrameWait(m), 0) << "the first wait after the open is due at once";
  EXPECT_EQ(m->twoFrameThreshold, 200u);
  ASSERT_EQ(DecodeFrame(m), 0);
  EXPECT_EQ(DecodeFrame(m), 0) << "already decoded: nothing to do";
  EXPECT_EQ(m->decodedCount, 1u);
  AdvanceFakeClock(99);
  EXPECT_EQ(FrameWait(m), 1);
  AdvanceFakeClock(1);
  EXPECT_EQ(FrameWait(m), 0);
  AdvanceFrame(m);
  // Steady play: 100 ms a frame.
  for (int i = 0; i < 5; i++) EXPECT_EQ(Step(m), 100u);
  // 500 ms late without sound: the clock starts again instead of racing to catch up.
  ASSERT_EQ(DecodeFrame(m), 0);
  AdvanceFakeClock(600);
  uint32_t now = FakeClockNow();
  EXPECT_EQ(FrameWait(m), 0);
  EXPECT_EQ(m->clockStart, RuntimeNow());
  EXPECT_EQ(m->skew, 0u);
  (void)now;
  AdvanceFrame(m);
  // The new clock counts the frame shown at the restart as due one period after it.
  EXPECT_EQ(Step(m), 200u) << "paced from the restart";
  EXPECT_EQ(Step(m), 100u);
  // Pause: nothing is due; resuming starts the clock again.
  ASSERT_EQ(DecodeFrame(m), 0);
  EXPECT_EQ(PauseMovie(m, 1), 1);
  AdvanceFakeClock(5000);
  EXPECT_EQ(FrameWait(m), 1);
  EXPECT_EQ(PauseMovie(m, 0), 0);
  EXPECT_EQ(m->clockStart, 0u);
  EXPECT_EQ(FrameWait(m), 1) << "the clock starts at the resume";
  AdvanceFakeClock(100);
  EXPECT_EQ(FrameWait(m), 0);
}

TEST_F(Timing, ALateMovieWithSoundCatchesUpOverASecond) {
  RuntimeMovie movie = Movie(60, 10, true);
  FakeSound().capacityBytes = 1u << 30;
  OpenedMovie o;
  ASSERT_TRUE(OpenInMode(movie, Preloaded, 0, {5}, &o));
  MovieHandle* m = o.movie;
  for (int i = 0; i < 3; i++) Step(m);
  ASSERT_EQ(DecodeFrame(m), 0);
  AdvanceFakeClock(600);  // 500 ms behind
  EXPECT_EQ(FrameWait(m), 0);
  EXPECT_EQ(m->skewStep, 50u);
  EXPECT_EQ(m->skew, 450u) << "500 forgiven, one step taken back by this due frame";
  AdvanceFrame(m);
  // The frame clock now runs ahead: each frame is due 50 ms early until the skew is spent.
  uint32_t waits[12];
  for (int i = 0; i < 12; i++) waits[i] = Step(m);
  for (int i = 0; i < 9; i++) EXPECT_EQ(waits[i], 50u) << i;
  EXPECT_EQ(m->skew, 0u);
  EXPECT_EQ(waits[10], 100u);
}

TEST_F(Timing, SoundOffWaitsAndSoundOnRestartsTheClock) {
  RuntimeMovie movie = Movie(30, 25, true);
  FakeSound().capacityBytes = 1u << 30;
  OpenedMovie o;
  ASSERT_TRUE(OpenInMode(movie, FromMemory, 0, {5}, &o));
  MovieHandle* m = o.movie;
  Step(m);
  ASSERT_EQ(DecodeFrame(m), 0);
  EXPECT_EQ(SetSoundOnOff(m, 0), 0);
  SoundChannel& c = m->channels[0];
  EXPECT_EQ(c.used, c.preRollBytes) << "the ring holds the pre-roll silence";
  AdvanceFakeClock(10000);
  EXPECT_EQ(FrameWait(m), 1) << "tracks open, sound off: wait";
  EXPECT_EQ(SetSoundOnOff(m, 1), 1);
  EXPECT_EQ(m->clockStart, 0u);
  EXPECT_EQ(FrameWait(m), 1);
  AdvanceFakeClock(40);
  EXPECT_EQ(FrameWait(m), 0);
  // InsertPreRollSilence reports the silence's length: 750 ms at the device's rate.
  c.used = 0;
  c.readPointer = c.writePointer = c.ringStart;
  // 33072 bytes (rounded down to 4) at 44100 bytes a second.
  EXPECT_EQ(InsertPreRollSilence(&c), 749u);
  EXPECT_EQ(InsertPreRollSilence(&c), 0u);
}

TEST_F(Timing, UnderRunsAreRepairedExceptOnFrameOneAndInTheLastQuarterSeconds) {
  RuntimeMovie movie = Movie(50, 10, true);
  OpenedMovie o;
  ASSERT_TRUE(OpenInMode(movie, Preloaded, 0, {5}, &o));
  MovieHandle* m = o.movie;
  SoundChannel& c = m->channels[0];
  EXPECT_EQ(c.preRollEndFrame, 50 - 7);
  // On frame 1: not counted.
  ASSERT_EQ(DecodeFrame(m), 0);
  c.underRun = true;
  AdvanceFrame(m);
  EXPECT_EQ(m->soundSkips, 0u);
  EXPECT_FALSE(c.underRun.load());
  // The device plays on with nothing coming: it runs dry in the middle of the movie.
  for (int i = 0; i < 10; i++) Step(m);
  ASSERT_EQ(DecodeFrame(m), 0);
  FeedSoundChannels(m);
  ASSERT_TRUE(FakeSoundDevices()[0].started);
  AdvanceFakeClock(5000);
  FeedSoundChannels(m);
  EXPECT_TRUE(c.underRun.load());
  uint32_t skips = m->soundSkips;
  const std::vector<uint8_t>& given = FakeSoundDevices()[0].given;
  size_t before = given.size();
  AdvanceFrame(m);
  EXPECT_EQ(m->soundSkips, skips + 1);
  EXPECT_EQ(m->clockStart, 0u);
  EXPECT_EQ(m->skew, 0u);
  EXPECT_TRUE(m->soundOn);
  // What the device gets next starts with the pre-roll silence.
  ASSERT_GE(given.size() - before + c.used, c.preRollBytes);
  size_t n = std::min<size_t>(given.size() - before, c.preRollBytes);
  EXPECT_EQ(std::vector<uint8_t>(given.begin() + before, given.begin() + before + n),
            std::vector<uint8_t>(n, 0));
  // In the last 0.75 s: not counted.
  while (m->currentFrame.load() < 45) Step(m);
  c.underRun = true;
  skips = m->soundSkips;
  ASSERT_EQ(DecodeFrame(m), 0);
  AdvanceFrame(m);
  EXPECT_EQ(m->soundSkips, skips);
}

TEST_F(Timing, ATrackThatCannotRestartFallsBackToTheFrameClock) {
  RuntimeMovie movie = Movie(50, 10, true);
  OpenedMovie o;
  ASSERT_TRUE(OpenInMode(movie, Preloaded, 0, {5}, &o));
  MovieHandle* m = o.movie;
  for (int i = 0; i < 5; i++) Step(m);
  FakeSound().failReopen = true;
  m->channels[0].underRun = true;
  ASSERT_EQ(DecodeFrame(m), 0);
  AdvanceFrame(m);
  EXPECT_EQ(m->channelCount.load(), 0u) << "the track is dropped";
  EXPECT_TRUE(FakeSoundDevices()[0].closed);
  EXPECT_EQ(Step(m), 100u) << "paced by the frame clock, not waiting for sound";
  EXPECT_EQ(Step(m), 100u);
}

TEST_F(Timing, AOneFrameMovieIsDecodedOnEveryLoop) {
  RuntimeMovie movie = Movie(1, 10, false);
  OpenedMovie o;
  ASSERT_TRUE(OpenInMode(movie, Preloaded, 0, {}, &o));
  for (int i = 0; i < 3; i++) Step(o.movie);
  EXPECT_EQ(o.movie->decodedCount, 3u);
  EXPECT_EQ(o.movie->currentFrame.load(), 1);
}

// After a loop more than a minute after the previous one, sound and clock start again. The sound
// then must start with frame 1's own sound, as it did at the open, not behind a pre-roll silence.
TEST_F(Timing, TheLoopRestartKeepsSoundWithThePicture) {
  RuntimeMovie movie = Movie(20, 10, true);
  FakeSound().capacityBytes = 1u << 30;
  OpenedMovie o;
  ASSERT_TRUE(OpenInMode(movie, Preloaded, 0, {5}, &o));
  MovieHandle* m = o.movie;
  for (int i = 0; i < 20; i++) Step(m);
  ASSERT_EQ(m->currentFrame.load(), 1);
  EXPECT_FALSE(m->wrapRestart) << "the first loop is within the minute";
  for (int i = 0; i < 19; i++) Step(m);
  AdvanceFakeClock(61000);
  Step(m);  // the last frame; the advance to frame 1 notes the restart
  ASSERT_TRUE(m->wrapRestart);
  FakeSoundDevice& d = FakeSoundDevices()[0];
  size_t before = d.given.size();
  ASSERT_EQ(DecodeFrame(m), 0);
  EXPECT_EQ(m->clockStart, RuntimeNow());
  for (int i = 0; i < 10; i++) Step(m);
  ASSERT_GT(d.given.size(), before + 8192);
  // The first bytes given after the restart are frame 1's sound, as at the open (past the first
  // block's cross-fade with what the decoder decoded last).
  EXPECT_EQ(0, memcmp(d.given.data() + before + 1024, d.given.data() + 1024, 7168))
      << "the restart put silence in front of frame 1's sound";
}

TEST_F(Timing, SoundIsFedThroughTheEightBitConversion) {
  uint8_t from[6] = {0x34, 0x12, 0x00, 0x80, 0xFF, 0x7F};  // 0x1234, -32768, 32767
  uint8_t to[3];
  SoundTo8Bit(from, to, 6);
  EXPECT_EQ(to[0], 0x92);
  EXPECT_EQ(to[1], 0x00);
  EXPECT_EQ(to[2], 0xFF);
  RuntimeMovieSpec s;
  s.frames = 20;
  RuntimeTrack t;
  t.sixteenBit = false;
  t.id = 2;
  t.pcm = SineTone(22050, 1, 600, 20 / 25.0);
  s.tracks.push_back(t);
  RuntimeMovie movie = MakeRuntimeMovie(s);
  FakeSound().capacityBytes = 1u << 30;
  OpenedMovie o;
  ASSERT_TRUE(OpenInMode(movie, Preloaded, 0, {2}, &o));
  EXPECT_TRUE(o.movie->channels[0].eightBit);
  PlayThrough(o.movie);
  const std::vector<uint8_t>& given = FakeSoundDevices()[0].given;
  const std::vector<int16_t>& want = movie.decoded[0];
  ASSERT_EQ(given.size(), want.size());
  for (size_t i = 0; i < want.size(); i++)
    ASSERT_EQ(given[i], (uint8_t)(((uint16_t)want[i] >> 8) ^ 0x80)) << i;
}

TEST_F(Timing, StatisticsWindows) {
  RuntimeMovie movie = Movie(40, 30, false);
  OpenedMovie o;
  ASSERT_TRUE(OpenInMode(movie, Preloaded, 0, {}, &o));
  MovieHandle* m = o.movie;
  RealtimeStats s;
  for (int i = 0; i < 31; i++) Step(m);
  GetRealtimeStats(0, m, &s);
  EXPECT_EQ(s.frames, 29u);
  EXPECT_EQ(s.rate, 30u);
  EXPECT_GE(s.time, 29u * 33);
  EXPECT_LE(s.time, 29u * 34);
  GetRealtimeStats(5, m, &s);
  EXPECT_EQ(s.frames, 5u);
  PlaybackSummary p;
  GetPlaybackSummary(m, &p);
  EXPECT_EQ(p.framesDecoded, 31u);
  EXPECT_EQ(p.frames, 40u);
  EXPECT_EQ(p.skippedFrames, 0u);
  EXPECT_EQ(p.inputMemory, 0u) << "preloaded";
  EXPECT_EQ(p.width, 32u);
  EXPECT_GT(p.averageDataRate, 0u);
  EXPECT_GT(p.peakDataRate, 0u);

  // One frame a second: the rings still hold two entries and the window is one frame.
  RuntimeMovie slow = Movie(5, 1, false);
  OpenedMovie so;
  ASSERT_TRUE(OpenInMode(slow, Preloaded, 0, {}, &so));
  EXPECT_EQ(so.movie->ringLength, 2u);
  for (int i = 0; i < 3; i++) Step(so.movie);
  GetRealtimeStats(0, so.movie, &s);
  EXPECT_EQ(s.frames, 1u);
  EXPECT_EQ(s.time, 1000u);
}
