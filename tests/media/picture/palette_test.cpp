// The palette builder's cases: three colours make three boxes, an empty histogram and a range too
// small for its reserved slots leave the palette alone, zero usage places by the tie rules alone,
// reserved slots are kept, the split's error against a direct count, and a busy slot keeps a
// colour near its own.
#include <gtest/gtest.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "media/picture/palette_builder.h"

namespace {

uint32_t Cell(uint32_t r, uint32_t g, uint32_t b) { return (r >> 2) << 12 | (g >> 2) << 6 | (b >> 2); }

std::vector<std::string> gSaid;
int32_t QELAPI Record(const char* text, int32_t kind) {
  gSaid.push_back(std::to_string(kind) + " " + text);
  return 0;
}

TEST(Palette, ThreeColoursMakeThreeBoxes) {
  std::vector<uint32_t> hist(PaletteHistogramCells, 0);
  hist[Cell(255, 0, 0)] = 100;
  hist[Cell(0, 255, 0)] = 50;
  hist[Cell(0, 0, 255)] = 10;
  uint8_t pal[768] = {};
  uint32_t usage[256] = {};
  gSaid.clear();
  EXPECT_EQ(PaletteReduce(pal, hist.data(), 0, 256, 0, 0, usage, Record), 3);
  std::set<uint32_t> got;
  for (int s = 0; s < 256; s++)
    if (pal[s * 3] || pal[s * 3 + 1] || pal[s * 3 + 2])
      got.insert((uint32_t)pal[s * 3] << 16 | pal[s * 3 + 1] << 8 | pal[s * 3 + 2]);
  // A part of a larger box takes its mean x 4 (63 -> 252), a split of two cells the six-to-eight
  // table (63 -> 255).
  ASSERT_EQ(got.size(), 3u);
  uint32_t pure[3] = {0xFF0000, 0x00FF00, 0x0000FF};
  for (uint32_t want : pure) {
    bool near = false;
    for (uint32_t c : got)
      near |= PaletteDistance(c, want) <= 300;
    EXPECT_TRUE(near) << std::hex << want;
  }
  ASSERT_GE(gSaid.size(), 2u);
  EXPECT_EQ(gSaid.front(), "1 Reducing the number of colors (1%)...");
  EXPECT_EQ(gSaid.back(), "1 Minimizing palette changes...");
}

TEST(Palette, EmptyHistogramAndTooSmallRangesLeaveThePalette) {
  std::vector<uint32_t> hist(PaletteHistogramCells, 0);
  uint8_t pal[768 + 16];
  memset(pal, 0x5A, sizeof pal);
  uint32_t usage[256] = {};
  EXPECT_EQ(PaletteReduce(pal, hist.data(), 10, 236, 0, 0, usage, nullptr), 0);
  hist[Cell(10, 20, 30)] = 5;
  hist[Cell(200, 20, 30)] = 5;
  // First slot 0 with 5 colours but 10 reserved low slots: no room, nothing written.
  EXPECT_EQ(PaletteReduce(pal, hist.data(), 0, 5, 10, 10, usage, nullptr), 0);
  EXPECT_EQ(PaletteReduce(pal, hist.data(), -3, 5, 0, 0, usage, nullptr), 0);
  EXPECT_EQ(PaletteReduce(pal, hist.data(), 256, 5, 0, 0, usage, nullptr), 0);
  for (uint8_t b : pal) EXPECT_EQ(b, 0x5A);
  // A range running past slot 255 is held to it.
  EXPECT_EQ(PaletteReduce(pal, hist.data(), 250, 100, 0, 0, usage, nullptr), 2);
  for (size_t i = 768; i < sizeof pal; i++) EXPECT_EQ(pal[i], 0x5A);
}

TEST(Palette, ReservedSlotsAreKeptAndTheirColoursLeaveTheHistogram) {
  std::vector<uint32_t> hist(PaletteHistogramCells, 0);
  uint8_t pal[768] = {};
  for (int i = 0; i < 10; i++) memcpy(pal + i * 3, kSystemColours[i], 3);
  for (int i = 0; i < 10; i++) memcpy(pal + (246 + i) * 3, kSystemColours[10 + i], 3);
  uint8_t before[768];
  memcpy(before, pal, 768);
  hist[Cell(255, 255, 255)] = 1000;  // white is a reserved colour: it takes no new slot
  for (uint32_t i = 0; i < 300; i++) hist[Cell(i % 200, (i * 7) % 256, (i * 13) % 256)] += 1 + i % 5;
  uint32_t usage[256] = {};
  int32_t made = PaletteReduce(pal, hist.data(), 0, 256, 10, 10, usage, nullptr);
  EXPECT_EQ(made, 236);
  EXPECT_EQ(hist[Cell(255, 255, 255)], 0u);
  EXPECT_EQ(memcmp(pal, before, 30), 0);
  EXPECT_EQ(memcmp(pal + 246 * 3, before + 246 * 3, 30), 0);
}

TEST(Palette, ZeroUsagePlacesByTheTieRules) {
  // Every cost 0: the tie rules (then smaller distance, then smaller |k - s|) decide, the same
  // way every time.
  std::vector<uint32_t> hist(PaletteHistogramCells, 0);
  for (uint32_t i = 0; i < 40; i++) hist[Cell(i * 6, 255 - i * 6, 128)] = 10 + i;
  uint32_t usage[256] = {};
  uint8_t a[768] = {}, b[768] = {};
  std::vector<uint32_t> h2 = hist;
  EXPECT_EQ(PaletteReduce(a, hist.data(), 0, 40, 0, 0, usage, nullptr), 40);
  EXPECT_EQ(PaletteReduce(b, h2.data(), 0, 40, 0, 0, usage, nullptr), 40);
  EXPECT_EQ(memcmp(a, b, 768), 0);
}

TEST(Palette, BusySlotsKeepNearColours) {
  // Last frame's palette had a dark red in slot 20 that filled the picture; the new colours
  // include one near it: it goes back into slot 20.
  std::vector<uint32_t> hist(PaletteHistogramCells, 0);
  hist[Cell(120, 8, 8)] = 5000;
  hist[Cell(8, 200, 8)] = 300;
  hist[Cell(8, 8, 200)] = 300;
  hist[Cell(240, 240, 240)] = 300;
  uint8_t pal[768] = {};
  pal[20 * 3] = 124;
  pal[20 * 3 + 1] = 10;
  pal[20 * 3 + 2] = 10;
  uint32_t usage[256] = {};
  usage[20] = 100000;
  // Four slots for four colours, slot 20 among them: the red goes there.
  EXPECT_EQ(PaletteReduce(pal, hist.data(), 18, 4, 0, 0, usage, nullptr), 4);
  uint32_t red = (uint32_t)pal[20 * 3] << 16 | pal[20 * 3 + 1] << 8 | pal[20 * 3 + 2];
  EXPECT_LE(PaletteDistance(red, 0x780808), 500u) << std::hex << red;
  // With room to spare the busy slot keeps its own colour, which changes nothing.
  memset(pal, 0, sizeof pal);
  pal[20 * 3] = 124;
  pal[20 * 3 + 1] = 10;
  pal[20 * 3 + 2] = 10;
  hist[Cell(120, 8, 8)] = 5000;
  hist[Cell(8, 200, 8)] = 300;
  hist[Cell(8, 8, 200)] = 300;
  hist[Cell(240, 240, 240)] = 300;
  EXPECT_EQ(PaletteReduce(pal, hist.data(), 16, 8, 0, 0, usage, nullptr), 4);
  EXPECT_EQ(pal[20 * 3], 124);
}

TEST(Palette, SplitErrorsAgainstADirectCount) {
  std::vector<uint32_t> hist(PaletteHistogramCells, 0);
  std::vector<uint32_t> cells;
  for (uint32_t i = 0; i < 50; i++) {
    uint32_t c = Cell((i * 37) % 256, (i * 91) % 256, (i * 53) % 256);
    if (!hist[c]) cells.push_back(c);
    hist[c] += 1 + i % 7;
  }
  PaletteSplit s = PaletteSplitBox(cells.data(), (uint32_t)cells.size(), hist.data());
  ASSERT_GT(s.lowCount, 0u);
  ASSERT_LT(s.lowCount, cells.size());
  auto errorOf = [&](uint32_t from, uint32_t to, uint32_t colour) {
    uint64_t e = 0;
    for (uint32_t i = from; i < to; i++) {
      int64_t d[3] = {(int64_t)(cells[i] >> 12 & 63) - (colour >> 18 & 63),
                      (int64_t)(cells[i] >> 6 & 63) - (colour >> 10 & 63),
                      (int64_t)(cells[i] & 63) - (colour >> 2 & 63)};
      e += hist[cells[i]] * (uint64_t)(30 * d[0] * d[0] + 58 * d[1] * d[1] + 12 * d[2] * d[2]);
    }
    return e;
  };
  EXPECT_EQ(errorOf(0, s.lowCount, s.lowColour), s.lowError);
  EXPECT_EQ(errorOf(s.lowCount, (uint32_t)cells.size(), s.highColour), s.highError);
}

TEST(Palette, HistogramCountersStopAtTheTop) {
  std::vector<uint32_t> hist(PaletteHistogramCells, 0);
  hist[Cell(0, 0, 0)] = 0xFFFFFFFEu;
  uint32_t pixels[4] = {0, 0, 0, 0x00FFFFFF};
  PaletteHistogramAdd(hist.data(), PixelSource{(const uint8_t*)pixels, 16, 32, nullptr}, 4, 1);
  EXPECT_EQ(hist[Cell(0, 0, 0)], 0xFFFFFFFFu);
  EXPECT_EQ(hist[Cell(255, 255, 255)], 1u);
  // Such counts still split exactly.
  hist[Cell(128, 128, 128)] = 0xFFFFFFFFu;
  uint8_t pal[768] = {};
  EXPECT_EQ(PaletteReduce(pal, hist.data(), 0, 256, 0, 0, nullptr, nullptr), 3);
}

TEST(Palette, Distance) {
  EXPECT_EQ(PaletteDistance(0, 0), 0u);
  EXPECT_EQ(PaletteDistance(0x000000, 0xFFFFFF), 44167u);  // 100 x 255 x sqrt(3)
  EXPECT_EQ(PaletteDistance(0x030000, 0x000400), 500u);
  EXPECT_EQ(SixToEight(63), 255u);
  EXPECT_EQ(SixToEight(16), 65u);
}

}  // namespace
