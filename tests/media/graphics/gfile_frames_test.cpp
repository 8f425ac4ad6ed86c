// Frame delivery over raw 8-bit frame files: palettes, odd widths, files cut short, the rate
// conversion frame by frame, the clip window, 8-bit output through the remap table, GFileReset.
#include <gtest/gtest.h>
#include <string.h>

#include "tests/media/graphics/gfile_fixture.h"
#include "tests/platform/test_support.h"

using namespace gfiletest;

namespace {

class GFileRaw : public ::testing::Test {
 protected:
  qeltest::ScratchFolder dir{"gfile-raw"};
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = dir / name;
    EXPECT_TRUE(qeltest::WriteFileBytes(path, bytes));
    return path;
  }
  // The frame number a numbered frame shows (its grey level), read from pixel (x, y).
  static int Shown(const GFileRecord* r, int x = 0, int y = 0) {
    return r->outputBuffer[(size_t)y * r->outputPitch + 4 * x];
  }
};

TEST_F(GFileRaw, PaletteAndOddWidth) {
  const uint32_t w = 5, h = 3, pitch = 8;
  RawFrame a, b;
  a.palette.resize(768);
  for (int i = 0; i < 256; i++) {
    a.palette[3 * i] = (uint8_t)i;
    a.palette[3 * i + 1] = (uint8_t)(255 - i);
    a.palette[3 * i + 2] = (uint8_t)(i * 3);
  }
  for (uint32_t i = 0; i < pitch * h; i++) a.pixels.push_back((uint8_t)(i * 5));
  b.pixels.assign(pitch * h, 7);
  std::string name = Write("odd.raw", RawFile(w, h, -40, {a, b}, 2));
  GFileRecord* r = OpenDefault(name);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, (uint32_t)GFILE_KIND_RAW);
  EXPECT_STREQ(r->kindName, "");
  EXPECT_EQ(r->sourceNumerator, 25);  // a rate word of -40: 40 ms a frame
  EXPECT_EQ(r->sourceDenominator, 1);
  ASSERT_TRUE(Get(r));
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++) {
      const uint8_t* p = r->outputBuffer + y * r->outputPitch + 4 * x;
      const uint8_t* e = &a.palette[3 * a.pixels[y * pitch + x]];
      EXPECT_EQ(p[2], e[0]);
      EXPECT_EQ(p[1], e[1]);
      EXPECT_EQ(p[0], e[2]);
      EXPECT_EQ(p[3], 0);
    }
  ASSERT_TRUE(Get(r));
  EXPECT_EQ(r->outputBuffer[0], a.palette[3 * 7 + 2]);
  EXPECT_EQ(r->finished, 1);
  GFileClose(r);
}

TEST_F(GFileRaw, FileCutShortDeliversWhatItHolds) {
  std::vector<uint8_t> bytes = NumberedRawFile(6, 4, 3);
  // Frames 1 and 2 whole, frame 3's code and half its pixels: the header still says 3.
  bytes.resize(bytes.size() - 8 * 4 / 2);
  std::string name = Write("cut.raw", bytes);
  GFileRecord* r = OpenDefault(name);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->outputFrames, 3u);
  ASSERT_TRUE(Get(r));
  EXPECT_EQ(Shown(r), 1);
  ASSERT_TRUE(Get(r));
  EXPECT_EQ(Shown(r), 2);
  ASSERT_TRUE(Get(r));
  EXPECT_EQ(Shown(r, 0, 0), 3);  // the rows the file holds
  EXPECT_EQ(Shown(r, 0, 3), 2);  // the rest keeps the frame before
  ASSERT_TRUE(Get(r));           // past the end: the last frame again
  GFileClose(r);

  // A header with no frame after it, and one whose codes end in the middle of a palette.
  std::vector<uint8_t> empty = RawFile(4, 4, 5000, {}, 2);
  empty.insert(empty.end(), {0, 0, 0, 0, 1, 2, 3});
  r = OpenDefault(Write("empty.raw", empty));
  ASSERT_NE(r, nullptr);
  for (int i = 0; i < 3; i++) ASSERT_TRUE(Get(r));
  // No pixels were ever read; the palette's first entry holds the three bytes the file had.
  EXPECT_EQ(r->outputBuffer[0], 3);
  EXPECT_EQ(r->outputBuffer[1], 2);
  EXPECT_EQ(r->outputBuffer[2], 1);
  GFileClose(r);
}

TEST_F(GFileRaw, HeadersRefused) {
  struct Case {
    uint32_t frames, width, height;
  } cases[] = {{0, 4, 4}, {1, 0, 4}, {1, 4, 0}, {1, 0x10000, 0x10000}, {1, 40000, 1}};
  for (const Case& c : cases) {
    g_reports.texts.clear();
    std::string name = Write("bad.raw", RawFile(c.width, c.height, 5000, {}, c.frames));
    GFileRecord* r = OpenDefault(name, 0, 0, 0, 0, 0, Record);
    EXPECT_EQ(r, nullptr) << c.frames << " " << c.width << "x" << c.height;
    ASSERT_EQ(g_reports.texts.size(), 1u);
    EXPECT_EQ(g_reports.texts[0].first, 2);
    EXPECT_EQ(g_reports.texts[0].second, "Error opening: " + name);
    if (r) GFileClose(r);
  }
}

