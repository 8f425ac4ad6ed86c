// The conversion entry over open movies: it converts the newest decoded frame exactly as the
// movie-independent conversion does (itself checked against the numpy model), maps and clips the
// rectangle, merges the movie's flags, skips late frames by the three-in-a-row rule with sound,
// and leaves the handle as the later calls (GetDirtyRects, DecodeFrame) expect.
#include <gtest/gtest.h>

#include <vector>

#include "codec/convert_to_buffer.h"
#include "codec/movie_timer.h"
#include "display/blit_driver.h"
#include "display/convert_frame.h"
#include "tests/codec/fake_sound.h"
#include "tests/codec/runtime_test_util.h"

namespace {

constexpr uint8_t kGuard = 0xA5;
constexpr uint32_t kW = 48, kH = 32;

RuntimeMovie Movie(bool sound) {
  RuntimeMovieSpec s;
  s.width = kW;
  s.height = kH;
  s.frames = 6;
  s.rateNumerator = 10;
  if (sound) {
    RuntimeTrack t;
    t.id = 5;
    t.pcm = SineTone(t.rate, 1, 440, 0.6);
    s.tracks.push_back(t);
  }
  return MakeRuntimeMovie(s);
}

// A destination of rows x pitch bytes with guard bytes on both sides.
struct Target {
  std::vector<uint8_t> bytes;
  uint32_t pitch, rows;
  Target(uint32_t p, uint32_t r) : bytes(p * r + 128, kGuard), pitch(p), rows(r) {}
  uint8_t* start() { return bytes.data() + 64; }
  bool guardsIntact() const {
    for (size_t i = 0; i < 64; i++)
      if (bytes[i] != kGuard || bytes[bytes.size() - 1 - i] != kGuard) return false;
    return true;
  }
  bool untouched() const {
    for (uint8_t b : bytes)
      if (b != kGuard) return false;
    return true;
  }
};

// What the movie-independent conversion makes of the movie's newest frame.
Target Expected(const MovieHandle* m, uint32_t pitch, uint32_t rows, int32_t signedPitch,
                uint32_t sx, uint32_t sy, uint32_t sw, uint32_t sh, uint32_t flags) {
  FrameSource f;
  f.displayWidth = m->displayWidth;
  f.displayHeight = m->displayHeight;
  f.codedWidth = m->codedWidth;
  f.codedHeight = m->codedHeight;
  f.planeStride = m->lumaWidth;
  f.planeHeight = m->lumaHeight;
  f.luma = m->set[m->newest].luma;
  f.alpha = nullptr;
  f.dirtyMap = nullptr;
  f.blocksAcross = m->blocksAcross;
  f.blockCount = m->blockCount;
  f.effectiveFlags = m->flags;
  Target t(pitch, rows);
  ConvertFrame(&f, t.start(), signedPitch, rows, 0, 0, sx, sy, sw, sh, flags | kCopyWholeFrame);
  return t;
}

struct ConvertEntry : ::testing::Test {
  void SetUp() override {
    ResetFakeSound();
    ASSERT_EQ(SelectSoundSystem(FakeSoundSystem, 0), 1);
    FakeSound().capacityBytes = 1u << 30;
    RuntimeUseSoundThread(false);
    UseFakeClock(10000);
  }
  void TearDown() override {
    RuntimeUseSoundThread(true);
    UsePlatformClock();
  }
};

}  // namespace

TEST_F(ConvertEntry, NothingWithoutAMovieOrADestination) {
  RuntimeMovie movie = Movie(false);
  OpenedMovie o;
  ASSERT_TRUE(OpenInMode(movie, Preloaded, 0, {}, &o));
  ASSERT_EQ(DecodeFrame(o.movie), 0);
  Target t(kW * 4, kH);
  EXPECT_EQ(ConvertToBuffer(nullptr, t.start(), kW * 4, kH, 0, 0, 0, 0, kW, kH, 3), 0);
  EXPECT_EQ(ConvertToBuffer(o.movie, nullptr, kW * 4, kH, 0, 0, 0, 0, kW, kH, 3), 0);
  EXPECT_TRUE(t.untouched());
}

