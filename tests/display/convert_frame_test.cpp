// The frame conversion around the converters: rectangle mapping and its refusals, the late-frame
// rule, path choice, bottom-up buffers, pair alignment, alpha fallbacks, fixed pixel values and
// the utility library's exports.
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "display/blit_driver.h"
#include "display/blit_entries.h"
#include "display/convert_frame.h"
#include "display/late_skip.h"
#include "display/yuv_tables.h"

namespace {

// Uniform planes of one Y, U, V (and alpha) with stride S and height H.
struct Planes {
  uint32_t S, H;
  std::vector<uint8_t> yuv, alpha;
  Planes(uint32_t s, uint32_t h, uint8_t y, uint8_t u, uint8_t v, uint8_t a = 0xFF) : S(s), H(h) {
    yuv.assign(s * h + 2 * (s / 2) * (h / 2), y);
    memset(&yuv[s * h], v, (s / 2) * (h / 2));              // Cr first
    memset(&yuv[s * h + (s / 2) * (h / 2)], u, (s / 2) * (h / 2));
    alpha.assign(s * h, a);
  }
  FrameSource Source(bool withAlpha = false) const {
    FrameSource f = {};
    f.displayWidth = f.codedWidth = f.planeStride = S;
    f.displayHeight = f.codedHeight = f.planeHeight = H;
    f.luma = yuv.data();
    f.alpha = withAlpha ? alpha.data() : nullptr;
    return f;
  }
};

uint32_t Word32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}
uint16_t Word16(const uint8_t* p) {
  uint16_t v;
  memcpy(&v, p, 2);
  return v;
}

// Converts a 4x2 uniform frame into 4x2 pixels of `type` and returns the first pixel's bytes.
std::vector<uint8_t> OnePixel(uint32_t type, uint32_t flags, uint8_t y, uint8_t u, uint8_t v,
                              int alpha = -1) {
  Planes p(4, 2, y, u, v, (uint8_t)(alpha < 0 ? 0 : alpha));
  FrameSource f = p.Source(alpha >= 0);
  std::vector<uint8_t> out(64, 0xEE);
  ConvertFrame(&f, out.data(), 16, 2, 0, 0, 0, 0, 4, 2, type | flags);
  return out;
}

TEST(ConvertPixels, FixedValuesOfBothArithmetics) {
  SetMmxPresentForTest(1);
  const uint32_t kInt = kCopyNoMmx, kMmx = 0;
  struct Case { uint32_t type, flags; uint8_t y, u, v; int alpha; uint32_t expect; int bytes; };
  const Case cases[] = {
      {3, kInt, 100, 90, 200, -1, 0x00D33515, 4}, {3, kMmx, 100, 90, 200, -1, 0x00D33515, 4},
      {3, kInt, 250, 128, 128, -1, 0x00FEFEFE, 4}, {3, kMmx, 250, 128, 128, -1, 0x00FFFFFF, 4},
      {8, kInt, 240, 128, 128, 0x7F, 0x7FFF, 2}, {8, kInt, 240, 128, 128, 0x80, 0xFFFF, 2},
      {7, kInt, 16, 128, 128, 0x3C, 0x3000, 2},
      {3, kCopyGrey | kInt, 89, 0, 0, -1, 0x555555, 4}, {3, kCopyGrey | kMmx, 89, 0, 0, -1, 0x545454, 4},
      {3, kCopyGrey | kMmx, 235, 0, 0, -1, 0xFEFEFE, 4},
      {10, kCopyGrey | kInt, 128, 0, 0, -1, 0x8410, 2}, {10, kCopyGrey | kMmx, 255, 0, 0, -1, 0xFFDF, 2},
      {5, 0, 100, 90, 200, -1, 0x00D33515, 4},          // Bgra32 without alpha: alpha byte 0
      {8, kInt, 240, 128, 128, -1, 0x7FFF, 2},          // Argb1555 without alpha: bit 15 clear
      {3, kCopyChromaSwap | kInt, 100, 90, 200, -1, 0x001535D3, 4},
      {13, kCopyGrey, 77, 10, 20, -1, 0x804D804D, 4},
      {13, kCopyChromaSwap, 77, 10, 20, -1, 0x0A4D144D, 4},
      {14, 0, 77, 10, 20, -1, 0x4D144D0A, 4},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out = OnePixel(c.type, c.flags, c.y, c.u, c.v, c.alpha);
    uint32_t got = c.bytes == 4 ? Word32(out.data()) : Word16(out.data());
    EXPECT_EQ(got, c.expect) << "type " << c.type << " flags " << std::hex << c.flags;
  }
  SetMmxPresentForTest(-1);
}

