// What the open derives from the caller's settings: scaled size, frame range, clip window and
// rates, over a record filled as a probe leaves it.
#include <gtest/gtest.h>
#include <string.h>

#include "media/graphics/gfile_record.h"

namespace {

struct Source {
  int32_t width, height;
  uint32_t frames;
  int32_t num, den;
};

GFileRecord Probed(const Source& s) {
  GFileRecord r;
  memset(&r, 0, sizeof r);
  r.sourceWidth = s.width;
  r.sourceHeight = s.height;
  r.sourceFrames = s.frames;
  r.sourceNumerator = s.num;
  r.sourceDenominator = s.den;
  r.depth = 8;
  return r;
}

TEST(GFileDerive, ScaledSizes) {
  struct Case {
    int32_t wr, hr;
    uint32_t flags;
    int32_t w, h;
  } cases[] = {
      {-1500, 0, 0, 320, 480},   // per mille of the source
      {-2, 0, 0, 1280, 480},     // a multiple
      {-1, 240, 0, 320, 240},    // the aspect ratio from the other request
      {320, -1, 0, 320, 240},
      {-1, -1, 0, 640, 480},
      {-1, 0, 0, 640, 480},      // a height request of 0 is the source height
      {0, 0, kGFileHalveWidth | kGFileHalveHeight, 320, 240},
      {1, 1, kGFileHalveWidth | kGFileHalveHeight, 1, 1},  // halved to 0 becomes 1
      {-1001, 0, 0, 1, 480},     // 1 per mille of 640 rounds to 0, then 1
  };
  for (const Case& c : cases) {
    GFileRecord r = Probed({640, 480, 10, 25, 1});
    r.widthRequest = c.wr;
    r.heightRequest = c.hr;
    ASSERT_TRUE(GFileDerive(&r, c.flags, 0, 0, 0, 0)) << c.wr << " " << c.hr;
    EXPECT_EQ(r.scaledWidth, c.w) << c.wr << " " << c.hr;
    EXPECT_EQ(r.scaledHeight, c.h) << c.wr << " " << c.hr;
    EXPECT_EQ(r.outputWidth, c.w);
    EXPECT_EQ(r.outputPitch, (c.w + 3) & ~3);
    EXPECT_EQ(r.depth, (c.w == 640 && c.h == 480) ? 8u : 32u);
    EXPECT_EQ(r.inputDepth, 8u);
  }
}

TEST(GFileDerive, SizesThatCannotBeAllocatedAreRefused) {
  struct Case {
    int32_t sw, sh, wr, hr, ow, oh;
  } cases[] = {
      {640, 480, -3000000, 0, 0, 0},       // 2999 x 640 columns
      {640, 480, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0},
      {640, 480, 0, 0, 100000, 10},         // an output window beyond any buffer
      {640, 480, 0, 0, 16384, 16384},       // 1 GB of pixels
      {0, 480, 0, 0, 0, 0},                 // a source without columns
      {640, -5, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    GFileRecord r = Probed({c.sw, c.sh, 10, 25, 1});
    r.widthRequest = c.wr;
    r.heightRequest = c.hr;
    EXPECT_FALSE(GFileDerive(&r, 0, 0, 0, c.ow, c.oh)) << c.sw << " " << c.wr << " " << c.ow;
  }
}

TEST(GFileDerive, FrameRange) {
  struct Case {
    uint32_t frames;
    int32_t first, last;
    uint32_t skip, count;
  } cases[] = {
      {40, 0, 0, 0, 40}, {40, 50, 0, 39, 1}, {40, 5, 9, 4, 5}, {40, 9, 5, 8, 1}, {40, 1, 100, 0, 40},
  };
  for (const Case& c : cases) {
    GFileRecord r = Probed({64, 48, c.frames, 25, 1});
    ASSERT_TRUE(GFileDerive(&r, 0, c.first, c.last, 0, 0));
    EXPECT_EQ(r.skip, c.skip) << c.first << "-" << c.last;
    EXPECT_EQ(r.sourceFrames, c.count) << c.first << "-" << c.last;
    EXPECT_EQ(r.totalSourceFrames, c.frames);
  }
  // An input without frames has nothing to deliver: the open fails.
  GFileRecord r = Probed({64, 48, 0, 25, 1});
  EXPECT_FALSE(GFileDerive(&r, 0, 0, 0, 0, 0));
}

TEST(GFileDerive, Rates) {
  struct Case {
    int32_t num, den;      // source
    int32_t args[4];       // forced, adjusted
    uint32_t frames;
    int32_t forced[2], adjusted[2];
    int32_t period;
    uint32_t outputFrames;
  } cases[] = {
      {15, 1, {0, 0, 30, 1}, 100, {15, 1}, {30, 1}, -3333, 200},
      {30, 1, {0, 0, 25, 1}, 30, {30, 1}, {25, 1}, -4000, 25},
      {24, 1, {0, 0, 30, 1}, 24, {24, 1}, {30, 1}, -3333, 30},
      {2997, 100, {0, 0, 0, 0}, 10, {2997, 100}, {2997, 100}, -3336, 10},
      {30, 2, {10, 1, 0, 0}, 10, {10, 1}, {10, 1}, -10000, 10},  // reduced, then forced
      {10, 1, {0, 0, 1, 1000}, 5, {10, 1}, {10, 1}, -10000, 5},  // no output frame: ignored
      {0, 0, {0, 0, 0, 0}, 5, {15, 1}, {15, 1}, -6666, 5},       // no rate of its own: 15
      {25, 0, {-30, 1, 20, -1}, 5, {15, 1}, {15, 1}, -6666, 5},  // rates not positive
  };
  for (const Case& c : cases) {
    GFileRecord r = Probed({64, 48, c.frames, c.num, c.den});
    memcpy(r.rateArguments, c.args, sizeof c.args);
    ASSERT_TRUE(GFileDerive(&r, 0, 0, 0, 0, 0));
    EXPECT_EQ(r.forcedNumerator, c.forced[0]) << c.num << "/" << c.den;
    EXPECT_EQ(r.forcedDenominator, c.forced[1]) << c.num << "/" << c.den;
    EXPECT_EQ(r.adjustedNumerator, c.adjusted[0]) << c.num << "/" << c.den;
    EXPECT_EQ(r.adjustedDenominator, c.adjusted[1]) << c.num << "/" << c.den;
    EXPECT_EQ(r.framePeriod, c.period) << c.num << "/" << c.den;
    EXPECT_EQ(r.outputFrames, c.outputFrames) << c.num << "/" << c.den;
  }
}

TEST(GFileDerive, ClipAxis) {
  struct Case {
    int32_t start, window, size;
    int32_t source, copy, before, after;
  } cases[] = {
      {-10, 100, 50, 0, 50, 10, 40},  // wider than the picture on both sides
      {-10, 5, 50, 0, 0, 0, 0},       // wholly before it
      {-10, 30, 50, 0, 20, 10, 0},
      {10, 20, 50, 10, 20, 0, 0},
      {40, 20, 50, 40, 10, 0, 10},
      {50, 20, 50, 50, 0, 0, 20},
      {60, 20, 50, 0, 0, 0, 0},       // wholly after it
  };
  for (const Case& c : cases) {
    int32_t source, copy, before, after;
    GFileClipAxis(c.start, c.window, c.size, &source, &copy, &before, &after);
    EXPECT_EQ(source, c.source) << c.start << "+" << c.window;
    EXPECT_EQ(copy, c.copy) << c.start << "+" << c.window;
    EXPECT_EQ(before, c.before) << c.start << "+" << c.window;
    EXPECT_EQ(after, c.after) << c.start << "+" << c.window;
  }
  GFileRecord r = Probed({50, 40, 1, 15, 1});
  r.clipXRequest = -10;
  r.clipYRequest = 5;
  ASSERT_TRUE(GFileDerive(&r, 0, 0, 0, 100, 20));
  EXPECT_EQ(r.leftMargin, -10);  // stored as minus the columns before the copied area
  EXPECT_EQ(r.rightMargin, 40);
  EXPECT_EQ(r.copyWidth, 50);
  EXPECT_EQ(r.clipSourceY, 5);
  EXPECT_EQ(r.copyHeight, 20);
  EXPECT_EQ(r.topMargin, 0);
}

}  // namespace
