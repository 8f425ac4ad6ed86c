// ConvertToBuffer on decoded movies: converted pixels against the numpy model (whole area, after
// a frame that changed some blocks, blocks gathered over a skipped frame, bottom-up buffers, a
// sub-rectangle, scale modes, alpha), the late-frame sequence with the fake sound device and a
// scripted clock, and what the call leaves in the movie on every way out.
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "codec/runtime/movie_timer.h"
#include "display/blit_driver.h"
#include "display/convert_to_buffer.h"
#include "display/yuv_tables.h"
#include "tests/codec/runtime/fake_sound.h"
#include "tests/codec/runtime/runtime_fixture.h"
#include "tests/display/movie_frames.h"

namespace {

const AreaMovie& Plain() {
  static const AreaMovie m = MakeAreaMovie(AreaMovieSpec());
  return m;
}
const AreaMovie& WithAlpha() {
  static const AreaMovie m = [] {
    AreaMovieSpec s;
    s.alpha = true;
    s.seed = 9;
    return MakeAreaMovie(s);
  }();
  return m;
}

struct Opened {
  MovieHandle* m = nullptr;
  Opened(const AreaMovie& movie, uint32_t flags) : m(OpenAreaMovie(movie, flags)) {}
  ~Opened() { CloseMovie(m); }
};

uint32_t Scaled(uint32_t size, bool doubled) { return doubled ? 2 * size : size; }

// The coded rectangle a display rectangle maps onto, worked out here from the picture sizes.
void MapRect(const VideoGeometry& g, uint32_t scale, uint32_t sx, uint32_t sy, uint32_t sw,
             uint32_t sh, CaseGeometry* c) {
  const uint32_t dw = Scaled(g.codedWidth, scale == 3 || scale == 4 || scale == 5);
  const uint32_t dh = Scaled(g.codedHeight, scale == 1 || scale == 2 || scale == 4 || scale == 5);
  c->x = sx * g.codedWidth / dw;
  c->w = sw * g.codedWidth / dw;
  c->y = sy * g.codedHeight / dh;
  c->h = sh * g.codedHeight / dh;
  if (c->x + c->w > g.codedWidth) c->w = g.codedWidth - c->x;
  if (c->y + c->h > g.codedHeight) c->h = g.codedHeight - c->y;
}

struct PixelCase {
  const char* what;
  bool alphaMovie;
  uint32_t openFlags;
  uint32_t copyFlags;            // SurfaceType and options
  uint32_t sx, sy, sw, sh;       // 0 width: the whole display
  uint32_t dx, dy;
  bool bottomUp;
};

const PixelCase kPixelCases[] = {
    {"Bgrx32 whole frame", false, 0, 3, 0, 0, 0, 0, 0, 0, false},
    {"Bgr24 bottom-up at row 3", false, 0, 1, 0, 0, 0, 0, 2, 3, true},
    {"Rgb565 sub-rectangle", false, 0, 10, 10, 6, 30, 20, 5, 2, false},
    {"Rgbx32 grey, integer arithmetic", false, 0, 4 | kCopyGrey | kCopyNoMmx, 0, 0, 0, 0, 0, 0, false},
    {"Rgb24 chroma exchanged", false, 0, 2 | kCopyChromaSwap, 0, 0, 0, 0, 1, 0, false},
    {"YUY2 at destination x 3", false, 0, 13, 0, 0, 0, 0, 3, 1, false},
    {"UYVY bottom-up", false, 0, 14, 0, 0, 0, 0, 0, 0, true},
    {"YV12", false, 0, 15, 0, 0, 0, 0, 0, 0, false},
    {"Argb4444", false, 0, 7, 0, 0, 0, 0, 0, 0, false},
    {"Bgra32 without an alpha plane", false, 0, 5, 0, 0, 0, 0, 0, 0, false},
    {"Bgra32 with alpha", true, OpenAlpha, 5, 0, 0, 0, 0, 0, 0, false},
    {"Argb1555 with alpha, bottom-up", true, OpenAlpha, 8, 0, 0, 0, 0, 0, 1, true},
    {"Rgba32 of an alpha movie opened without alpha", true, 0, 6, 0, 0, 0, 0, 0, 0, false},
    {"scale 1: rows repeated", false, 1u << 28, 3, 0, 0, 0, 0, 0, 0, false},
    {"scale 2: every other row", false, 2u << 28, 11, 0, 0, 0, 0, 0, 0, false},
    {"scale 3: width doubled, display x 20", false, 3u << 28, 3, 20, 0, 100, 40, 0, 0, false},
    {"scale 4: both doubled, bottom-up", false, 4u << 28, 12, 0, 0, 0, 0, 0, 0, true},
    {"scale 5", false, 5u << 28, 9, 0, 0, 0, 0, 0, 0, false},
    {"scale 6: every other row at 1x", false, 6u << 28, 1, 0, 0, 0, 0, 0, 0, false},
    {"scale 4 on YV12", false, 4u << 28, 15, 0, 0, 0, 0, 0, 0, false},
};

CaseGeometry GeometryOf(const PixelCase& p, const AreaMovie& movie) {
  CaseGeometry g = {};
  const uint32_t scale = (p.openFlags >> 28) & 7;
  g.type = p.copyFlags & 15;
  g.flags = p.copyFlags | (scale << 28);
  g.dx = p.dx;
  g.dy = p.dy;
  g.bottomUp = p.bottomUp;
  uint32_t sw = p.sw, sh = p.sh;
  if (sw == 0) {
    sw = Scaled(movie.g.codedWidth, scale == 3 || scale == 4 || scale == 5);
    sh = Scaled(movie.g.codedHeight, scale == 1 || scale == 2 || scale == 4 || scale == 5);
  }
  MapRect(movie.g, scale, p.sx, p.sy, sw, sh, &g);
  return g;
}

struct Converted {
  std::vector<uint8_t> bytes;
  int32_t result;
};

// Converts with the display rectangle of the case into a fresh guarded buffer.
Converted Convert(MovieHandle* m, const ConversionCase& c, const PixelCase& p) {
  CaseBuffer b(c);
  uint32_t sw = p.sw ? p.sw : m->displayWidth, sh = p.sw ? p.sh : m->displayHeight;
  int32_t r = ConvertToBuffer(m, b.Destination(), c.pitch, c.dstHeight, p.dx, p.dy, p.sx, p.sy,
                              sw, sh, p.copyFlags);
  return {b.Bytes(), r};
}

void ExpectSame(const std::vector<uint8_t>& got, const std::vector<uint8_t>& model,
                const char* what) {
  long at = FirstDifference(got, model);
  EXPECT_EQ(at, -1) << what << ": first difference at byte " << at << ", got "
                    << (at >= 0 && at < (long)got.size() ? (int)got[at] : -1) << ", model "
                    << (at >= 0 && at < (long)model.size() ? (int)model[at] : -1);
}

}  // namespace