// The source frame each output frame shows, with the Part's rule worked out by hand.
std::vector<int> Delivered(GFileRecord* r) {
  std::vector<int> shown;
  for (uint32_t i = 0; i < r->outputFrames; i++) {
    EXPECT_TRUE(Get(r));
    shown.push_back(r->outputBuffer[0]);
  }
  return shown;
}

TEST_F(GFileRaw, RateConversion) {
  std::string ten = Write("ten.raw", NumberedRawFile(4, 2, 10));
  struct Case {
    int32_t forced[2], adjusted[2];
    std::vector<int> shown;
  } cases[] = {
      {{10, 1}, {5, 1}, {1, 3, 5, 7, 9}},
      {{10, 1}, {20, 1}, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10}},
      {{10, 1}, {10, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
  };
  for (const Case& c : cases) {
    GFileRecord* r = OpenDefault(ten, 0, c.forced[0], c.forced[1], c.adjusted[0], c.adjusted[1]);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Delivered(r), c.shown) << c.adjusted[0];
    EXPECT_EQ(r->finished, 1);
    GFileClose(r);
  }
  // 30 to 25 a second drops every sixth frame; 24 to 30 shows every fourth frame twice.
  std::string thirty = Write("thirty.raw", NumberedRawFile(4, 2, 30));
  GFileRecord* r = OpenDefault(thirty, 0, 30, 1, 25, 1);
  ASSERT_NE(r, nullptr);
  std::vector<int> want;
  for (int k = 0; k < 25; k++) want.push_back(k == 0 ? 1 : (int)(k * 30 / 25) + 1);
  EXPECT_EQ(Delivered(r), want);
  GFileClose(r);
  std::string twentyFour = Write("twentyfour.raw", NumberedRawFile(4, 2, 24));
  r = OpenDefault(twentyFour, 0, 24, 1, 30, 1);
  ASSERT_NE(r, nullptr);
  want.clear();
  for (int k = 0; k < 30; k++) want.push_back(k == 0 ? 1 : (int)(k * 24 / 30) + 1);
  EXPECT_EQ(Delivered(r), want);
  GFileClose(r);
}

TEST_F(GFileRaw, ResetGivesTheSamePassAgain) {
  std::string name = Write("reset.raw", NumberedRawFile(4, 2, 6));
  GFileRecord* r = GFileOpen(name.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 5, 0, 0, 256, 0,
                             0, 0, nullptr, nullptr, nullptr);
  ASSERT_NE(r, nullptr);
  std::vector<int> first = Delivered(r);
  EXPECT_EQ(first, (std::vector<int>{3, 4, 5}));
  GFileReset(r);
  EXPECT_EQ(r->sourceFramesRead, 0u);
  EXPECT_EQ(r->outputFramesDelivered, 0u);
  EXPECT_EQ(r->finished, 0);
  EXPECT_EQ(r->outputBuffer[0], 0);  // cleared
  EXPECT_EQ(Delivered(r), first);
  GFileClose(r);
}

TEST_F(GFileRaw, ClipWindowLeavesMarginsBlack) {
  // Frame 1 of a 6 x 4 picture at clip (-2, 1) in a 10 x 5 window: columns 0-1 and 8-9 and
  // rows 3-4 stay black.
  std::string name = Write("clip.raw", NumberedRawFile(6, 4, 1));
  GFileRecord* r = GFileOpen(name.c_str(), 0, 0, 0, 0, 0, 0, 0, -2, 1, 10, 5, 0, 0, 0, 0, 256, 0,
                             0, 0, nullptr, nullptr, nullptr);
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(Get(r));
  for (int y = 0; y < 5; y++)
    for (int x = 0; x < 10; x++)
      EXPECT_EQ(Shown(r, x, y), (x >= 2 && x < 8 && y < 3) ? 1 : 0) << x << "," << y;
  GFileClose(r);
}

TEST_F(GFileRaw, EightBitOutput) {
  // A palette whose colours 10-109 repeat entries 150-249: with first index 10 and 100 colours
  // every pixel is remapped into 10-109 onto its own colour.
  RawFrame f;
  f.palette.assign(768, 0);
  for (int i = 0; i < 256; i++) {
    int c = (i >= 150 && i < 250) ? i - 140 : i;
    f.palette[3 * i] = (uint8_t)(c * 2);
    f.palette[3 * i + 1] = (uint8_t)(255 - c);
    f.palette[3 * i + 2] = (uint8_t)(c * 7);
  }
  for (int i = 0; i < 8 * 2; i++) f.pixels.push_back((uint8_t)(i < 8 ? 10 + i * 9 : 150 + i * 6));
  std::string name = Write("remap.raw", RawFile(8, 2, 5000, {f}, 1));
  // Kept palette, whole range: bytes copied.
  GFileRecord* r = OpenDefault(name, 1);
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(Get(r));
  EXPECT_EQ(memcmp(r->outputBuffer, f.pixels.data(), 8), 0);
  EXPECT_EQ(memcmp(r->outputPalette, f.palette.data(), 768), 0);
  GFileClose(r);
  r = GFileOpen(name.c_str(), 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 100, 0, 0, 0, nullptr,
                nullptr, nullptr);
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(Get(r));
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 8; x++) {
      uint8_t got = r->outputBuffer[y * r->outputPitch + x];
      uint8_t src = f.pixels[y * 8 + x];
      EXPECT_GE(got, 10);
      EXPECT_LT(got, 110);
      EXPECT_EQ(memcmp(&r->outputPalette[3 * got], &f.palette[3 * src], 3), 0) << (int)src;
      EXPECT_EQ(got, src < 110 ? src : src - 140);
    }
  GFileClose(r);
}