// Each frame of the movie, whole or cut, top-down or bottom-up, in several layouts, equals the
// movie-independent conversion of the planes the decoder shows.
TEST_F(ConvertEntry, NewestFrameConvertedAsTheFrameConversionDoes) {
  RuntimeMovie movie = Movie(false);
  OpenedMovie o;
  ASSERT_TRUE(OpenInMode(movie, ByName, 0, {}, &o));
  MovieHandle* m = o.movie;
  struct Case {
    uint32_t type, bytes;
    int32_t sign;
    uint32_t sx, sy, sw, sh;
  };
  static const Case kCases[] = {
      {3, 4, 1, 0, 0, kW, kH},       {1, 3, 1, 0, 0, kW, kH},     {10, 2, 1, 0, 0, kW, kH},
      {13, 2, 1, 0, 0, kW, kH},      {3, 4, -1, 0, 0, kW, kH},    {4, 4, 1, 8, 4, 16, 12},
      {3, 4, 1, 40, 24, 100, 100},   // clipped to the picture
  };
  for (uint32_t frame = 1; frame <= 3; frame++) {
    ASSERT_EQ(DecodeFrame(m), 0);
    ASSERT_TRUE(LumaEquals(m, movie.y[frame - 1])) << frame;
    for (const Case& c : kCases) {
      const uint32_t pitch = kW * c.bytes;
      Target got(pitch, kH);
      // A bottom-up buffer is given by its start too: the entry finds its last row.
      EXPECT_EQ(ConvertToBuffer(m, got.start(), c.sign * (int32_t)pitch, kH, 0, 0, c.sx, c.sy, c.sw, c.sh,
                                c.type | kCopyWholeFrame),
                0);
      Target want = Expected(m, pitch, kH, c.sign * (int32_t)pitch, c.sx, c.sy, c.sw, c.sh, c.type);
      EXPECT_EQ(got.bytes, want.bytes) << "frame " << frame << " type " << c.type;
      EXPECT_TRUE(got.guardsIntact());
      EXPECT_FALSE(m->reader.decoderBusy.load());
      EXPECT_EQ(m->lastCopyFlags, (c.type | kCopyWholeFrame | (m->flags & 0x70030000u)));
    }
    AdvanceFrame(m);
  }
}

TEST_F(ConvertEntry, EmptyRectanglesAndTypeZeroConvertNothing) {
  RuntimeMovie movie = Movie(false);
  OpenedMovie o;
  ASSERT_TRUE(OpenInMode(movie, Preloaded, 0, {}, &o));
  MovieHandle* m = o.movie;
  ASSERT_EQ(DecodeFrame(m), 0);
  Target t(kW * 4, kH);
  m->lastCopyFlags = 0x1234;
  // Entirely right of or below the picture, or of no size: the handle is left alone.
  EXPECT_EQ(ConvertToBuffer(m, t.start(), kW * 4, kH, 0, 0, kW, 0, 8, 8, 3), 0);
  EXPECT_EQ(ConvertToBuffer(m, t.start(), kW * 4, kH, 0, 0, 0, kH, 8, 8, 3), 0);
  EXPECT_EQ(ConvertToBuffer(m, t.start(), kW * 4, kH, 0, 0, 0, 0, 0, kH, 3), 0);
  EXPECT_EQ(m->lastCopyFlags, 0x1234u);
  // Type 0 goes through every step but writes nothing.
  EXPECT_EQ(ConvertToBuffer(m, t.start(), kW * 4, kH, 0, 0, 0, 0, kW, kH, 0x20000), 0);
  EXPECT_EQ(m->lastCopyFlags, 0x20000u);
  EXPECT_TRUE(t.untouched());
  EXPECT_FALSE(m->reader.decoderBusy.load());
}