// Every case converts frame 1 (a keyframe: every block changed, so the whole-area path).
TEST(ConvertToBufferModel, DecodedFrameInEveryLayoutAndScaleMode) {
  std::vector<ConversionCase> cases;
  for (const PixelCase& p : kPixelCases) {
    const AreaMovie& movie = p.alphaMovie ? WithAlpha() : Plain();
    cases.push_back(AreaMovieCase(movie, 1, (p.openFlags & OpenAlpha) != 0, GeometryOf(p, movie)));
  }
  std::vector<std::vector<uint8_t>> model = ReferenceBuffers(cases, "movie-frames");
  if (ReferenceWriteStage()) GTEST_SKIP() << "cases written for the model";
  ASSERT_EQ(model.size(), cases.size()) << "the numpy model did not run";
  for (size_t i = 0; i < cases.size(); i++) {
    const PixelCase& p = kPixelCases[i];
    Opened o(p.alphaMovie ? WithAlpha() : Plain(), p.openFlags);
    ASSERT_TRUE(o.m) << MovieErrorText();
    ASSERT_EQ(DecodeFrame(o.m), 0);
    Converted c = Convert(o.m, cases[i], p);
    EXPECT_EQ(c.result, 0) << p.what;
    ExpectSame(c.bytes, model[i], p.what);
    EXPECT_EQ(o.m->lastCopyFlags, cases[i].flags) << p.what;
  }
}