TEST(ConvertFrame, RefusesGeometryItCannotConvert) {
  Planes p(32, 16, 100, 128, 128);
  std::vector<uint8_t> out(32 * 16 * 4, 0xEE);
  struct Bad { uint32_t dw, dh, cw, ch, S, H; } bad[] = {
      {0, 16, 32, 16, 32, 16}, {32, 0, 32, 16, 32, 16}, {32, 16, 0, 16, 32, 16},
      {32, 16, 32, 0, 32, 16}, {32, 16, 48, 16, 32, 16}, {32, 16, 32, 24, 32, 16}};
  for (const Bad& b : bad) {
    FrameSource f = p.Source();
    f.displayWidth = b.dw;
    f.displayHeight = b.dh;
    f.codedWidth = b.cw;
    f.codedHeight = b.ch;
    EXPECT_EQ(ConvertFrame(&f, out.data(), 128, 16, 0, 0, 0, 0, 32, 16, 3), 0);
  }
  FrameSource f = p.Source();
  EXPECT_EQ(ConvertFrame(&f, out.data(), 128, 16, 0, 0, 32, 0, 8, 8, 3), 0);   // right of it
  EXPECT_EQ(ConvertFrame(&f, out.data(), 128, 16, 0, 0, 0, 16, 8, 8, 3), 0);   // below it
  EXPECT_EQ(ConvertFrame(nullptr, out.data(), 128, 16, 0, 0, 0, 0, 8, 8, 3), 0);
  EXPECT_EQ(ConvertFrame(&f, nullptr, 128, 16, 0, 0, 0, 0, 8, 8, 3), 0);
  for (uint8_t b : out) ASSERT_EQ(b, 0xEE);
}

TEST(ConvertFrame, MapsDisplayPixelsOntoTheCodedPicture) {
  FrameSource f = {};
  f.displayWidth = 640;
  f.displayHeight = 240;
  f.codedWidth = 320;
  f.codedHeight = 240;
  f.planeStride = 320;
  f.planeHeight = 240;
  f.luma = (const uint8_t*)1;
  CodedRect r;
  ASSERT_TRUE(MapSourceRect(f, 0, 0, 640, 240, &r));
  EXPECT_EQ(r.x, 0u);
  EXPECT_EQ(r.w, 320u);
  ASSERT_TRUE(MapSourceRect(f, 600, 200, 100, 100, &r));   // clipped at the edges
  EXPECT_EQ(r.x, 300u);
  EXPECT_EQ(r.w, 20u);
  EXPECT_EQ(r.h, 40u);
}

TEST(ConvertFrame, TypeZeroBuildsTablesAndWritesNothing) {
  Planes p(8, 4, 100, 128, 128);
  FrameSource f = p.Source();
  std::vector<uint8_t> out(256, 0xEE);
  YUV_init(10);
  EXPECT_EQ(ConvertFrame(&f, out.data(), 32, 4, 0, 0, 0, 0, 8, 4, 0), 1);
  EXPECT_EQ(g_yuv.builtType, 0);
  for (uint8_t b : out) ASSERT_EQ(b, 0xEE);
}

