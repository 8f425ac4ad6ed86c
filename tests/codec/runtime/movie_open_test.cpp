// Opening movies: every way of opening one gives the same frames and the same sound; the
// effective flags, sizes and settings; the error texts; many opens and closes with the threads.
#include <gtest/gtest.h>
#include <unistd.h>

#include "codec/runtime/movie_timer.h"
#include "tests/codec/runtime/fake_sound.h"
#include "tests/codec/runtime/runtime_test_util.h"

namespace {

// Checks the movie runtime from outside: a spec becomes a movie file in memory with reference
// planes and decoded sound, that movie is opened in some mode, and the handle, the error text and
// the fake sound device are compared with the references. Sound back end, clock, next-open
// settings and fake device list are process-wide, so the fixture sets up sound and clock before a
// test and the tests clear or index the device list themselves. A back end has to be selected
// before a movie with tracks is opened. The last test does without the fixture and so runs on the
// platform clock.
RuntimeMovieSpec ToneSpec(uint32_t frames = 30) {
  RuntimeMovieSpec s;
  s.frames = frames;
  s.rateNumerator = 25;
  RuntimeTrack t;
  t.id = 7;
  t.pcm = SineTone(t.rate, t.channels, 440, frames / 25.0);
  s.tracks.push_back(t);
  return s;
}

struct Runtime : ::testing::Test {
  void SetUp() override {
    ResetFakeSound();
    FakeSound().capacityBytes = 1u << 30;  // never full: all the sound goes in
    ASSERT_EQ(SelectSoundSystem(FakeSoundSystem, 0), 1);
    UseFakeClock(1000);  // frozen: the device never plays, so it never runs dry
  }
  // The clock is global; left frozen, it would stall later tests that need real time.
  void TearDown() override { UsePlatformClock(); }
};

}  // namespace

TEST_F(Runtime, EveryOpenModeGivesTheSameFramesAndSound) {
  RuntimeMovie movie = MakeRuntimeMovie(ToneSpec(100));
  // Without this guard an empty reference track would match a device that got nothing.
  ASSERT_FALSE(movie.decoded[0].empty());
  for (OpenMode mode : {ByName, Preloaded, ByHandle, FromMemory, SmallRingThreaded,
                        NoReadingThread, SlowDevice}) {
    SCOPED_TRACE(mode);
    // Emptied for each mode, so that device 0 below belongs to this open and the count of one is
    // meaningful.
    FakeSoundDevices().clear();
    OpenedMovie o;
    ASSERT_TRUE(OpenInMode(movie, mode, 0, {7}, &o)) << MovieErrorText();
    EXPECT_STREQ(MovieErrorText(), "");
    if (mode == Preloaded) {
      EXPECT_TRUE(o.movie->preloaded);
    } else if (mode == SmallRingThreaded || mode == NoReadingThread || mode == SlowDevice) {
      EXPECT_FALSE(o.movie->preloaded);
    }
    Played p = PlayThrough(o.movie);
    EXPECT_EQ(p.stoppedAt, 0);
    ASSERT_EQ(p.luma.size(), movie.y.size());
    for (size_t k = 0; k < p.luma.size(); k++) {
      const FixturePlane& e = movie.y[k];
      bool same = true;
      // Compared row by row: the played luma is packed at the plane's width, while the reference
      // rows are reached through At.
      for (uint32_t y = 0; y < e.height; y++)
        same = same && !memcmp(p.luma[k].data() + (size_t)y * e.width, e.At(0, y), e.width);
      EXPECT_TRUE(same) << "frame " << k + 1;
    }
    ASSERT_EQ(FakeSoundDevices().size(), 1u);
    const std::vector<uint8_t>& given = FakeSoundDevices()[0].given;
    // The decoder's samples are viewed as raw bytes, because the device records bytes.
    std::vector<uint8_t> want((const uint8_t*)movie.decoded[0].data(),
                              (const uint8_t*)(movie.decoded[0].data() + movie.decoded[0].size()));
    EXPECT_EQ(given.size(), want.size());
    EXPECT_TRUE(given == want) << "the device gets the track as the decoder alone decodes it";
  }
}