// Frame 2 changes some areas only: converted by its changed blocks onto frame 1 the buffer must
// show frame 2 whole; into a fresh buffer only the changed blocks (and the partial edge blocks)
// are written.  Then the blocks of a skipped frame add up with the next frame's.
TEST(ConvertToBufferModel, ChangedBlocksAndBlocksGatheredOverASkippedFrame) {
  const AreaMovie& movie = Plain();
  const PixelCase whole = {"Bgrx32", false, 0, 3, 0, 0, 0, 0, 2, 1, false};
  const PixelCase upside = {"Rgb565 bottom-up", false, 0, 10, 0, 0, 0, 0, 0, 2, true};
  Opened o(movie, 0);
  ASSERT_TRUE(o.m);
  MovieHandle* m = o.m;
  const uint32_t blocks = m->blockCount;
  std::vector<uint8_t> map2;
  for (uint32_t k = 1; k <= 2; k++) {
    if (k > 1) AdvanceFrame(m);
    ASSERT_EQ(DecodeFrame(m), 0);
  }
  map2.assign(m->dirtyBytes, m->dirtyBytes + blocks);
  ASSERT_NE(memchr(map2.data(), 0, blocks), nullptr) << "frame 2 must leave blocks unchanged";

  std::vector<ConversionCase> cases;
  std::vector<const PixelCase*> kinds;
  for (const PixelCase* p : {&whole, &upside}) {
    CaseGeometry g = GeometryOf(*p, movie);
    cases.push_back(AreaMovieCase(movie, 1, false, g));   // frame 1 whole
    cases.push_back(AreaMovieCase(movie, 2, false, g));   // frame 2 whole
    g.blocks = true;
    g.map = map2.data();
    g.mapBytes = blocks;
    cases.push_back(AreaMovieCase(movie, 2, false, g));   // frame 2's blocks only
    g.blocks = false;
    cases.push_back(AreaMovieCase(movie, 3, false, g));   // frame 3 whole
    kinds.push_back(p);
  }
  std::vector<std::vector<uint8_t>> model = ReferenceBuffers(cases, "movie-blocks");
  if (ReferenceWriteStage()) GTEST_SKIP() << "cases written for the model";
  ASSERT_EQ(model.size(), cases.size()) << "the numpy model did not run";

  for (size_t i = 0; i < kinds.size(); i++) {
    const PixelCase& p = *kinds[i];
    const ConversionCase* c = &cases[4 * i];
    Opened fresh(movie, 0);
    MovieHandle* f = fresh.m;
    ASSERT_EQ(DecodeFrame(f), 0);
    CaseBuffer shown(c[0]);
    ASSERT_EQ(ConvertToBuffer(f, shown.Destination(), c[0].pitch, c[0].dstHeight, p.dx, p.dy, 0, 0,
                              f->displayWidth, f->displayHeight, p.copyFlags), 0);
    ExpectSame(shown.Bytes(), model[4 * i], p.what);
    AdvanceFrame(f);
    ASSERT_EQ(DecodeFrame(f), 0);
    CaseBuffer blocksOnly(c[2]);
    ConvertToBuffer(f, blocksOnly.Destination(), c[2].pitch, c[2].dstHeight, p.dx, p.dy, 0, 0,
                    f->displayWidth, f->displayHeight, p.copyFlags);
    ExpectSame(blocksOnly.Bytes(), model[4 * i + 2], "frame 2's changed blocks into a fresh buffer");
    EXPECT_NE(FirstDifference(blocksOnly.Bytes(), model[4 * i + 1]), -1)
        << "the changed-block path must leave unchanged blocks alone";
    ConvertToBuffer(f, shown.Destination(), c[1].pitch, c[1].dstHeight, p.dx, p.dy, 0, 0,
                    f->displayWidth, f->displayHeight, p.copyFlags);
    ExpectSame(shown.Bytes(), model[4 * i + 1], "frame 2's changed blocks onto frame 1");

    // A skipped conversion leaves the flag; frame 3's decode keeps frame 2's blocks in the map,
    // so converting frame 3 onto frame 1 shows frame 3 whole.
    Opened again(movie, 0);
    MovieHandle* s = again.m;
    ASSERT_EQ(DecodeFrame(s), 0);
    CaseBuffer late(c[0]);
    ConvertToBuffer(s, late.Destination(), c[0].pitch, c[0].dstHeight, p.dx, p.dy, 0, 0,
                    s->displayWidth, s->displayHeight, p.copyFlags);
    AdvanceFrame(s);
    ASSERT_EQ(DecodeFrame(s), 0);
    s->late.keepDirtyMap = true;   // as a conversion skipped because playback was behind leaves it
    AdvanceFrame(s);
    ASSERT_EQ(DecodeFrame(s), 0);
    ASSERT_NE(memchr(s->dirtyBytes, 0, blocks), nullptr);
    EXPECT_EQ(GetDirtyRects(s, 0), 0) << "nothing is shown while the blocks add up";
    EXPECT_EQ(ConvertToBuffer(s, late.Destination(), c[3].pitch, c[3].dstHeight, p.dx, p.dy, 0, 0,
                              s->displayWidth, s->displayHeight, p.copyFlags), 0);
    ExpectSame(late.Bytes(), model[4 * i + 3], "frames 2 and 3's blocks onto frame 1");
    EXPECT_FALSE(s->late.keepDirtyMap) << "a movie without sound is never behind";
    EXPECT_GT(GetDirtyRects(s, 0), 0) << "the gathered blocks are shown with this frame";
  }
}

