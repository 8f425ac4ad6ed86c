// The filter chain's cases: the smoothing thresholds and intermediate sizes, blended
// de-interlacing alone, the point stages' figures, the median's preset values, stages that are
// off leaving the frame where it is, and settings outside their ranges staying safe.
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "media/picture/picture_frame.h"

namespace {

// A zeroed picture whose copy window is the whole scaled size. Halftone mode 2 with true colour
// output keeps the halftone stage out of the way; the test that wants it sets both fields to 0.
GFilePicture Picture(uint32_t sw, uint32_t sh, uint32_t tw, uint32_t th) {
  GFilePicture p = {};
  p.sourceWidth = sw;
  p.sourceHeight = sh;
  p.scaledWidth = tw;
  p.scaledHeight = th;
  p.halftoneMode = 2;
  p.trueColourOutput = 1;
  p.copyWidth = tw;
  p.copyHeight = th;
  return p;
}

// Neutral settings are not all zero: brightness is a percentage, and a gamma of 0 would turn the
// colours white, as the figures below show. A test starts here and changes the stage it examines.
GFileFilterSettings Off() {
  GFileFilterSettings s = {};
  s.brightness = 100;
  s.gamma = 1.0f;
  return s;
}

// Reads four bytes from the start of the current image, ignoring the clip offset, so it fits
// 32-bit frames alone. Call it before PictureFree, as the image may be one of the picture's own.
uint32_t Pixel(const GFilePicture& p, uint32_t x, uint32_t y) {
  uint32_t v;
  memcpy(&v, p.workImageStart + (size_t)y * p.sourcePitch + x * 4, 4);
  return v;
}

// The smoothing value packs the horizontal amount in its low 16 bits and the vertical one in its
// high 16, with 25600 as 100%. An intermediate size is the target less that share: 480 x (25600 -
// 20000) / 25600 = 105 lines. At 100% nothing would remain, so the size is held to 1.
TEST(FilterChain, SmoothingThresholdsAndIntermediateSizes) {
  struct {
    uint32_t sw, sh, tw, th, mode, smoothing;
    uint32_t h, v, mw, mh;
  } cases[] = {
      {640, 480, 320, 480, 0, 12800, 0, 0, 320, 480},    // change h 12800: not smoothed
      {640, 480, 320, 480, 0, 19200, 19200, 0, 80, 480},  // down to 80 columns, then to 320
      {640, 480, 640, 480, 8, 0, 0, 12800, 640, 240},     // blended alone: 50% vertically
      {640, 480, 640, 480, 9, 0, 0, 0, 640, 480},         // blended with even: no such rule
      {640, 480, 640, 480, 8, 20000u << 16, 0, 20000, 640, 105},
      {100, 100, 100, 100, 0, 30000 | 30000u << 16, 25600, 25600, 1, 1},  // held to 100%
  };
  for (auto& c : cases) {
    GFilePicture p = Picture(c.sw, c.sh, c.tw, c.th);
    p.deinterlaceMode = c.mode;
    uint32_t h, v, mw, mh;
    SmoothingPlan(&p, c.smoothing, &h, &v, &mw, &mh);
    EXPECT_EQ(h, c.h) << c.smoothing;
    EXPECT_EQ(v, c.v) << c.smoothing;
    EXPECT_EQ(mw, c.mw) << c.smoothing;
    EXPECT_EQ(mh, c.mh) << c.smoothing;
  }
}

TEST(FilterChain, BlendedAloneSmoothsThenBlends) {
  const uint32_t w = 8, h = 480;
  std::vector<uint32_t> src(w * h);
  // i / w is the row, so even lines are black and odd lines white, the strongest combing two
  // fields can show.
  for (uint32_t i = 0; i < w * h; i++) src[i] = (i / w) % 2 ? 0x00FFFFFFu : 0;
  GFilePicture p = Picture(w, h, w, h);
  p.deinterlaceMode = kDeinterlaceBlend;
  PictureSetFrame(&p, (const uint8_t*)src.data(), w * 4, 32);
  ASSERT_TRUE(PictureFilter(&p, Off()));
  ASSERT_NE(p.resamplers[0], nullptr);
  // The first resampler halves the height, which mixes neighbouring lines, and the second brings
  // it back to 480.
  EXPECT_EQ(p.resamplers[0]->targetHeight, 240u);
  EXPECT_EQ(p.resamplers[1]->targetHeight, 480u);
  EXPECT_EQ(p.frameDepth, 32u);
  // The alternate lines are gone: every line is some grey between.
  for (uint32_t y = 10; y < 470; y++) {
    uint32_t g = Pixel(p, 3, y) & 255;
    EXPECT_GT(g, 40u) << y;
    EXPECT_LT(g, 215u) << y;
  }
  PictureFree(&p);
}

TEST(FilterChain, PointStageFigures) {
  struct {
    float gamma;
    int32_t clamp, contrast, brightness;
    uint32_t in, out;
  } cases[] = {
      {1.0f, 16, 0, 100, 0x7F101010, 0x7F000000},  // black clamp keeps alpha
      {1.0f, 16, 0, 100, 0x00110000, 0x00110000},
      {1.0f, 0, 64, 100, 0x0040BF80, 0x0000FF80},  // 64 -> 0, 191 -> 255, 128 -> 128
      {1.0f, 0, 128, 100, 0x007E7F80, 0x0000FFFF},  // thresholds at 127
      {1.0f, 0, 0, 200, 0x00C86400, 0x00FFC800},   // 200 -> 255, 100 -> 200
      {1.0f, 0, 0, -50, 0x00C86400, 0x00000000},   // a negative brightness gives black
      {2.0f, 0, 0, 100, 0x00FF8000, 0x00FF4000},   // 255 (128/255)^2 = 64.25
      {-1.0f, 0, 0, 100, 0x00FF8000, 0x00FFFFFF},  // 1/0: held to 255
      {0.0f, 0, 0, 100, 0x00FF8000, 0x00FFFFFF},
      {1.0f, 0, 300, 100, 0x0010F080, 0x0000FFFF},  // contrast held to 128
  };
  for (auto& c : cases) {
    // Nine equal pixels, so the centre has the same value around it and the result shows the point
    // stage alone. In each row of the table one setting differs from neutral, which ties the
    // figure to that stage.
    uint32_t src[9];
    for (auto& v : src) v = c.in;
    GFilePicture p = Picture(3, 3, 3, 3);
    PictureSetFrame(&p, (const uint8_t*)src, 12, 32);
    GFileFilterSettings s = Off();
    s.gamma = c.gamma;
    s.blackClamp = c.clamp;
    s.contrast = c.contrast;
    s.brightness = c.brightness;
    ASSERT_TRUE(PictureFilter(&p, s));
    EXPECT_EQ(Pixel(p, 1, 1), c.out) << std::hex << c.in << " gamma " << c.gamma;
    PictureFree(&p);
  }
}

TEST(FilterChain, StagesThatAreOffLeaveTheFrame) {
  std::vector<uint8_t> src(40 * 30, 7), pal(768, 1);
  GFilePicture p = Picture(40, 30, 40, 30);
  p.sourcePalette = pal.data();
  p.clipSourceX = 3;
  p.clipSourceY = 2;
  PictureSetFrame(&p, src.data(), 40, 8);
  GFileFilterSettings s = Off();
  s.gamma = 1.00005f;  // treated as 1.0
  ASSERT_TRUE(PictureFilter(&p, s));
  EXPECT_EQ(p.workImageStart, src.data());
  // The clip offset is applied to the untouched source: 2 rows of 40 bytes plus 3 pixels of one
  // byte.
  EXPECT_EQ(p.sourcePixels, src.data() + 2 * 40 + 3);
  EXPECT_EQ(p.frameDepth, 8u);
  // No work image was allocated, and the frame pointers still lead into src, which belongs to the
  // test.
  EXPECT_EQ(p.workImages[0], nullptr);
  EXPECT_EQ(p.workImages[1], nullptr);
}

TEST(FilterChain, StagesAlternateWorkImagesAndHalftoneTheWindow) {
  const uint32_t w = 20, h = 16;
  std::vector<uint32_t> src(w * h);
  // The same value goes into the three colour bytes and rises by one a column. Away from the edges
  // the median of such a ramp is the pixel itself, so denoising does not disturb the figure
  // checked below.
  for (uint32_t i = 0; i < w * h; i++) src[i] = (0x80 + (i % w)) * 0x010101u;
  GFilePicture p = Picture(w, h, w, h);
  p.clipSourceX = 2;
  p.clipSourceY = 3;
  p.copyWidth = 10;
  p.copyHeight = 8;
  p.halftoneMode = 0;
  p.trueColourOutput = 0;
  p.sourceFrames = 10;
  PictureSetFrame(&p, (const uint8_t*)src.data(), w * 4, 32);
  GFileFilterSettings s = Off();
  s.brightness = 90;
  s.denoise = 1;
  ASSERT_TRUE(PictureFilter(&p, s));
  // Brightness into image 0, the median into image 1, the halftone back into image 0.
  EXPECT_EQ(p.workImageStart, p.workImages[0]);
  EXPECT_NE(p.workImages[1], nullptr);
  EXPECT_EQ(p.frameDepth, 24u);
  // The halftoned image covers the copy window alone: 10 pixels of 3 bytes. The clip offset is
  // used up by then, so sourcePixels is the start of the work image, and adding the offset again
  // would shift the picture.
  EXPECT_EQ(p.sourcePitch, 30);
  EXPECT_EQ(p.sourcePixels, p.workImages[0]);
  // The window's top-left pixel: source (2, 3), 0x82 x 0.9 = 117, copied (a border pixel).
  EXPECT_EQ(p.sourcePixels[0], 117);
  PictureFree(&p);
}

TEST(FilterChain, MedianWithPresetValues) {
  // The fifth of these sorted values is 252, yet 251 is expected: the preset values take part when
  // the bytes are bright. Replacing Median9 by a plain sort would therefore change the output.
  uint32_t n[9] = {0, 250, 250, 251, 252, 252, 253, 254, 255};
  EXPECT_EQ(Median9(n, 0), 251u);
  uint32_t m[9] = {9, 1, 8, 2, 7, 3, 6, 4, 5};
  EXPECT_EQ(Median9(m, 0), 5u);
  uint32_t z[9] = {0, 0, 0, 0, 0, 200, 200, 200, 200};
  EXPECT_EQ(Median9(z, 0), 0u);
  uint32_t shifted[9];
  // The second argument is the bit position of the byte to compare, here the top one.
  for (int i = 0; i < 9; i++) shifted[i] = m[i] << 24;
  EXPECT_EQ(Median9(shifted, 24), 5u);
}

TEST(FilterChain, DenoiseRemovesASpeckAndKeepsTheBorder) {
  const uint32_t w = 6, h = 5;
  std::vector<uint32_t> src(w * h, 0x40506070);
  // Eight equal neighbours outvote the speck in all four bytes, the top one included. The odd
  // corner pixel has no full ring of neighbours and must be copied as it is.
  src[2 * w + 3] = 0xFFFFFFFF;
  src[0] = 0x01020304;
  GFilePicture p = Picture(w, h, w, h);
  PictureSetFrame(&p, (const uint8_t*)src.data(), w * 4, 32);
  GFileFilterSettings s = Off();
  s.denoise = 1;
  ASSERT_TRUE(PictureFilter(&p, s));
  EXPECT_EQ(Pixel(p, 3, 2), 0x40506070u);
  EXPECT_EQ(Pixel(p, 0, 0), 0x01020304u);
  PictureFree(&p);
}

TEST(FilterChain, ResamplersAreKeptWhileTheSizesStay) {
  std::vector<uint32_t> src(64 * 48, 0x00102030);
  GFilePicture p = Picture(64, 48, 32, 24);
  PictureSetFrame(&p, (const uint8_t*)src.data(), 64 * 4, 32);
  ASSERT_TRUE(PictureFilter(&p, Off()));
  Resampler* first = p.resamplers[0];
  EXPECT_EQ(p.resamplers[1], nullptr);
  // The first run left the picture pointing at its own result, so the frame has to be set again
  // before the chain can start from the source.
  PictureSetFrame(&p, (const uint8_t*)src.data(), 64 * 4, 32);
  ASSERT_TRUE(PictureFilter(&p, Off()));
  EXPECT_EQ(p.resamplers[0], first);
  EXPECT_EQ(Pixel(p, 31, 23), 0x00102030u);
  PictureFree(&p);
}

}  // namespace

