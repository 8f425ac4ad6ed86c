// The forward DCT against a plain double-precision DCT, the quantiser's reciprocals and rounding,
// and the transform's round trip through the decoder's inverse DCT.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "codec/video/idct.h"
#include "codec/video/tables.h"
#include "encoder/video/coefficient_writer.h"
#include "encoder/video/forward_dct.h"
#include "tests/encoder/video/video_encode_fixture.h"

namespace {

const double kPi = 3.14159265358979323846;

// The orthonormal 2-D DCT-II, entry 8v + u.
void ReferenceDct(const int32_t x[64], double out[64]) {
  for (int v = 0; v < 8; v++)
    for (int u = 0; u < 8; u++) {
      double sum = 0;
      for (int j = 0; j < 8; j++)
        for (int i = 0; i < 8; i++)
          sum += x[8 * j + i] * cos((2 * i + 1) * u * kPi / 16) * cos((2 * j + 1) * v * kPi / 16);
      double cu = u ? 0.5 : sqrt(0.125), cv = v ? 0.5 : sqrt(0.125);
      out[8 * v + u] = sum * cu * cv;
    }
}

// Blocks worth transforming: noise, photograph-like ramps and the extremes.
void TestBlock(FixtureRng& rng, int kind, uint8_t b[64]) {
  for (int i = 0; i < 64; i++) {
    int x = i % 8, y = i / 8;
    switch (kind) {
      case 0: b[i] = (uint8_t)rng.Next(); break;
      case 1: b[i] = (uint8_t)(40 + 20 * x + 3 * y + rng.Below(5)); break;
      case 2: b[i] = (x + y) % 2 ? 255 : 0; break;            // checkerboard
      case 3: b[i] = x % 2 ? 255 : 0; break;                  // columns
      default: b[i] = (x < 4) != (y < 4) ? 255 : 0; break;    // quarters
    }
  }
}

}  // namespace

// The transform is the orthonormal DCT scaled by 2048 a(u) a(v), with 11-bit constants: within
// a small tolerance of the double-precision reference, for every kind of block, in both variants.
TEST(ForwardDct, AgreesWithTheDoublePrecisionTransform) {
  FixtureRng rng{99};
  for (int kind = 0; kind < 5; kind++)
    for (int trial = 0; trial < 40; trial++) {
      uint8_t pixels[64];
      TestBlock(rng, kind, pixels);
      int32_t x[64], t[64];
      double ref[64];
      for (int variant = 0; variant < 2; variant++) {
        if (variant == 0) {
          for (int i = 0; i < 64; i++) x[i] = pixels[i];
          ForwardDctPixels(pixels, t);
        } else {
          int8_t residue[64];
          for (int i = 0; i < 64; i++) residue[i] = (int8_t)(pixels[i] - 128);
          for (int i = 0; i < 64; i++) x[i] = residue[i];
          ForwardDctResidue(residue, t);
        }
        ReferenceDct(x, ref);
        for (int i = 0; i < 64; i++) {
          double want = 2048 * DctAxisScale[i % 8] * DctAxisScale[i / 8] * ref[i];
          ASSERT_NEAR(t[i], want, 2048 * 2.5) << "kind " << kind << " entry " << i;
        }
      }
    }
}

TEST(ForwardDct, FlatBlocks) {
  for (uint32_t v : {0u, 1u, 100u, 255u}) {
    uint8_t pixels[64];
    memset(pixels, (int)v, 64);
    int32_t t[64];
    ForwardDctPixels(pixels, t);
    EXPECT_EQ(t[0], (int32_t)(16384 * v));
    for (int i = 1; i < 64; i++) EXPECT_EQ(t[i], 0);
    int16_t q[64];
    QuantiseIntra(0, t, q);
    EXPECT_EQ(q[0], (int16_t)(8 * v));  // 8v, the half going downward
    EXPECT_TRUE(AcZero(q));
    EXPECT_EQ(CoefficientBits(q), 4u);  // w = 0
  }
}

TEST(Quantiser, ReciprocalsOfTheDequantisers) {
  EXPECT_EQ(IntraReciprocal.r[0][0], 524288u);
  EXPECT_EQ(InterReciprocal.r[0][0], 524288u);
  EXPECT_EQ(IntraReciprocal.r[0][1], 377991u);
  EXPECT_EQ(InterReciprocal.r[0][1], 355756u);
  // Both come from the same exact value: they differ from each other by their roundings to
  // integers (and to single precision).
  for (int q = 0; q < 16; q++)
    for (int i = 0; i < 64; i++) {
      double di = IntraDequant.d[q][i], de = InterDequant.d[q][i];
      double ri = IntraReciprocal.r[q][i], re = InterReciprocal.r[q][i];
      EXPECT_NEAR(ri * di / 34359738368.0, 1.0, 0.5 / di + 0.5 / ri + 1e-6);
      EXPECT_NEAR(re * de / 34359738368.0, 1.0, 0.5 / de + 0.5 / re + 1e-6);
    }
}

// The candidates quantise a block at quantisers 0 to 15 in turn and take a quotient that was 0
// to stay 0, which holds because no reciprocal grows from one quantiser to the next.
TEST(Quantiser, ReciprocalsNeverGrowWithTheQuantiser) {
  for (int q = 1; q < 16; q++)
    for (int i = 0; i < 64; i++) {
      EXPECT_LE(IntraReciprocal.r[q][i], IntraReciprocal.r[q - 1][i]) << q << " " << i;
      EXPECT_LE(InterReciprocal.r[q][i], InterReciprocal.r[q - 1][i]) << q << " " << i;
    }
}

