// The table values the conversion formulas give at their edges, and when YUV_init rebuilds.
#include <gtest/gtest.h>

#include "display/yuv_tables.h"

namespace {

TEST(YuvTables, ColourEdgeValues) {
  // The tables are one global shared by all the tests, so each test first selects the type it
  // needs.
  YUV_init(3);
  // Pairs of Y and table value. Y below 16 stays at 0 and Y above 235 stays at 254.
  const int luma[][2] = {{16, 0}, {17, 1}, {100, 97}, {128, 130}, {235, 254}, {255, 254}, {0, 0}};
  for (auto& c : luma) EXPECT_EQ(g_yuv.luma[c[0]], c[1]) << "Y " << c[0];
  struct Chroma { int v, cbBlue, crGreen, cbGreen, crRed; };
  const Chroma chroma[] = {{16, -225, 91, 43, -178}, {128, 0, 0, 0, 0}, {127, -2, 0, 0, -1},
                           {129, 2, 0, 0, 1}, {0, -258, 104, 50, -204}, {255, 256, -103, -49, 202}};
  for (auto& c : chroma) {
    EXPECT_EQ(g_yuv.master.cbToBlue[c.v], c.cbBlue) << c.v;
    EXPECT_EQ(g_yuv.master.crToGreen[c.v], c.crGreen) << c.v;
    EXPECT_EQ(g_yuv.master.cbToGreen[c.v], c.cbGreen) << c.v;
    EXPECT_EQ(g_yuv.master.crToRed[c.v], c.crRed) << c.v;
    // The low 16 bits stand in both halves: -225 is 0xFF1F, giving 0xFF1FFF1F.
    EXPECT_EQ(g_yuv.master.cbToBluePacked[c.v], ((uint32_t)c.cbBlue & 0xFFFF) * 0x10001u);
  }
  // Grey has a scale of its own: Y 235 reaches 255 here but 254 in the luma table.
  const uint8_t g32[][2] = {{16, 0}, {17, 1}, {89, 85}, {128, 130}, {234, 253}, {235, 255}};
  for (auto& c : g32) EXPECT_EQ(g_yuv.grey32[c[0]], c[1] * 0x10101u) << (int)c[0];
  // Only the top four bits of alpha survive, placed in bits 12 to 15.
  EXPECT_EQ(g_yuv.alpha4444[0x7F], 0x7000);
  EXPECT_EQ(g_yuv.alpha4444[0xFF], 0xF000);
}

TEST(YuvTables, ClampMarginsCoverEverySum) {
  YUV_init(10);
  // U = 0 with the darkest luminance sums to -258; the brightest sum is 510.
  EXPECT_EQ(g_yuv.lumaClamp[0][g_yuv.working.cbToBlue[0]], 0);
  EXPECT_EQ(g_yuv.lumaClamp[255][g_yuv.working.cbToBlue[255]], 255);
  // kClampBase moves the index up so that a negative sum, here 0 - 258, still lands inside the
  // table.
  EXPECT_EQ(g_yuv.fieldPlain[0][kClampBase + g_yuv.luma[0] + g_yuv.working.cbToBlue[0]], 0u);
  // 510 is 254 + 256, the largest luma and blue terms; it saturates to a full five-bit red field.
  EXPECT_EQ(g_yuv.fieldPlain[2][kClampBase + 510], 0xF800u);
}

TEST(YuvTables, PackingFollowsTheType) {
  YUV_init(10);
  // Mid grey gives 16, 32 and 16 in fields of 5, 6 and 5 bits: 0x8000 + 0x400 + 0x10.
  EXPECT_EQ(g_yuv.grey16[128], 0x8410);
  EXPECT_EQ(g_yuv.grey16[235], 0xFFFF);
  EXPECT_EQ(g_yuv.grey16Pair[128], 0x84108410u);
  // Rebuilt only when the type changes; -1 never changes anything.
  g_yuv.grey16[200] = 0x1234;
  YUV_init(10);
  YUV_init(0xFFFFFFFFu);
  // The planted value would be overwritten by a rebuild, so finding it shows that neither call did
  // one.
  EXPECT_EQ(g_yuv.grey16[200], 0x1234);
  EXPECT_EQ(g_yuv.builtType, 10);
  YUV_init(7);
  EXPECT_EQ(g_yuv.grey16[128], 0x888);
  EXPECT_EQ(g_yuv.builtType, 7);
  YUV_init(11);   // Rgb556: blue 6 bits at 0, green 5 at 6, red 5 at 11
  EXPECT_EQ(g_yuv.fieldPlain[0][kClampBase + 255], 0x3Fu);
  EXPECT_EQ(g_yuv.fieldPlain[1][kClampBase + 255], 0x7C0u);
  EXPECT_EQ(g_yuv.fieldPlain[2][kClampBase + 255], 0xF800u);
  YUV_init(12);   // Rgb466: blue 6 at 0, green 6 at 6, red 4 at 12
  EXPECT_EQ(g_yuv.fieldPlain[1][kClampBase + 255], 0xFC0u);
  EXPECT_EQ(g_yuv.fieldPlain[2][kClampBase + 255], 0xF000u);
  // The shifted table holds the field in the upper half-word, the replicated one in both halves.
  EXPECT_EQ(g_yuv.fieldShifted[2][kClampBase + 255], 0xF0000000u);
  EXPECT_EQ(g_yuv.fieldReplicated[0][kClampBase + 255], 0x3F003Fu);
}

TEST(YuvTables, ExchangeComesBackStraight) {
  YUV_init(3);
  YuvSelectChromaSet(true);
  // The exchange crosses the tables: working blue takes the master's red, and the two green tables
  // trade places.
  EXPECT_EQ(g_yuv.working.cbToBlue[200], g_yuv.master.crToRed[200]);
  EXPECT_EQ(g_yuv.working.cbToGreen[200], g_yuv.master.crToGreen[200]);
  YuvSelectChromaSet(false);
  // Compares the full set, so a table left exchanged would be noticed.
  EXPECT_EQ(0, memcmp(&g_yuv.working, &g_yuv.master, sizeof g_yuv.master));
}

}  // namespace