// A frame whose sound packet is damaged decodes no planes: it shows as its predecessor, and the
// next frame predicts from that predecessor, exactly as if the frame had changed no block. Through
// the changed-block path (buffer kept across frames) and the whole-frame path.
TEST(ConvertToBufferMovie, ADamagedSoundPacketKeepsTheNewestFrame) {
  AreaMovieSpec spec;
  spec.frames = 5;
  spec.sound = true;
  spec.seed = 11;
  AreaMovieSpec damagedSpec = spec, stillSpec = spec;
  damagedSpec.damagedSound = 3;
  stillSpec.stillFrame = 3;
  const AreaMovie damaged = MakeAreaMovie(damagedSpec), still = MakeAreaMovie(stillSpec);
  for (uint32_t copyFlags : {3u, 3u | kCopyWholeFrame}) {
    Opened d(damaged, OpenNeverSkip), s(still, OpenNeverSkip);
    ASSERT_TRUE(d.m && s.m);
    const int32_t pitch = (int32_t)d.m->displayWidth * 4;
    std::vector<uint8_t> shownD((size_t)pitch * d.m->displayHeight, 0x11), shownS = shownD;
    std::vector<uint8_t> frame2;
    for (uint32_t k = 1; k <= spec.frames; k++) {
      if (k > 1) {
        AdvanceFrame(d.m);
        AdvanceFrame(s.m);
      }
      ASSERT_EQ(DecodeFrame(d.m), 0) << k;
      ASSERT_EQ(DecodeFrame(s.m), 0) << k;
      EXPECT_EQ(d.m->lastFrameDamaged, k == 3) << k;
      for (auto* p : {&d, &s}) {
        std::vector<uint8_t>& shown = p == &d ? shownD : shownS;
        ConvertToBuffer(p->m, shown.data(), pitch, p->m->displayHeight, 0, 0, 0, 0,
                        p->m->displayWidth, p->m->displayHeight, copyFlags);
      }
      EXPECT_EQ(FirstDifference(shownD, shownS), -1) << "frame " << k << " flags " << copyFlags;
      if (k == 2) frame2 = shownS;
      if (k == 3) EXPECT_EQ(shownS, frame2) << "the still frame shows frame 2";
    }
    EXPECT_EQ(d.m->damagedFrames, 1u);
  }
}

// The rows a doubled-row conversion stages its pairs in are the display layer's; closing a movie
// frees them through the hook the conversion registered.
TEST(ConvertToBufferMovie, ClosingTheMovieFreesTheScratchRows) {
  MovieHandle* m = OpenAreaMovie(Plain(), 1u << 28);
  ASSERT_TRUE(m);
  ASSERT_EQ(DecodeFrame(m), 0);
  const int32_t pitch = (int32_t)m->displayWidth * 4;
  std::vector<uint8_t> shown((size_t)pitch * m->displayHeight);
  ConvertToBuffer(m, shown.data(), pitch, m->displayHeight, 0, 0, 0, 0, m->displayWidth,
                  m->displayHeight, 3 | kCopyWholeFrame);
  EXPECT_NE(ScratchRow(0), nullptr) << "rows repeated are staged in the scratch rows";
  CloseMovie(m);
  EXPECT_EQ(ScratchRow(0), nullptr);
}