TEST_F(Runtime, FlagsSizesAndSettings) {
  struct Case {
    char revision;
    uint32_t fileFlags, callerFlags;
    uint32_t wantFlags;  // of the effective flags' interesting bits
    uint32_t displayWidth, displayHeight;
  };
  // The scale mode is a number held from bit 28 up, not a set of independent flags, so a caller's
  // mode replaces the file's instead of being combined with it.
  const uint32_t mode1 = 1u << 28, mode4 = 4u << 28, mode7 = 7u << 28;
  // From a 40 by 24 picture, mode 1 doubles the height to 48 and mode 4 doubles both sides to 80
  // by 48.
  const Case cases[] = {
      {'i', 0, 0, 0, 40, 24},
      {'h', 0, 0, OpenOldCoding, 40, 24},
      {'g', 0, 0, OpenOldCoding | OpenChromaSwap, 40, 24},
      {'f', 0, 0, OpenOldCoding | OpenChromaSwap, 40, 24},
      {'i', FileGrey, 0, OpenGrey, 40, 24},
      {'i', 0, OpenAlpha, 0, 40, 24},                 // no alpha in the file: not kept
      {'i', mode1, 0, mode1, 40, 48},                 // the file's default scale mode
      {'i', mode1, mode7, 0, 40, 24},                 // 7: none, whatever the file says
      {'i', mode1, mode4, mode4, 80, 48},
  };
  for (const Case& c : cases) {
    RuntimeMovieSpec s;
    s.revision = c.revision;
    s.width = 40;
    s.height = 24;
    s.frames = 3;
    s.fileFlags = c.fileFlags;
    s.keyframesOnly = c.revision != 'i';
    RuntimeMovie movie = MakeRuntimeMovie(s);
    OpenedMovie o;
    ASSERT_TRUE(OpenInMode(movie, ByName, c.callerFlags, {}, &o)) << MovieErrorText();
    // Masked, so that other bits in the effective flags don't disturb the comparison.
    const uint32_t bits = OpenOldCoding | OpenChromaSwap | OpenGrey | OpenAlpha | kOpenScaleMask;
    EXPECT_EQ(o.movie->flags & bits, c.wantFlags) << c.revision << " " << c.callerFlags;
    EXPECT_EQ(o.movie->displayWidth, c.displayWidth);
    EXPECT_EQ(o.movie->displayHeight, c.displayHeight);
    // The decoded planes are padded to multiples of 16 whatever the display size: 40 by 24 becomes
    // 48 by 32, which is 3 by 2 blocks, and chroma is half as wide.
    EXPECT_EQ(o.movie->lumaWidth, 48u);
    EXPECT_EQ(o.movie->lumaHeight, 32u);
    EXPECT_EQ(o.movie->chromaWidth, 24u);
    EXPECT_EQ(o.movie->blockCount, 6u);
    EXPECT_EQ(o.movie->set[0].luma == o.movie->set[1].luma, s.keyframesOnly)
        << "a movie of keyframes only has one frame buffer";
    Played p = PlayThrough(o.movie);
    EXPECT_EQ(p.luma.size(), 3u);
    EXPECT_TRUE(LumaEquals(o.movie, movie.y[2]));
  }
}