namespace {

TEST(FilterChain, DenoiseEqualsMedian9EverywhereAtEveryWidth) {
  // The four-pixel path and the one-pixel path give the same bytes, tails included.
  uint32_t seed = 1;
  // A fixed seed repeats the same sequence on each run. The shift drops the low bits, which vary
  // least in such a generator, and leaves 24, so a pixel is put together from two calls.
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  // Widths 1 to 13 give 0 to 11 inner columns, so groups of four occur with tails of 0 to 3
  // pixels. Widths and heights of 1 and 2 have no inner pixels and must come out as plain copies.
  for (uint32_t w = 1; w <= 13; w++)
    for (uint32_t h : {1u, 2u, 3u, 7u}) {
      std::vector<uint32_t> src(w * h);
      for (auto& v : src) {
        v = next() | next() << 16;
        if (next() % 3 == 0) v |= 0xF8F8F8F8u;  // bright bytes, where the preset values count
      }
      std::vector<uint32_t> out(w * h);
      DenoiseImage((uint8_t*)out.data(), PixelSource{(const uint8_t*)src.data(), (int32_t)w * 4, 32, nullptr}, w, h);
      for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++) {
          uint32_t want = src[y * w + x];
          if (y > 0 && y + 1 < h && x > 0 && x + 1 < w) {
            uint32_t n[9];
            // i / 3 picks the row and i % 3 the column, so i = 0 is the upper left neighbour and i
            // = 4 the pixel itself. The border test above keeps y - 1 and x - 1 from wrapping
            // below zero.
            for (int i = 0; i < 9; i++) n[i] = src[(y + i / 3 - 1) * w + x + i % 3 - 1];
            // The four bytes are filtered independently, so the result can be a mix of bytes from
            // different neighbours.
            want = Median9(n, 24) << 24 | Median9(n, 16) << 16 | Median9(n, 8) << 8 | Median9(n, 0);
          }
          ASSERT_EQ(out[y * w + x], want) << w << "x" << h << " at " << x << "," << y;
        }
    }
}

}  // namespace