// ---- What the call leaves in the movie ---------------------------------------------------------

namespace {

struct Guarded {
  std::vector<uint8_t> bytes;
  explicit Guarded(size_t n) : bytes(n + 128, 0x5C) {}
  uint8_t* Destination() { return bytes.data() + 64; }
  bool Untouched() const {
    for (uint8_t b : bytes)
      if (b != 0x5C) return false;
    return true;
  }
};

std::vector<uint8_t> Snapshot(const MovieHandle* m) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(m);
  return std::vector<uint8_t>(p, p + sizeof *m);
}

}  // namespace

TEST(ConvertToBufferMovie, NothingToConvertLeavesTheMovieAlone) {
  Opened o(Plain(), 0);
  MovieHandle* m = o.m;
  ASSERT_EQ(DecodeFrame(m), 0);
  const uint32_t w = m->displayWidth, h = m->displayHeight;
  Guarded out(4 * w * h);
  const std::vector<uint8_t> before = Snapshot(m);
  struct Rect { uint32_t sx, sy, sw, sh; } rects[] = {
      {w, 0, 8, 8}, {0, h, 8, 8}, {0, 0, 0, 8}, {0, 0, 8, 0}, {w + 100, h + 100, 50, 50}};
  for (const Rect& r : rects) {
    EXPECT_EQ(ConvertToBuffer(m, out.Destination(), (int32_t)(4 * w), h, 0, 0, r.sx, r.sy, r.sw, r.sh,
                              3 | kCopyNeverSkip), 0);
    EXPECT_TRUE(Snapshot(m) == before) << "rectangle " << r.sx << "," << r.sy << " " << r.sw << "x" << r.sh;
  }
  EXPECT_EQ(ConvertToBuffer(nullptr, out.Destination(), (int32_t)(4 * w), h, 0, 0, 0, 0, w, h, 3), 0);
  EXPECT_EQ(ConvertToBuffer(m, nullptr, (int32_t)(4 * w), h, 0, 0, 0, 0, w, h, 3), 0);
  EXPECT_TRUE(Snapshot(m) == before);
  EXPECT_TRUE(out.Untouched());
}

TEST(ConvertToBufferMovie, TypeZeroWritesNothingButKeepsTheFlags) {
  Opened o(Plain(), 4u << 28);
  MovieHandle* m = o.m;
  ASSERT_EQ(DecodeFrame(m), 0);
  const uint32_t w = m->displayWidth, h = m->displayHeight;
  Guarded out(4 * w * h);
  YUV_init(10);
  EXPECT_EQ(ConvertToBuffer(m, out.Destination(), (int32_t)(4 * w), h, 0, 0, 0, 0, w, h,
                            kCopyGrey | kCopyWholeFrame), 0);
  EXPECT_TRUE(out.Untouched());
  EXPECT_EQ(m->lastCopyFlags, kCopyGrey | kCopyWholeFrame | (4u << 28));
  EXPECT_EQ(g_yuv.builtType, 0) << "the tables follow the requested type";
  EXPECT_FALSE(m->reader.decoderBusy.load());
  // A bottom-up buffer has no place for the planar layout's chroma planes: nothing is written.
  EXPECT_EQ(ConvertToBuffer(m, out.Destination() + 2 * w * (h - 1), -(int32_t)(2 * w), h, 0, 0, 0, 0,
                            w, h, 15), 0);
  EXPECT_TRUE(out.Untouched());
}

// ---- Late frames ---------------------------------------------------------------------------

