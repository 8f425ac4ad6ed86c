// Halftoning: flat areas, hard edges and dark gradients are copied, a gentle gradient is
// dithered, the level rule at 250, short images only converted.
#include <gtest/gtest.h>

#include <vector>

#include "media/picture/halftone.h"

namespace {

// A w x h 24-bit image (B, G, R) from a function of (x, y) giving 0x00RRGGBB.
template <class F>
std::vector<uint8_t> Image(uint32_t w, uint32_t h, F f) {
  std::vector<uint8_t> v;
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++) {
      uint32_t p = f(x, y);
      v.insert(v.end(), {(uint8_t)p, (uint8_t)(p >> 8), (uint8_t)(p >> 16)});
    }
  return v;
}

std::vector<uint8_t> HalftoneOf(const std::vector<uint8_t>& src, uint32_t w, uint32_t h) {
  std::vector<uint8_t> out(w * h * 3 + 1);
  Halftone(out.data(), PixelSource{src.data(), (int32_t)w * 3, 24, nullptr}, w, h);
  out.pop_back();
  return out;
}

TEST(Halftone, UntouchedAreas) {
  struct {
    const char* what;
    uint32_t (*f)(uint32_t, uint32_t);
  } cases[] = {
      {"flat", [](uint32_t, uint32_t) { return 0x808080u; }},
      {"hard edge", [](uint32_t x, uint32_t) { return x < 4 ? 0x404040u : 0x464646u; }},  // 18
      {"dark gradient", [](uint32_t x, uint32_t y) { return (x + y) * 0x010101u; }},  // below 32
  };
  for (auto& c : cases) {
    auto src = Image(8, 8, c.f);
    EXPECT_EQ(HalftoneOf(src, 8, 8), src) << c.what;
  }
}

TEST(Halftone, GentleGradientIsDithered) {
  // Range sum 3 x 2 = 6 in every inner neighbourhood, bright enough.
  auto src = Image(16, 16, [](uint32_t x, uint32_t) { return (0x80 + x) * 0x010101u; });
  auto out = HalftoneOf(src, 16, 16);
  EXPECT_NE(out, src);
  for (uint32_t y = 1; y < 15; y++)
    for (uint32_t x = 1; x < 15; x++)
      for (int c = 0; c < 3; c++) EXPECT_EQ(out[(y * 16 + x) * 3 + c] % 16, 0);
  // The border is copied.
  for (uint32_t x = 0; x < 16; x++) EXPECT_EQ(out[x * 3], src[x * 3]);
}

TEST(Halftone, LevelRule) {
  // 250 in every channel of two inner pixels of a gentle neighbourhood (248 around). The first
  // inner row starts at index 56 + 8 - 1 = 63; its pixels take 55 (threshold 13, not below the
  // low bits 10: 240) and 47 (threshold 7: 240 + 16 held to 255).
  auto src = Image(4, 3, [](uint32_t x, uint32_t y) {
    return (y == 1 && (x == 1 || x == 2)) ? 0xFAFAFAu : 0xF8F8F8u;
  });
  auto out = HalftoneOf(src, 4, 3);
  EXPECT_EQ(kHalftoneThresholds[55], 13);
  EXPECT_EQ(kHalftoneThresholds[47], 7);
  for (int c = 0; c < 3; c++) {
    EXPECT_EQ(out[(4 + 1) * 3 + c], 240);
    EXPECT_EQ(out[(4 + 2) * 3 + c], 255);
  }
}

TEST(Halftone, OneOrTwoRowsAreOnlyConverted) {
  auto f = [](uint32_t x, uint32_t) { return (0x80 + x / 2) * 0x010101u; };
  for (uint32_t h : {1u, 2u}) {
    auto src = Image(16, h, f);
    EXPECT_EQ(HalftoneOf(src, 16, h), src);
  }
  auto narrow = Image(2, 9, f);
  EXPECT_EQ(HalftoneOf(narrow, 2, 9), narrow);
}

TEST(Halftone, SixteenBitAndPaletteInputsReadTheirColours) {
  // A 5-5-5 picture and an 8-bit one with the same colours halftone like their 24-bit form.
  const uint32_t w = 12, h = 10;
  auto f = [](uint32_t x, uint32_t y) { return (0x80u + (x + y) / 2 * 8) * 0x010101u & 0xF8F8F8u; };
  auto src24 = Image(w, h, f);
  std::vector<uint8_t> src16, src8, pal(768);
  for (uint32_t i = 0; i < w * h; i++) {
    uint32_t p = f(i % w, i / w);
    uint32_t v = (p >> 19 & 31) << 10 | (p >> 11 & 31) << 5 | (p >> 3 & 31);
    src16.insert(src16.end(), {(uint8_t)v, (uint8_t)(v >> 8)});
    uint8_t idx = (uint8_t)(p & 255);
    src8.push_back(idx);
    pal[idx * 3] = pal[idx * 3 + 1] = pal[idx * 3 + 2] = idx;
  }
  auto want = HalftoneOf(src24, w, h);
  std::vector<uint8_t> out(w * h * 3 + 1);
  Halftone(out.data(), PixelSource{src16.data(), (int32_t)w * 2, 16, nullptr}, w, h);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end() - 1), want);
  Halftone(out.data(), PixelSource{src8.data(), (int32_t)w, 8, pal.data()}, w, h);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end() - 1), want);
}

}  // namespace