TEST(ConvertFrame, BottomUpBufferStartsAtTheLastRow) {
  const uint32_t w = 8;
  Planes p(w, 4, 100, 90, 200);
  FrameSource f = p.Source();
  std::vector<uint8_t> out(4 * w * 100, 0xEE);
  uint8_t* start = out.data();
  ConvertFrame(&f, start, -(int32_t)(4 * w), 100, 0, 10, 0, 0, w, 4, 3 | kCopyNoMmx);
  EXPECT_EQ(Word32(start + 89 * 4 * w), 0x00D33515u);
  EXPECT_EQ(Word32(start + 86 * 4 * w), 0x00D33515u);
  EXPECT_EQ(start[85 * 4 * w], 0xEE);
  EXPECT_EQ(start[90 * 4 * w], 0xEE);
}

TEST(ConvertFrame, DirtyMapChoosesThePath) {
  Planes p(32, 16, 100, 90, 200);
  std::vector<uint8_t> map = {1, 0, 0};   // block 0 changed, block 1 unchanged, then the terminator
  for (int whole = 0; whole < 3; whole++) {
    FrameSource f = p.Source();
    f.dirtyMap = map.data();
    f.blocksAcross = 2;
    f.blockCount = 2;
    if (whole == 1) map[1] = 7;
    std::vector<uint8_t> out(32 * 16 * 4, 0xEE);
    ConvertFrame(&f, out.data(), 128, 16, 0, 0, 0, 0, 32, 16, 3u | (whole == 2 ? (uint32_t)kCopyWholeFrame : 0u));
    EXPECT_EQ(Word32(&out[0]), 0x00D33515u);
    EXPECT_EQ(out[20 * 4] == 0xEE, whole == 0) << whole;   // in block 1
    map[1] = 0;
  }
}

TEST(ConvertFrame, PackedAreasAreWholePairs) {
  struct Case { uintptr_t mod; uint32_t dx, x, w; uintptr_t mod2; uint32_t dx2, x2, w2; } cases[] = {
      {0, 3, 0, 10, 0, 4, 0, 8}, {2, 0, 0, 10, 0, 2, 0, 8}, {0, 2, 1, 9, 0, 2, 2, 8},
      {0, 1, 1, 7, 0, 2, 2, 6}, {0, 0, 0, 7, 0, 0, 0, 6}};
  alignas(16) static uint8_t buffer[64];
  for (const Case& c : cases) {
    uint8_t* d = buffer + 8 + c.mod;
    uint32_t dx = c.dx, x = c.x, w = c.w;
    AlignPackedArea(&d, &dx, &x, &w);
    EXPECT_EQ((uintptr_t)(d - buffer - 8), c.mod2);
    EXPECT_EQ(dx, c.dx2);
    EXPECT_EQ(x, c.x2);
    EXPECT_EQ(w, c.w2);
  }
}

TEST(ConvertFrame, Yv12EvenAreaAndGreyChroma) {
  Planes p(16, 8, 50, 60, 70);
  for (uint32_t i = 0; i < 16 * 8; i++) p.yuv[i] = (uint8_t)i;
  std::vector<uint8_t> out(16 * 8 * 3 / 2, 0xEE);
  CopyOutYv12(out.data(), 1, 0, 16, 8, p.yuv.data(), 1, 0, 7, 8, 16, 8, kCopyGrey);
  EXPECT_EQ(out[1], 0xEE);
  EXPECT_EQ(out[2], 2);      // destination x 2 from source x 2, six columns
  EXPECT_EQ(out[7], 7);
  EXPECT_EQ(out[8], 0xEE);
  EXPECT_EQ(out[16 * 8 + 1], 0x80);
  EXPECT_EQ(out[16 * 8 + 3], 0x80);
  EXPECT_EQ(out[16 * 8 + 4], 0xEE);
  std::vector<uint8_t> swapped(out.size(), 0xEE);
  CopyOutYv12(swapped.data(), 0, 0, 16, 8, p.yuv.data(), 0, 0, 16, 8, 16, 8, kCopyChromaSwap);
  EXPECT_EQ(swapped[16 * 8], 60);            // the first destination plane gets U when exchanged
  EXPECT_EQ(swapped[16 * 8 + 8 * 4], 70);
}