namespace {

struct LateFrames : ::testing::Test {
  void SetUp() override {
    ResetFakeSound();
    // A device that never starts playing cannot run dry, so no under-run restarts the clock.
    FakeSound().capacityBytes = 1u << 30;
    FakeSound().startBytes = 1u << 30;
    ASSERT_EQ(SelectSoundSystem(FakeSoundSystem, 0), 1);
    RuntimeUseSoundThread(false);
    UseFakeClock(10000);
  }
  void TearDown() override {
    RuntimeUseSoundThread(true);
    UsePlatformClock();
  }
};

const RuntimeMovie& SoundMovie() {
  static const RuntimeMovie m = [] {
    RuntimeMovieSpec s;
    s.frames = 12;
    s.rateNumerator = 10;
    s.width = 32;
    s.height = 16;
    RuntimeTrack t;
    t.id = 5;
    t.pcm = SineTone(22050, 1, 500, 1.2);
    s.tracks.push_back(t);
    return MakeRuntimeMovie(s);
  }();
  return m;
}

// Opens the sound movie from memory, with its track unless silent; rate override when given.
MovieHandle* OpenSoundMovie(uint32_t flags, bool silent, bool zeroRate) {
  NextOpenSettings* next = GetNextOpenSettings();
  if (!silent) {
    flags |= OpenTrackList;
    next->trackCount = 1;
    next->trackIds[0] = 5;
  }
  if (zeroRate) {
    flags |= OpenRateOverride;
    next->rateNumerator = 0;
    next->rateDenominator = 0;
  }
  return OpenMovie(SoundMovie().file.data(), flags | OpenFromMemory);
}

struct Step {
  int32_t result;
  bool converted;
  uint32_t skippedBlits, consecutiveSkips;
  bool keepDirtyMap;
};

// Decodes frame 1, then for each next frame decodes it and converts it `late` ms behind its
// time on the frame clock.
std::vector<Step> PlayLate(MovieHandle* m, int frames, uint32_t late, uint32_t copyFlags) {
  std::vector<Step> steps;
  EXPECT_EQ(DecodeFrame(m), 0);
  const uint32_t start = m->clockStart;
  const uint32_t w = m->displayWidth, h = m->displayHeight;
  for (int i = 0; i < frames; i++) {
    AdvanceFrame(m);
    EXPECT_EQ(DecodeFrame(m), 0);
    const uint32_t due = start + (m->decodedCount - m->countAtClockStart) * 100 + late;
    if (RuntimeNow() < due) AdvanceFakeClock(due - RuntimeNow());
    EXPECT_EQ(RuntimeNow(), due);
    Guarded out(4 * w * h);
    Step s;
    s.result = ConvertToBuffer(m, out.Destination(), (int32_t)(4 * w), h, 0, 0, 0, 0, w, h,
                               3 | copyFlags);
    s.converted = !out.Untouched();
    s.skippedBlits = m->late.skippedBlits;
    s.consecutiveSkips = m->late.consecutiveSkips;
    s.keepDirtyMap = m->late.keepDirtyMap;
    EXPECT_FALSE(m->reader.decoderBusy.load()) << "frame " << i + 2;
    steps.push_back(s);
  }
  return steps;
}

}  // namespace

TEST_F(LateFrames, AtMostThreeInARowAreSkipped) {
  struct Case {
    const char* what;
    uint32_t openFlags, copyFlags;
    Step expect[5];
  } cases[] = {
      {"skipped", 0, 0,
       {{1, false, 1, 1, true}, {1, false, 2, 2, true}, {1, false, 3, 3, true},
        {0, true, 3, 0, false}, {1, false, 4, 1, true}}},
      {"CopyNeverSkip", 0, kCopyNeverSkip,
       {{1, true, 0, 1, false}, {1, true, 0, 2, false}, {1, true, 0, 3, false},
        {0, true, 0, 0, false}, {1, true, 0, 1, false}}},
      {"never skip in the movie's flags", OpenNeverSkip, 0,
       {{1, true, 0, 1, false}, {1, true, 0, 2, false}, {1, true, 0, 3, false},
        {0, true, 0, 0, false}, {1, true, 0, 1, false}}},
  };
  for (const Case& c : cases) {
    MovieHandle* m = OpenSoundMovie(c.openFlags, false, false);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->channelCount.load(), 1u);
    ASSERT_EQ(m->twoFrameThreshold, 200u);
    std::vector<Step> got = PlayLate(m, 5, 500, c.copyFlags);
    for (int i = 0; i < 5; i++) {
      const Step& e = c.expect[i];
      EXPECT_EQ(got[i].result, e.result) << c.what << ", late frame " << i + 1;
      EXPECT_EQ(got[i].converted, e.converted) << c.what << ", late frame " << i + 1;
      EXPECT_EQ(got[i].skippedBlits, e.skippedBlits) << c.what << ", late frame " << i + 1;
      EXPECT_EQ(got[i].consecutiveSkips, e.consecutiveSkips) << c.what << ", late frame " << i + 1;
      EXPECT_EQ(got[i].keepDirtyMap, e.keepDirtyMap) << c.what << ", late frame " << i + 1;
    }
    if (!c.copyFlags && !c.openFlags) {
      EXPECT_EQ(GetDirtyRects(m, 0), 0) << "a skipped frame's rectangles are not shown";
    }
    CloseMovie(m);
  }
}

