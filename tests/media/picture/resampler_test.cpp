// The resampler's cases: the triangle kernel's exact ends and midpoints, a one-pixel source,
// the byte rule at 254.5, and all four channels filtered from every source depth.
#include <gtest/gtest.h>

#include <vector>

#include "media/picture/resampler.h"

namespace {

// One weight table set serves the whole call and is freed before returning. Pixels are packed
// 32-bit words, so the pitches are sw * 4 and tw * 4 bytes, and src must hold at least sw * sh of
// them.
std::vector<uint32_t> Resample(uint32_t kernel, const std::vector<uint32_t>& src, uint32_t sw,
                               uint32_t sh, uint32_t tw, uint32_t th) {
  Resampler* r = ResamplerCreate(kernel, tw, th, sw, sh);
  EXPECT_NE(r, nullptr);
  std::vector<uint32_t> out(tw * th);
  PixelSource s{(const uint8_t*)src.data(), (int32_t)sw * 4, 32, nullptr};
  ResamplerApply(r, (uint8_t*)out.data(), (int32_t)tw * 4, s);
  ResamplerFree(r);
  return out;
}

// The expected values put output i at input position i / 2, three input steps spread over six
// output steps. Even outputs therefore land exactly on an input pixel, and output 1 lies at 0.5,
// where both weights are one half: (0x10 + 0x30) / 2 = 0x20 in the top channel.
TEST(Resampler, TriangleFourToSeven) {
  std::vector<uint32_t> src = {0x10203040, 0x30405060, 0x80808080, 0xFFFFFFFF};
  auto out = Resample(kKernelTriangle, src, 4, 1, 7, 1);
  EXPECT_EQ(out[0], src[0]);
  EXPECT_EQ(out[6], src[3]);
  EXPECT_EQ(out[1], 0x20304050u);  // the average of inputs 0 and 1, every channel
  EXPECT_EQ(out[2], src[1]);
  EXPECT_EQ(out[4], src[2]);
}

// With one source pixel every tap has to fall on index 0, so the result equals the input only if
// the weights add up to 1. The four channels differ, so a swapped channel would show as well.
TEST(Resampler, OnePixelSourceGivesOneValueEverywhere) {
  for (uint32_t k = 0; k < 3; k++)
    for (uint32_t tw : {1u, 2u, 5u, 33u}) {
      auto out = Resample(k, {0x7F01FE80}, 1, 1, tw, 3);
      for (uint32_t v : out) EXPECT_EQ(v, 0x7F01FE80u) << "kernel " << k << " width " << tw;
    }
}

// Halves round up and the result is held to 0..255. The clamp matters because the Mitchell kernel
// has negative lobes, which can push a sum outside the byte range next to a hard edge.
TEST(Resampler, ByteRule) {
  EXPECT_EQ(ResampleToByte(254.4), 254u);
  EXPECT_EQ(ResampleToByte(254.5), 255u);
  EXPECT_EQ(ResampleToByte(300.0), 255u);
  EXPECT_EQ(ResampleToByte(0.0), 0u);
  EXPECT_EQ(ResampleToByte(-0.3), 0u);
  EXPECT_EQ(ResampleToByte(0.5), 1u);
  EXPECT_EQ(ResampleToByte(0.49), 0u);
}

TEST(Resampler, KernelValues) {
  EXPECT_DOUBLE_EQ(ResampleKernelValue(kKernelMitchell, 0), 8.0 / 9.0);
  EXPECT_NEAR(ResampleKernelValue(kKernelMitchell, 1), 1.0 / 18.0, 1e-15);
  EXPECT_NEAR(ResampleKernelValue(kKernelMitchell, -1.999999), 0, 1e-12);
  EXPECT_EQ(ResampleKernelValue(kKernelMitchell, 2), 0);
  // Two neighbouring taps exactly half a pixel away on either side would both count, or neither,
  // if the ends were treated alike. With one end open exactly one of them does.
  EXPECT_EQ(ResampleKernelValue(kKernelBox, -0.5), 0);  // half-open: -0.5 out, +0.5 in
  EXPECT_EQ(ResampleKernelValue(kKernelBox, 0.5), 1);
  EXPECT_EQ(ResampleKernelValue(kKernelTriangle, 0.25), 0.75);
}

// Each pair is target size, then source size.
TEST(Resampler, TapsStayInsideTheSourceAndSumToOne) {
  // Reductions to one pixel and strong ones mirror taps far outside the source.
  const uint32_t sizes[][2] = {{1, 64}, {2, 64}, {3, 1000}, {64, 3}, {7, 4}, {5, 5}, {1, 2}};
  for (uint32_t k = 0; k < 3; k++)
    for (auto& s : sizes) {
      Resampler* r = ResamplerCreate(k, s[0], 1, s[1], 1);
      ASSERT_NE(r, nullptr);
      for (uint32_t i = 0; i < s[0]; i++) {
        double sum = 0;
        // Every output position owns a stretch of taps entries starting at i * taps, of which the
        // first count[i] are used. A larger count would read into the next position's stretch, so
        // this check stops the test before the loop below.
        ASSERT_LE(r->horizontal.count[i], r->horizontal.taps);
        for (uint32_t t = 0; t < r->horizontal.count[i]; t++) {
          int32_t j = r->horizontal.index[i * r->horizontal.taps + t];
          EXPECT_GE(j, 0);
          EXPECT_LT(j, (int32_t)s[1]);
          sum += r->horizontal.weight[i * r->horizontal.taps + t];
        }
        EXPECT_NEAR(sum, 1.0, 1e-12) << k << " " << s[0] << " from " << s[1];
      }
      ResamplerFree(r);
    }
}

TEST(Resampler, EveryDepthReadsTheSameColours) {
  // One picture stored in 32, 24, 16 and 8 bits: with colours that every depth holds exactly
  // (multiples of 8, alpha 0), every depth resamples to the same output.
  const uint32_t w = 6, h = 4;
  std::vector<uint32_t> argb(w * h);
  // For i = 7 the channels are 280 & 0xF8 = 0x18, 168 = 0xA8 and 56 = 0x38, giving 0x18A838.
  for (uint32_t i = 0; i < w * h; i++) argb[i] = ((i * 40) & 0xF8) << 16 | ((i * 24) & 0xF8) << 8 | ((i * 8) & 0xF8);
  std::vector<uint8_t> b24, b16, b8, pal(768);
  for (uint32_t i = 0; i < w * h; i++) {
    uint32_t p = argb[i];
    b24.insert(b24.end(), {(uint8_t)p, (uint8_t)(p >> 8), (uint8_t)(p >> 16)});
    // Keeps the top five bits of each channel with red highest: 0x18A838 becomes 3, 21, 7, that is
    // 0x0EA7, stored low byte first. The dropped bits are 0, so nothing is lost.
    uint32_t v = (p >> 19 & 31) << 10 | (p >> 11 & 31) << 5 | (p >> 3 & 31);
    b16.insert(b16.end(), {(uint8_t)v, (uint8_t)(v >> 8)});
    b8.push_back((uint8_t)i);
    // Palette entries are stored red first, the reverse of the 24-bit pixels above. Each pixel has
    // its own entry, so w * h may not exceed 256.
    pal[i * 3] = (uint8_t)(p >> 16);
    pal[i * 3 + 1] = (uint8_t)(p >> 8);
    pal[i * 3 + 2] = (uint8_t)p;
  }
  PixelSource sources[4] = {{(const uint8_t*)argb.data(), (int32_t)w * 4, 32, nullptr},
                            {b24.data(), (int32_t)w * 3, 24, nullptr},
                            {b16.data(), (int32_t)w * 2, 16, nullptr},
                            {b8.data(), (int32_t)w, 8, pal.data()}};
  Resampler* r = ResamplerCreate(kKernelMitchell, 9, 7, w, h);
  std::vector<uint32_t> first(9 * 7);
  ResamplerApply(r, (uint8_t*)first.data(), 9 * 4, sources[0]);
  for (int d = 1; d < 4; d++) {
    std::vector<uint32_t> out(9 * 7);
    ResamplerApply(r, (uint8_t*)out.data(), 9 * 4, sources[d]);
    EXPECT_EQ(out, first) << "depth " << sources[d].depth;
  }
  ResamplerFree(r);
}

TEST(Resampler, ZeroSizesAreRefused) {
  EXPECT_EQ(ResamplerCreate(0, 0, 5, 5, 5), nullptr);
  EXPECT_EQ(ResamplerCreate(0, 5, 5, 5, 0), nullptr);
}

}  // namespace
