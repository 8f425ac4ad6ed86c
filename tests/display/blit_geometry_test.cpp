// The blitting buffer's arithmetic that needs no display.
#include <gtest/gtest.h>

#include <vector>

#include "display/blit_geometry.h"

namespace {

TEST(BlitGeometry, PixelFormatsToSurfaceTypes) {
  struct Case { SurfacePixelFormat f; int32_t type; };
  // Swapping the red and blue masks at 24 or 32 bits moves to the neighbouring type, as 1 to 2 or
  // 3 to 4, and an alpha mask selects another type again. The bit count matters too: the 5-5-5
  // masks give 9 at 16 bits but -1 at 15.
  const Case cases[] = {
      {{true, FourCC('U', 'Y', 'V', 'Y'), 16, false, 0, 0, 0, 0}, 14},
      {{true, FourCC('Y', 'V', '1', '2'), 12, false, 0, 0, 0, 0}, 15},
      {{true, FourCC('Y', 'U', 'Y', '2'), 16, false, 0, 0, 0, 0}, 13},
      {{true, FourCC('I', '4', '2', '0'), 12, false, 0, 0, 0, 0}, -1},
      {{false, 0, 8, false, 0, 0, 0, 0}, 0},
      {{false, 0, 24, false, 0xFF0000, 0xFF00, 0xFF, 0}, 1},
      {{false, 0, 24, false, 0xFF, 0xFF00, 0xFF0000, 0}, 2},
      {{false, 0, 32, false, 0xFF0000, 0xFF00, 0xFF, 0}, 3},
      {{false, 0, 32, false, 0xFF, 0xFF00, 0xFF0000, 0}, 4},
      {{false, 0, 32, true, 0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 5},
      {{false, 0, 32, true, 0xFF, 0xFF00, 0xFF0000, 0xFF000000}, 6},
      {{false, 0, 16, false, 0xF800, 0x7E0, 0x1F, 0}, 10},
      {{false, 0, 16, true, 0x7C00, 0x3E0, 0x1F, 0x8000}, 8},
      {{false, 0, 16, false, 0x7C00, 0x3E0, 0x1F, 0}, 9},
      {{false, 0, 16, true, 0xF00, 0xF0, 0xF, 0xF000}, 7},
      // The 16-bit layouts the converters write for types 11 and 12.
      {{false, 0, 16, false, 0xF800, 0x7C0, 0x3F, 0}, 11},
      {{false, 0, 16, false, 0xF000, 0xFC0, 0x3F, 0}, 12},
      // Six-bit red layouts that no converter writes are unknown.
      {{false, 0, 16, false, 0xFC00, 0x3E0, 0x1F, 0}, -1},
      {{false, 0, 16, false, 0xFC00, 0x3F0, 0xF, 0}, -1},
      {{false, 0, 15, false, 0x7C00, 0x3E0, 0x1F, 0}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(SurfaceTypeOfFormat(c.f), c.type) << c.f.bits << " " << std::hex << c.f.red;
}

TEST(BlitGeometry, DibRowsAndBounds) {
  EXPECT_EQ(DibWidth(321, 2), 336u);
  EXPECT_EQ(DibPitch(336, 2), 672u);
  EXPECT_EQ(DibWidth(321, 3), 330u);
  // 330 pixels of 3 bytes make 990, rounded up to 992 so that the row ends on a 4-byte boundary.
  // The 2 and 4 byte rows here already do.
  EXPECT_EQ(DibPitch(330, 3), 992u);
  EXPECT_EQ(DibWidth(321, 4), 328u);
  EXPECT_EQ(DibPitch(328, 4), 1312u);
  EXPECT_EQ(DibWidth(0xFFFFFFF0u, 4), 0u);   // no wrap for sizes from a damaged file
  EXPECT_TRUE(BufferSizeFits(1920, 1080, 4));
  // 65536 * 65536 * 4 is 2^34, which a 32-bit size cannot hold.
  EXPECT_FALSE(BufferSizeFits(65536, 65536, 4));
  EXPECT_FALSE(BufferSizeFits(0, 10, 4));
}

TEST(BlitGeometry, StretchClassesAndAlignment) {
  // The last argument is the shift of a four-bit group: 8 for exact doubling, 4 for other
  // enlargement, 2 for exact halving, 1 for other reduction and 0 for equal sizes. Shifts 28 and
  // 24 keep two such results apart in one word.
  EXPECT_EQ(StretchClass(320, 320, 28), 0u);
  EXPECT_EQ(StretchClass(320, 640, 28), 0x80000000u);
  EXPECT_EQ(StretchClass(320, 160, 28), 0x20000000u);
  EXPECT_EQ(StretchClass(320, 500, 28), 0x40000000u);
  EXPECT_EQ(StretchClass(320, 300, 28), 0x10000000u);
  EXPECT_EQ(StretchClass(240, 480, 24), 0x8000000u);
  EXPECT_EQ(StretchClass(240, 100, 24), 0x1000000u);
  EXPECT_EQ(AlignClientX(13, 3), 16);
  EXPECT_EQ(AlignClientX(13, 4), 14);
  EXPECT_EQ(AlignClientX(13, 2), 16);
  EXPECT_EQ(AlignClientX(16, 3), 16);
  // Rounding goes upwards, not away from zero, so -3 becomes 0.
  EXPECT_EQ(AlignClientX(-3, 2), 0);
}

TEST(BlitGeometry, CapabilitiesAndColourKey) {
  // Distinct powers of two let the checks below switch on one capability at a time.
  const FxCapBits bits = {1, 2, 4, 8, 16, 32, 64, 128};
  // The results use the bit groups of StretchClass. Arbitrary enlargement also grants exact
  // doubling (8 + 4 = 0xC), while the doubling capability alone grants only 8; reduction works
  // likewise with 3 and 2.
  EXPECT_EQ(StretchCapsFromFx(1, bits), 0xC0000000u);
  EXPECT_EQ(StretchCapsFromFx(2, bits), 0x80000000u);
  EXPECT_EQ(StretchCapsFromFx(4, bits), 0x30000000u);
  EXPECT_EQ(StretchCapsFromFx(8, bits), 0x20000000u);
  EXPECT_EQ(StretchCapsFromFx(16 | 64, bits), 0xF000000u);
  EXPECT_EQ(StretchCapsFromFx(255, bits), 0xFF000000u);
  // The key takes the lowest bit of both masks: 0x10000 + 1 here, and 0x800 + 1 for the 16-bit
  // masks. With 8 bits there are no masks and the key is 253.
  EXPECT_EQ(ColourKeyOf(32, 0xFF0000, 0xFF), 0x10001u);
  EXPECT_EQ(ColourKeyOf(16, 0xF800, 0x1F), 0x801u);
  EXPECT_EQ(ColourKeyOf(8, 0, 0), 253u);
}

TEST(BlitGeometry, ClearPatterns) {
  // The odd width leaves half a pixel pair at the end of a row, and the pitch leaves 6 bytes of
  // padding after the 10 cleared ones.
  const uint32_t w = 5, h = 4, pitch = 16;
  struct Case { int32_t type; uint8_t first[4]; };
  const Case cases[] = {{13, {0, 0x80, 0, 0x80}}, {14, {0x80, 0, 0x80, 0}}, {3, {0, 0, 0, 0}}};
  for (const Case& c : cases) {
    std::vector<uint8_t> s(pitch * h + 8, 0xEE);
    ClearSurfaceRows(s.data(), pitch, w, h, c.type, 2);
    for (int i = 0; i < 4; i++) EXPECT_EQ(s[i], c.first[i]) << c.type;
    if (c.type != 3) {
      EXPECT_EQ(s[8], c.first[0]);   // the odd last pixel: one half pair
      EXPECT_EQ(s[9], c.first[1]);
      EXPECT_EQ(s[10], 0xEE);
    } else {
      EXPECT_EQ(s[9], 0);
      EXPECT_EQ(s[10], 0xEE);      // width x the screen's 2 bytes
    }
  }
  // An 8x4 picture has 32 luma bytes, then two chroma planes of 4x2, 16 bytes together. The last 8
  // bytes are a guard. Black is 16 in luma and 128 in chroma.
  std::vector<uint8_t> yv12(8 * 4 + 2 * 4 * 2 + 8, 0xEE);
  ClearSurfaceRows(yv12.data(), 8, 8, 4, 15, 1);
  EXPECT_EQ(yv12[0], 16);
  EXPECT_EQ(yv12[31], 16);
  for (int i = 32; i < 48; i++) EXPECT_EQ(yv12[i], 128) << i;
  EXPECT_EQ(yv12[48], 0xEE);
  std::vector<uint8_t> kept(64, 0xEE);
  // These types are not cleared at all, so the fill value must survive throughout the buffer.
  for (int32_t t : {2, 4, 5, 6, 7, 8}) ClearSurfaceRows(kept.data(), 16, 4, 4, t, 4);
  for (uint8_t b : kept) EXPECT_EQ(b, 0xEE);
}

}  // namespace