TEST_F(Runtime, NextOpenSettingsAreTakenOnceAndTheTrackRateFollowsTheOverride) {
  RuntimeMovieSpec s = ToneSpec(40);
  s.rateNumerator = 30;
  s.tracks[0].channels = 2;
  s.tracks[0].sixteenBit = false;
  // The tone is made again because ToneSpec cut it for mono at 25 frames a second; 40 frames at 30
  // last 1.33 s.
  s.tracks[0].pcm = SineTone(22050, 2, 440, 40 / 30.0);
  RuntimeMovie movie = MakeRuntimeMovie(s);
  NextOpenSettings* next = GetNextOpenSettings();
  // Half the file's 30 frames a second, so the 22050 Hz track has to play at 11025 Hz to stay with
  // the picture.
  next->rateNumerator = 15;
  next->rateDenominator = 1;
  OpenedMovie o;
  ASSERT_TRUE(OpenInMode(movie, ByName, OpenRateOverride, {7}, &o));
  EXPECT_EQ(o.movie->playNumerator, 15u);
  EXPECT_EQ(next->rateNumerator, 0xFFFFFFFFu) << "taken and reset";
  // The track list goes back to its default too, one entry with id 0, so a later open doesn't
  // inherit id 7.
  EXPECT_EQ(next->trackCount, 1u);
  EXPECT_EQ(next->trackIds[0], 0u);
  ASSERT_EQ(FakeSoundDevices().size(), 1u);
  EXPECT_EQ(FakeSoundDevices()[0].rate, 11025u);
  EXPECT_EQ(FakeSoundDevices()[0].bits, 8u);
  EXPECT_EQ(FakeSoundDevices()[0].channels, 2u);
  // Two periods at 15 frames a second: 2000 / 15 = 133 ms, rounded down.
  EXPECT_EQ(o.movie->twoFrameThreshold, 133u);
  SoundChannel& c = o.movie->channels[0];
  // 750 ms of two-byte stereo samples at the overridden rate, 33075 bytes cut to 33072. The ring
  // counts 16-bit samples even though this device takes 8 bits.
  EXPECT_EQ(c.preRollBytes, (11025u * 2 * 2 * 750 / 1000) & ~3u);
  // The 22 frames are 750 ms at the file's own 30 a second (22.5, rounded down); the override's 15
  // would give 11.
  EXPECT_EQ(c.preRollEndFrame, 40 - 22);

  // 0/0: as fast as possible, sound unscaled, a two-frame threshold of 2000 ms.
  next->rateNumerator = 0;
  next->rateDenominator = 0;
  OpenedMovie fast;
  ASSERT_TRUE(OpenInMode(movie, ByName, OpenRateOverride, {7}, &fast));
  EXPECT_EQ(fast.movie->twoFrameThreshold, 2000u);
  // The first movie is still open and its device still listed, so the newest one is at the back.
  EXPECT_EQ(FakeSoundDevices().back().rate, 22050u);
  EXPECT_EQ(FrameWait(fast.movie), 0);
  DecodeFrame(fast.movie);
  EXPECT_EQ(FrameWait(fast.movie), 0);

  // A track list naming no track's id (and one named twice) opens without sound.
  OpenedMovie silent;
  ASSERT_TRUE(OpenInMode(movie, ByName, 0, {99, 98}, &silent));
  EXPECT_EQ(silent.movie->channelCount.load(), 0u);
  OpenedMovie twice;
  ASSERT_TRUE(OpenInMode(movie, ByName, 0, {7, 7}, &twice));
  EXPECT_EQ(twice.movie->channelCount.load(), 1u);
  // Without the track-list flag the list is id 0.
  OpenedMovie none;
  ASSERT_TRUE(OpenInMode(movie, ByName, 0, {}, &none));
  EXPECT_EQ(none.movie->channelCount.load(), 0u);
}

TEST_F(Runtime, ErrorTexts) {
  RuntimeMovie movie = MakeRuntimeMovie(ToneSpec(4));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* text;
  };
  std::vector<uint8_t> magic = movie.file, frames = movie.file, rate = movie.file, cut = movie.file;
  magic[3] = 'e';
  memset(frames.data() + 8, 0, 4);
  memset(rate.data() + 32, 0, 4);  // denominator 0
  // The header stays whole, yet the open itself must notice that the file is shorter than it
  // should be.
  cut.resize(cut.size() - 100);
  const Case cases[] = {
      {"magic", magic, "Not a Zivo file."},
      {"frames", frames, "The file doesn't contain any compressed frames yet."},
      {"rate", rate, "Not a Zivo file."},
      {"cut", cut, "Not a Zivo file."},
      {"header", std::vector<uint8_t>(movie.file.begin(), movie.file.begin() + 30), "Not a Zivo file."},
      {"empty", {}, "Not a Zivo file."},
  };
  for (const Case& c : cases) {
    std::string name = WriteTempMovie(c.bytes, "bad.ziv");
    EXPECT_EQ(OpenMovie(name.c_str(), 0), nullptr) << c.name;
    EXPECT_STREQ(MovieErrorText(), c.text) << c.name;
  }
  EXPECT_EQ(OpenMovie("/nonexistent/x.ziv", 0), nullptr);
  EXPECT_STREQ(MovieErrorText(), "Error opening file.");
  // An invalid handle is reported as a failed open, not as a file with bad contents.
  EXPECT_EQ(OpenMovie((const void*)(intptr_t)PLAT_NO_FILE, OpenFileHandle), nullptr);
  EXPECT_STREQ(MovieErrorText(), "Error opening file.");
}