// The candidates count on every quantised AC value of a block of bytes or of a residue fitting
// the coefficient code by far (so that a block with an AC value takes at least 11 bits): at
// quantiser 0, where the quotients are largest, each entry's most extreme blocks (every pixel at
// the end of the range its basis function's sign asks for) and noise stay below 2^11. And the 11
// bits: a single value of 1 or -1 at each entry, the fewest a block with an AC value can have,
// takes them at the initial singles and more elsewhere; sparse blocks of small values take more.
TEST(Quantiser, AcValuesOfAnyBlockStayFarWithinTheCode) {
  FixtureRng rng{100};
  int32_t largest = 0;
  for (int entry = 1; entry < 64 + 40; entry++)
    for (int sign = 0; sign < 2; sign++) {
      uint8_t pixels[64];
      int8_t residue[64];
      for (int j = 0; j < 64; j++) {
        int u = entry % 8, v = entry / 8 % 8;
        double basis = cos((2 * (j % 8) + 1) * u * kPi / 16) * cos((2 * (j / 8) + 1) * v * kPi / 16);
        bool high = entry < 64 ? (basis > 0) != (sign == 1) : rng.Below(2) == 0;
        pixels[j] = high ? 255 : 0;
        residue[j] = (int8_t)(high ? 127 : -128);
      }
      int32_t t[64];
      int16_t q[64];
      ForwardDctPixels(pixels, t);
      QuantiseIntra(0, t, q);
      for (int i = 1; i < 64; i++) largest = std::max(largest, abs((int32_t)q[i]));
      EXPECT_GE(CoefficientBits(q), 11u) << "entry " << entry;
      ForwardDctResidue(residue, t);
      QuantiseInter(0, t, q);
      for (int i = 1; i < 64; i++) largest = std::max(largest, abs((int32_t)q[i]));
      EXPECT_GE(CoefficientBits(q), 11u) << "entry " << entry;
    }
  EXPECT_LT(largest, 2048);
  EXPECT_GT(largest, 512);  // the extremes are extreme
  uint64_t fewest = ~0ull;
  for (int i = 1; i < 64; i++)
    for (int v : {1, -1, 2, -3}) {
      int16_t q[64] = {};
      q[0] = (int16_t)rng.Next();
      q[i] = (int16_t)v;
      fewest = std::min(fewest, (uint64_t)CoefficientBits(q));
    }
  EXPECT_EQ(fewest, 11u);
  for (int trial = 0; trial < 2000; trial++) {
    int16_t q[64] = {};
    for (uint32_t k = 1 + rng.Below(4); k > 0; k--) q[1 + rng.Below(63)] = (int16_t)rng.Range(-2, 2);
    if (!AcZero(q)) EXPECT_GE(CoefficientBits(q), 11u) << "trial " << trial;
  }
}

TEST(Quantiser, ExactHalvesGoDownward) {
  int32_t t[64] = {};
  int16_t q[64];
  const int32_t in[] = {1024, 1025, -1024, -1025, 3072, -3072, 1023};
  const int16_t out[] = {0, 1, -1, -1, 1, -2, 0};  // 2^19 / 2^30: 1024 is half a step
  for (size_t k = 0; k < sizeof in / sizeof *in; k++) {
    t[0] = in[k];
    QuantiseIntra(0, t, q);
    EXPECT_EQ(q[0], out[k]) << in[k];
  }
}

// Quantiser 0 and the decoder's inverse DCT give back the block within a few levels (modulo 256:
// the inverse DCT does not clamp); the extremes go through 64-bit products without overflow (the
// sanitizers watch this test).
TEST(Quantiser, RoundTripThroughTheInverseDct) {
  FixtureRng rng{7};
  for (int kind = 0; kind < 5; kind++)
    for (int trial = 0; trial < 50; trial++) {
      uint8_t pixels[64], back[64];
      TestBlock(rng, kind, pixels);
      int32_t t[64];
      int16_t q[64];
      ForwardDctPixels(pixels, t);
      QuantiseIntra(0, t, q);
      InverseDctPixels(q, IntraDequant.d[0], back);
      int worst = 0;
      for (int i = 0; i < 64; i++) worst = std::max(worst, abs((int8_t)(back[i] - pixels[i])));
      EXPECT_LE(worst, kind >= 2 ? 12 : 3) << "kind " << kind;
      // A residue of the same block, the inter tables.
      int8_t residue[64];
      for (int i = 0; i < 64; i++) residue[i] = (int8_t)(pixels[i] / 2 - 64);
      ForwardDctResidue(residue, t);
      QuantiseInter(0, t, q);
      InverseDctPixels(q, InterDequant.d[0], back);
      for (int i = 0; i < 64; i++) EXPECT_LE(abs((int8_t)back[i] - residue[i]), 3);
    }
}

TEST(Quantiser, PlusAndMinusOneCostTheSame) {
  int16_t a[64] = {}, b[64] = {};
  a[9] = 1;
  b[9] = -1;
  EXPECT_EQ(CoefficientBits(a), CoefficientBits(b));
}