// Far behind with sound: three conversions in a row are skipped, the fourth is made, and the
// count starts again. With CopyNeverSkip each is made, and the late ones say so.
TEST_F(ConvertEntry, LateFramesWithSoundSkipThreeInARow) {
  struct Case {
    bool sound, paused;
    uint32_t extraFlags;
    int results[5];
    bool converted[5];
    uint32_t skipped;
  };
  static const Case kCases[] = {
      {true, false, 0, {1, 1, 1, 0, 1}, {false, false, false, true, false}, 4},
      {true, false, kCopyNeverSkip, {1, 1, 1, 0, 1}, {true, true, true, true, true}, 0},
      {false, false, 0, {0, 0, 0, 0, 0}, {true, true, true, true, true}, 0},
      {true, true, 0, {0, 0, 0, 0, 0}, {true, true, true, true, true}, 0},
  };
  for (const Case& c : kCases) {
    RuntimeMovie movie = Movie(c.sound);
    OpenedMovie o;
    ASSERT_TRUE(OpenInMode(movie, Preloaded, 0, c.sound ? std::vector<uint32_t>{5}
                                                        : std::vector<uint32_t>{}, &o));
    MovieHandle* m = o.movie;
    ASSERT_EQ(m->channelCount.load() > 0, c.sound);
    ASSERT_EQ(DecodeFrame(m), 0);
    if (c.paused) PauseMovie(m, 1);
    AdvanceFakeClock(5000);
    const uint32_t skippedBefore = m->skippedBlits;
    for (int i = 0; i < 5; i++) {
      Target t(kW * 4, kH);
      EXPECT_EQ(ConvertToBuffer(m, t.start(), kW * 4, kH, 0, 0, 0, 0, kW, kH, 3 | c.extraFlags),
                c.results[i])
          << "call " << i << " sound " << c.sound << " paused " << c.paused;
      EXPECT_EQ(!t.untouched(), c.converted[i]) << "call " << i;
      EXPECT_FALSE(m->reader.decoderBusy.load());
      if (c.sound && !c.paused && !c.extraFlags)
        EXPECT_EQ(m->keepDirtyMap, i != 3) << "call " << i;
    }
    EXPECT_EQ(m->skippedBlits - skippedBefore, c.skipped);
  }
}

// The movie's own never-skip flag counts like the caller's.
TEST_F(ConvertEntry, OpenFlagNeverSkipConvertsLateFrames) {
  RuntimeMovie movie = Movie(true);
  OpenedMovie o;
  ASSERT_TRUE(OpenInMode(movie, Preloaded, OpenNeverSkip, {5}, &o));
  MovieHandle* m = o.movie;
  ASSERT_EQ(DecodeFrame(m), 0);
  AdvanceFakeClock(5000);
  Target t(kW * 4, kH);
  EXPECT_EQ(ConvertToBuffer(m, t.start(), kW * 4, kH, 0, 0, 0, 0, kW, kH, 3), 1);
  EXPECT_FALSE(t.untouched());
  EXPECT_EQ(m->skippedBlits, 0u);
}

// A map with unchanged blocks takes the changed-block path: only the marked block is written,
// with the pixels of the whole conversion.
TEST_F(ConvertEntry, UnchangedBlocksAreLeftAlone) {
  RuntimeMovie movie = Movie(false);
  OpenedMovie o;
  ASSERT_TRUE(OpenInMode(movie, Preloaded, 0, {}, &o));
  MovieHandle* m = o.movie;
  ASSERT_EQ(DecodeFrame(m), 0);
  ASSERT_GE(m->blockCount, 2u);
  for (uint32_t i = 0; i < m->blockCount; i++) m->dirtyBytes[i] = 0;
  m->dirtyBytes[1] = 1;  // the second block of the first row
  const uint32_t pitch = kW * 4;
  Target got(pitch, kH);
  EXPECT_EQ(ConvertToBuffer(m, got.start(), pitch, kH, 0, 0, 0, 0, kW, kH, 3), 0);
  Target whole = Expected(m, pitch, kH, pitch, 0, 0, kW, kH, 3);
  for (uint32_t y = 0; y < kH; y++)
    for (uint32_t x = 0; x < kW; x++) {
      const size_t at = 64 + (size_t)y * pitch + x * 4;
      const bool inBlock = y < 16 && x >= 16 && x < 32;
      for (int b = 0; b < 4; b++)
        ASSERT_EQ(got.bytes[at + b], inBlock ? whole.bytes[at + b] : kGuard)
            << x << "," << y;
    }
  EXPECT_TRUE(got.guardsIntact());
}
