// The conversion of whole frames against planes worked out here pixel by pixel from the formulas
// (studio-range luminance, chroma of 2x2 sums divided toward zero, alpha as given): pictures of
// odd and even sizes, narrower and wider than the kernels' steps, in rows farther apart than
// their pixels or walked bottom-up; every plane byte is checked, the padding to the right and
// below (the last column and row repeated) included.
#include <gtest/gtest.h>
#include <stdint.h>

#include <algorithm>
#include <vector>

#include "codec/video/movie_format.h"
#include "encoder/writer/bgra_convert.h"
#include "tests/encoder/video/video_fixture.h"

namespace {

struct Planes {
  std::vector<uint8_t> alpha, y, cr, cb;
};

// Pixel (x, y) of the picture, clamped to its last column and row.
const uint8_t* Pixel(const std::vector<uint8_t>& frame, size_t rowBytes, const VideoGeometry& g,
                     uint32_t x, uint32_t y) {
  x = std::min(x, g.width - 1);
  y = std::min(y, g.height - 1);
  return frame.data() + y * rowBytes + 4 * (size_t)x;
}

Planes Expected(const std::vector<uint8_t>& frame, size_t rowBytes, const VideoGeometry& g) {
  Planes e;
  e.y.resize((size_t)g.codedWidth * g.codedHeight);
  e.alpha.resize(e.y.size());
  for (uint32_t r = 0; r < g.codedHeight; r++)
    for (uint32_t x = 0; x < g.codedWidth; x++) {
      const uint8_t* p = Pixel(frame, rowBytes, g, x, r);
      e.y[(size_t)r * g.codedWidth + x] = (uint8_t)(((100 * p[0] + 516 * p[1] + 263 * p[2]) >> 10) + 16);
      e.alpha[(size_t)r * g.codedWidth + x] = p[3];
    }
  const uint32_t cw = (g.width + 1) / 2, ch = (g.height + 1) / 2;
  e.cr.resize((size_t)g.chromaWidth * g.chromaHeight);
  e.cb.resize(e.cr.size());
  for (uint32_t j = 0; j < g.chromaHeight; j++)
    for (uint32_t i = 0; i < g.chromaWidth; i++) {
      uint32_t gi = std::min(i, cw - 1), gj = std::min(j, ch - 1);
      int32_t sum[3] = {};
      for (uint32_t dy = 0; dy < 2; dy++)
        for (uint32_t dx = 0; dx < 2; dx++) {
          const uint8_t* p = Pixel(frame, rowBytes, g, 2 * gi + dx, 2 * gj + dy);
          for (int c = 0; c < 3; c++) sum[c] += p[c];
        }
      e.cr[(size_t)j * g.chromaWidth + i] = (uint8_t)((450 * sum[2] - 377 * sum[1] - 73 * sum[0]) / 4096 + 128);
      e.cb[(size_t)j * g.chromaWidth + i] = (uint8_t)((450 * sum[0] - 298 * sum[1] - 152 * sum[2]) / 4096 + 128);
    }
  return e;
}

TEST(BgraConvert, PlanesFromTheFormulasPaddedWithTheLastColumnAndRow) {
  FixtureRng rng{91};
  const uint32_t sizes[][2] = {{1, 1}, {2, 3}, {5, 3}, {17, 9}, {31, 16}, {33, 31},
                               {64, 48}, {70, 34}, {100, 7}, {161, 50}};
  for (const auto& size : sizes)
    for (int layout = 0; layout < 3; layout++) {
      VideoGeometry g;
      ASSERT_TRUE(VideoGeometryFor(size[0], size[1], &g));
      SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << " layout " << layout);
      // Rows exactly their pixels apart, with bytes between them, or bottom-up.
      size_t rowBytes = 4 * (size_t)g.width + (layout == 1 ? 12 : 0);
      std::vector<uint8_t> frame(rowBytes * g.height);
      uint32_t base = rng.Below(256);
      for (size_t i = 0; i < frame.size(); i++)
        frame[i] = (uint8_t)(rng.Below(4) ? rng.Next() : i % 7 == 0 ? 255 * rng.Below(2) : base);
      Planes want = Expected(frame, rowBytes, g);
      Planes got;
      got.y.assign(want.y.size(), 0xA5);
      got.alpha.assign(want.alpha.size(), 0xA5);
      got.cr.assign(want.cr.size(), 0xA5);
      got.cb.assign(want.cb.size(), 0xA5);
      const uint8_t* top = frame.data();
      int32_t pitch = (int32_t)rowBytes;
      std::vector<uint8_t> flipped;
      if (layout == 2) {
        // The same picture stored bottom row first, walked from its last row up.
        flipped.resize(frame.size());
        for (uint32_t r = 0; r < g.height; r++)
          std::copy_n(frame.data() + r * rowBytes, rowBytes, flipped.data() + (g.height - 1 - r) * rowBytes);
        top = flipped.data() + (g.height - 1) * rowBytes;
        pitch = -pitch;
      }
      ConvertBgraToYuva(got.alpha.data(), got.y.data(), got.cr.data(), got.cb.data(), top, pitch, g);
      EXPECT_EQ(got.y, want.y);
      EXPECT_EQ(got.alpha, want.alpha);
      EXPECT_EQ(got.cr, want.cr);
      EXPECT_EQ(got.cb, want.cb);
    }
}

}  // namespace