TEST_F(LateFrames, ThresholdSilencePauseAndZeroRate) {
  struct Case {
    const char* what;
    bool silent, paused, zeroRate;
    uint32_t late;
    int32_t result;
    bool converted;
  } cases[] = {
      {"late by exactly the threshold", false, false, false, 200, 0, true},
      {"one ms more", false, false, false, 201, 1, false},
      {"no sound tracks", true, false, false, 5000, 0, true},
      {"paused", false, true, false, 5000, 0, true},
      {"zero playing rate", false, false, true, 5000, 0, true},
  };
  for (const Case& c : cases) {
    MovieHandle* m = OpenSoundMovie(0, c.silent, c.zeroRate);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->channelCount.load(), c.silent ? 0u : 1u);
    std::vector<Step> first = PlayLate(m, 1, 0, 0);   // on time
    m->late.consecutiveSkips = 2;
    m->late.keepDirtyMap = true;                           // as left by a skipped frame
    if (c.paused) PauseMovie(m, 1);
    std::vector<Step> got;
    if (c.paused || c.zeroRate) {
      // Nothing moves the frame clock: simply convert the decoded frame much later.
      AdvanceFakeClock(c.late);
      Guarded out(4 * m->displayWidth * m->displayHeight);
      int32_t r = ConvertToBuffer(m, out.Destination(), (int32_t)(4 * m->displayWidth),
                                  m->displayHeight, 0, 0, 0, 0, m->displayWidth, m->displayHeight, 3);
      got.push_back({r, !out.Untouched(), m->late.skippedBlits, m->late.consecutiveSkips,
                     m->late.keepDirtyMap});
    } else {
      got = PlayLate(m, 1, c.late, 0);
    }
    EXPECT_EQ(got[0].result, c.result) << c.what;
    EXPECT_EQ(got[0].converted, c.converted) << c.what;
    if (c.converted) {
      EXPECT_FALSE(got[0].keepDirtyMap) << c.what;
      EXPECT_EQ(got[0].skippedBlits, 0u) << c.what;
    }
    if (c.late == 200) {
      EXPECT_EQ(got[0].consecutiveSkips, 0u) << c.what;
    }
    if (c.late == 201) {
      EXPECT_EQ(got[0].consecutiveSkips, 3u) << c.what;
    }
    EXPECT_FALSE(m->reader.decoderBusy.load());
    CloseMovie(m);
  }
}

// The tables follow the requested type even when the frame is skipped.
TEST_F(LateFrames, TablesAreBuiltForASkippedFrame) {
  MovieHandle* m = OpenSoundMovie(0, false, false);
  ASSERT_TRUE(m);
  ASSERT_EQ(DecodeFrame(m), 0);
  AdvanceFrame(m);
  ASSERT_EQ(DecodeFrame(m), 0);
  AdvanceFakeClock(2000);
  YUV_init(3);
  const uint32_t w = m->displayWidth, h = m->displayHeight;
  Guarded out(2 * w * h);
  EXPECT_EQ(ConvertToBuffer(m, out.Destination(), (int32_t)(2 * w), h, 0, 0, 0, 0, w, h, 12), 1);
  EXPECT_TRUE(out.Untouched());
  EXPECT_EQ(g_yuv.builtType, 12);
  EXPECT_EQ(m->lastCopyFlags, 0u) << "a skipped conversion stores no flags";
  EXPECT_FALSE(m->reader.decoderBusy.load());
  CloseMovie(m);
}