TEST_F(Runtime, ATruncatedFileStopsTheMovieForGood) {
  RuntimeMovie movie = MakeRuntimeMovie(ToneSpec(20));
  // The file ends inside frame 12, its header and index intact: only the reads find out.
  OpenedMovie o;
  // Opened before the cut, since a file already short is refused at the open. No reading thread
  // and no initial fill, so the later frames aren't in memory yet.
  ASSERT_TRUE(OpenInMode(movie, NoReadingThread, OpenNoFill, {}, &o));
  std::string full = WriteTempMovie(movie.file, "movie.ziv");  // the same bytes, the same file
  FILE* f = fopen(full.c_str(), "r+b");
  ASSERT_TRUE(f);
  uint32_t entry;
  // Entry 11, counted from zero, is frame 12; the index starts 12 bytes after the 44-byte header.
  memcpy(&entry, movie.file.data() + 44 + 12 + 4 * 11, 4);
  // The entry's lowest bit is not part of the offset and is masked off; ten bytes of the frame
  // remain.
  ASSERT_EQ(0, ftruncate(fileno(f), (entry & ~1u) + 10));
  fclose(f);
  Played p = PlayThrough(o.movie);
  EXPECT_GT(p.stoppedAt, 1);
  EXPECT_LE(p.stoppedAt, 13);
  // The failure sticks, and FrameWait reports no wait, so a play loop reaches the failing decode
  // instead of waiting forever.
  EXPECT_EQ(DecodeFrame(o.movie), 1);
  EXPECT_EQ(FrameWait(o.movie), 0);
}

TEST_F(Runtime, SelectingAnotherBackEndAfterAChannelOpenedIsRefused) {
  // Static, so the lambda needs no capture and converts to a plain function pointer; it is reset
  // by hand in case the test runs again in the same process.
  static int selected;
  selected = 0;
  auto other = [](uint32_t) -> SoundChannelOpen {
    selected++;
    return FakeSoundSystem(0);
  };
  EXPECT_EQ(SelectSoundSystem(nullptr, 0), 0);
  RuntimeMovie movie = MakeRuntimeMovie(ToneSpec(4));
  OpenedMovie o;
  ASSERT_TRUE(OpenInMode(movie, ByName, 0, {7}, &o));
  EXPECT_EQ(SelectSoundSystem(other, 0), 0);
  // The refusal comes before the new back end is called at all.
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(SelectSoundSystem(FakeSoundSystem, 0), 1) << "the same one again is fine";
}

// Opens and closes with both service threads, under the sanitizers.
TEST(RuntimeThreads, AThousandOpensAndCloses) {
  ResetFakeSound();
  ASSERT_EQ(SelectSoundSystem(FakeSoundSystem, 0), 1);
  RuntimeMovie movie = MakeRuntimeMovie(ToneSpec(6));
  for (int i = 0; i < 1000; i++) {
    // Declared inside the loop so that both go at the end of each pass, b before a.
    OpenedMovie a, b;
    ASSERT_TRUE(OpenInMode(movie, i % 3 ? SmallRingThreaded : ByName, 0, {7}, &a)) << MovieErrorText();
    // Every fourth pass has two movies open at once, so one closes while the other is still in
    // use.
    if (i % 4 == 0) {
      ASSERT_TRUE(OpenInMode(movie, SmallRingThreaded, 0, {7}, &b));
      DecodeFrame(b.movie);
      AdvanceFrame(b.movie);
    }
    DecodeFrame(a.movie);
    FrameWait(a.movie);
    AdvanceFrame(a.movie);
  }
  // With no movie left open, both service threads must be gone.
  EXPECT_EQ(RuntimeReadingThread(), nullptr);
  EXPECT_EQ(RuntimeSoundThread(), nullptr);
}