TEST_F(GFileRaw, ProbeByBareNameAndNamesThatDoNotFit) {
  std::string name = Write("bare.raw", NumberedRawFile(4, 2, 1));
  GFileRecord* r = OpenDefault(dir / "bare");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(std::string(r->name), name);  // the probed name, with the extension it was found by
  GFileClose(r);
  std::string longName = dir / (std::string(200, 'x') + ".raw");
  g_reports.texts.clear();
  EXPECT_EQ(OpenDefault(longName, 0, 0, 0, 0, 0, Record), nullptr);
  ASSERT_EQ(g_reports.texts.size(), 1u);
  EXPECT_EQ(g_reports.texts[0].second, "Error opening: " + longName);
}

TEST_F(GFileRaw, Progress) {
  std::string name = Write("progress.raw", NumberedRawFile(4, 2, 4));
  g_reports.texts.clear();
  GFileRecord* r = GFileOpen(name.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 256, 0,
                             0, 0, nullptr, "Converting", Record);
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(Get(r));
  ASSERT_TRUE(Get(r));
  // The first frame asked for is 2: frame 1 is read and dropped on the way.
  ASSERT_EQ(g_reports.texts.size(), 3u);
  EXPECT_EQ(g_reports.texts[0], std::make_pair(0, std::string("Converting frame 2 of 4...")));
  EXPECT_EQ(g_reports.texts[1], std::make_pair(1, std::string("Skipping frame 1...")));
  EXPECT_EQ(g_reports.texts[2], std::make_pair(0, std::string("Converting frame 3 of 4...")));
  GFileClose(r);
}

#if UINTPTR_MAX == 0xFFFFFFFFu
// The fields as the tools read them: by byte offset into the record a real open returned.
TEST_F(GFileRaw, FieldsByOffset) {
  std::string name = Write("layout.raw", NumberedRawFile(6, 4, 3));
  GFileRecord* r = GFileOpen(name.c_str(), 0x100 | 1, 0, 0, 0, 0, 0, 0, -1, 0, 8, 4, 2, 0, 0, 0,
                             256, 0, 0, 0, nullptr, nullptr, nullptr);
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(Get(r));
  const uint8_t* b = (const uint8_t*)r;
  auto word = [&](uint32_t at) {
    uint32_t v;
    memcpy(&v, b + at, 4);
    return v;
  };
  EXPECT_STREQ((const char*)b, name.c_str());
  EXPECT_STREQ((const char*)b + 128, "");
  EXPECT_EQ(word(256), 0u);    // 8-bit output
  EXPECT_EQ(word(260), 1u);    // alpha asked for
  EXPECT_EQ(word(264), 130u);  // raw
  EXPECT_EQ(word(268), 8u);
  EXPECT_EQ(word(272), 4u);
  EXPECT_EQ(word(276), 6u);
  EXPECT_EQ(word(280), 4u);
  EXPECT_EQ(word(292), 0x101u);
  EXPECT_EQ(word(296), (uint32_t)-5000);
  EXPECT_EQ(word(300), 20u);
  EXPECT_EQ(word(304), 1u);
  EXPECT_EQ(word(316), 20u);
  EXPECT_EQ(word(324), 2u);    // frames 2 and 3
  EXPECT_EQ(word(328), 1u);
  EXPECT_EQ(word(332), 2u);
  EXPECT_EQ(word(336), 1u);
  EXPECT_EQ(word(340), 6u);
  EXPECT_EQ(word(380), 8u);
  EXPECT_EQ(word(392), (uint32_t)(uintptr_t)r->outputBuffer);
  EXPECT_EQ(word(396), 8u);
  EXPECT_EQ(word(404), (uint32_t)(20 + 3 * (4 + 8 * 4) + 4 + 768));  // rows padded to 8
  EXPECT_EQ(word(408), 0u);
  EXPECT_EQ(word(412), 3u);
  EXPECT_EQ(b[416 + 3 * 2], 2);  // the grey ramp's entry 2
  EXPECT_EQ(word(1188), 0u);
  EXPECT_EQ(word(1208), 6u);
  EXPECT_EQ(word(1216), 1u);
  EXPECT_EQ(word(1224), (uint32_t)-1);
  EXPECT_EQ(b[1236 + 3 * 2 + 1], 2);
  GFileClose(r);
}
#endif

}  // namespace
