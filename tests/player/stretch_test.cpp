// The shown size: the size requests against the movie and the screen, the stretch bits they ask
// for, and exact doubling handed to the converters as a scale mode.
#include <stdint.h>

#include <gtest/gtest.h>

#include "display/buffer_flags.h"
#include "player/player_settings.h"

namespace {

constexpr uint32_t kWidthBase = 0x10000000, kHeightBase = 0x1000000;

TEST(StretchFactor, RequestsAndTheirBits) {
  struct Case {
    int32_t a, c;
    uint32_t movie, screen;
    uint32_t shown, bits;   // bits as multiples of the width base
  } cases[] = {
      {800, 1, 640, 1024, 800, 0x40000000},        // larger
      {320, 1, 640, 1024, 320, 0x20000000},        // exact divisor
      {1280, 1, 640, 1024, 1280, 0x80000000},      // exact multiple
      {300, 1, 640, 1024, 300, 0x10000000},        // smaller
      {640, 1, 640, 1024, 640, 0},
      {1601, 2, 640, 1024, 800, 0x40000000},       // a fraction of pixels is cut
      {0, 0, 640, 1024, 640, 0},                   // none
      {0, 1, 640, 1024, 640, 0},
      {800, 0, 640, 1024, 640, 0},
      {-1, 1, 640, 1024, 1024, 0x40000000},        // the screen
      {-1, 1, 640, 1280, 1280, 0x80000000},
      {-1, 1, 640, 640, 640, 0},
      {-2, 1, 640, 1024, 1280, 0x80000000},        // factors
      {-3, 2, 640, 1024, 960, 0x40000000},
      {-1, 2, 640, 1024, 320, 0x20000000},
      {-1, 3, 640, 1024, 213, 0x10000000},
      {-100000, 1, 640, 1024, 64000000, 0x80000000},   // the product needs 64 bits on the way
      // Less than a pixel, or a screen of no size, is no request: no division by a zero size.
      {1, 2, 640, 1024, 640, 0},                   // "/W0.5"
      {-1, 10, 5, 1024, 5, 0},
      {-1, 1, 640, 0, 640, 0},
      {5, -1, 640, 1024, 640, 0},                  // no fraction has a negative denominator
  };
  for (const Case& c : cases) {
    uint32_t flags = 0x2;   // bits already set stay
    uint32_t shown = StretchFactor(c.a, kWidthBase, &flags, c.c, c.movie, c.screen);
    EXPECT_EQ(shown, c.shown) << c.a << "/" << c.c << " on " << c.movie;
    EXPECT_EQ(flags, c.bits | 0x2) << c.a << "/" << c.c << " on " << c.movie;
  }
}

TEST(StretchFactor, HeightBitsAndExtremes) {
  uint32_t flags = 0;
  EXPECT_EQ(StretchFactor(480, kHeightBase, &flags, 1, 240, 768), 480u);
  EXPECT_EQ(flags, 0x8000000u);
  flags = 0;
  EXPECT_EQ(StretchFactor(120, kHeightBase, &flags, 1, 240, 768), 120u);
  EXPECT_EQ(flags, 0x2000000u);
  // The largest factor still gives a size that fits a signed window coordinate.
  flags = 0;
  EXPECT_EQ(StretchFactor(INT32_MIN, kWidthBase, &flags, 1, 640, 1024), 0x7FFFFFFFu);
  EXPECT_EQ(flags, 0x40000000u);
  flags = 0;
  EXPECT_EQ(StretchFactor(INT32_MAX, kWidthBase, &flags, 1, 0xFFFFFFFF, 1024), 0x7FFFFFFFu);
  EXPECT_EQ(flags, 0x10000000u);
}

struct Shown {
  ShownSize size;
  uint32_t flags, scaleMode, displayWidth, displayHeight;
};

Shown ShowMovie(const char* command, uint32_t width, uint32_t height, uint32_t scaleMode,
                uint32_t screenW = 1024, uint32_t screenH = 768) {
  char buffer[kCommandBufferSize];
  AssembleCommandBuffer(buffer, "", command);
  PlayerSettings s;
  InitPlayerSettings(&s, screenW, screenH);
  ParsePlayerSwitches(buffer, &s, nullptr);
  EXPECT_FALSE(CommandNeedsHelp(buffer)) << command;
  Shown r;
  r.flags = s.bufferFlags;
  r.scaleMode = scaleMode;
  r.displayWidth = width;
  r.displayHeight = height;
  r.size = ShownSizeForMovie(&s, &r.flags, width, height, &r.scaleMode, &r.displayWidth,
                             &r.displayHeight);
  return r;
}

TEST(StretchDoubling, ExactDoublingBecomesAScaleMode) {
  struct Case {
    const char* command;
    uint32_t scaleIn;
    uint32_t shownW, shownH, flags, scaleOut, displayW, displayH;
  } cases[] = {
      {"/W-2 /H-2 a", 0, 640, 480, 0, 4, 640, 480},
      {"/W-2 a", 0, 640, 240, 0, 3, 640, 240},
      {"/H-2 a", 0, 320, 480, 0, 1, 320, 480},
      {"/W640 /H480 a", 0, 640, 480, 0, 4, 640, 480},
      {"/W-2 /H-2 /B2 /D8 a", 0, 640, 480, kBufferChangeMode | 2, 4, 640, 480},
      // Full screen on a screen of twice the movie's size is exact doubling too.
      {"/W-1 /H-1 /D8 a", 0, 640, 480, kBufferChangeMode, 4, 640, 480},
      // A movie with a scale mode of its own keeps it, and the stretch stays.
      {"/W-2 /H-2 a", 2, 640, 480, 0x88000000, 2, 320, 240},
      // Other sizes stretch.
      {"/W800 a", 0, 800, 240, 0x40000000, 0, 320, 240},
      {"/W-2 /H-3 a", 0, 640, 720, 0x80000000 | 0x8000000, 0, 320, 240},
      {"/W-4 /H-4 a", 0, 1280, 960, 0x88000000, 0, 320, 240},
      {"/W-1 /H-1 a", 0, 1024, 768, 0x40000000 | 0x4000000, 0, 320, 240},
      {"a", 0, 320, 240, 0, 0, 320, 240},
      {"/W0.5 /H0.5 a", 0, 320, 240, 0, 0, 320, 240},
  };
  for (const Case& c : cases) {
    Shown r = ShowMovie(c.command, 320, 240, c.scaleIn);
    EXPECT_EQ(r.size.width, c.shownW) << c.command;
    EXPECT_EQ(r.size.height, c.shownH) << c.command;
    EXPECT_EQ(r.flags, c.flags) << c.command;
    EXPECT_EQ(r.scaleMode, c.scaleOut) << c.command;
    EXPECT_EQ(r.displayWidth, c.displayW) << c.command;
    EXPECT_EQ(r.displayHeight, c.displayH) << c.command;
  }
}

}  // namespace