TEST(ConvertExports, AlphaAtDoubledWidthAndInitialisedBySharedTablesOnly) {
  YUV_init(0xFFFFFFFFu);
  Planes p(4, 2, 100, 90, 200, 0xFF);
  std::vector<uint8_t> out(8 * 2 * 4 + 16, 0xEE);
  YUV_blit_32abpp(out.data(), 0, 0, 32, p.yuv.data(), 0, 0, 4, 2, 4, 2, p.alpha.data(),
                  3u << 28 | kCopyNoMmx | 5);
  for (int i = 0; i < 16; i++) EXPECT_EQ(Word32(&out[4 * i]), 0xFFD33515u) << i;
  EXPECT_EQ(out[64], 0xEE);
  YUV_blit_32bpp(out.data(), 0, 0, 32, p.yuv.data(), 0, 0, 4, 2, 4, 2, kCopyGrey | kCopyNoMmx);
  EXPECT_EQ(Word32(&out[0]), 0x00616161u);   // grey of Y 100 without a typed YUV_init
}

TEST(LateSkip, AtMostThreeLateFramesInARowGoUnconverted) {
  // 10 frames a second, threshold 200 ms; every frame 500 ms late.
  for (int never = 0; never < 2; never++) {
    LateSkipTiming s = {};
    LateFrameRecord late = {};
    s.hasSound = true;
    s.playNumerator = 10;
    s.playDenominator = 1;
    s.twoFrameThreshold = 200;
    s.clockStart = 1000;
    s.countAtClockStart = 0;
    std::vector<int> results;
    for (int i = 1; i <= 5; i++) {
      s.decodedCount = (uint32_t)i;
      LateSkipDecision d = DecideLateSkip(s, &late, 1000 + 100 * i + 500, never != 0);
      results.push_back(d);
    }
    if (!never) {
      EXPECT_EQ(results, (std::vector<int>{kLateSkip, kLateSkip, kLateSkip, kLateConvert, kLateSkip}));
      EXPECT_EQ(late.skippedBlits, 4u);
    } else {
      EXPECT_EQ(results, (std::vector<int>{kLateConvertLate, kLateConvertLate, kLateConvertLate,
                                           kLateConvert, kLateConvertLate}));
      EXPECT_EQ(late.skippedBlits, 0u);
    }
  }
}

TEST(LateSkip, ForcedConversionShowsTheGatheredBlocks) {
  LateSkipTiming s = {};
    LateFrameRecord late = {};
  s.hasSound = true;
  s.playNumerator = 10;
  s.playDenominator = 1;
  s.twoFrameThreshold = 200;
  s.clockStart = 1;
  for (int i = 1; i <= 4; i++) {
    s.decodedCount = (uint32_t)i;
    LateSkipDecision d = DecideLateSkip(s, &late, 1 + 100 * i + 900, false);
    EXPECT_EQ(late.keepDirtyMap, i < 4) << i;
    EXPECT_EQ(d == kLateSkip, i < 4);
  }
}

TEST(LateSkip, NeverSkippedWithoutSoundPausedOrRate) {
  for (int which = 0; which < 4; which++) {
    LateSkipTiming s = {};
    LateFrameRecord late = {};
    s.hasSound = which != 0;
    s.paused = which == 1;
    s.playNumerator = which == 2 ? 0 : 10;
    s.playDenominator = 1;
    s.twoFrameThreshold = 200;
    s.clockStart = 1;
    s.decodedCount = 1;
    LateSkipDecision d = DecideLateSkip(s, &late, 100000, false);
    EXPECT_EQ(d == kLateConvert, which != 3) << which;
  }
  LateSkipTiming s = {};
    LateFrameRecord late = {};   // late by exactly the threshold: converted, count reset
  s.hasSound = true;
  s.playNumerator = 10;
  s.playDenominator = 1;
  s.twoFrameThreshold = 200;
  s.clockStart = 1000;
  late.consecutiveSkips = 2;
  s.decodedCount = 1;
  EXPECT_EQ(DecideLateSkip(s, &late, 1000 + 100 + 200, false), kLateConvert);
  EXPECT_EQ(late.consecutiveSkips, 0u);
}

}  // namespace
