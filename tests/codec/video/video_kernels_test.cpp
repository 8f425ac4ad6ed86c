// Every variant of the video kernels against the plain one: the same random inputs, the same
// bytes out, including what lies around the written block.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "codec/video/tables.h"
#include "codec/video/video_kernels.h"
#include "tests/encoder/video/video_fixture.h"

namespace {

// How a case draws its coefficients and its dequantiser table.
enum class Coefficients {
  // Sparse to Small stay in modest ranges except LowExtreme; Full, Extreme and CornerExtreme reach
  // the ends of int16_t, where sums and products are most likely to wrap.
  Zero, DcOnly, Sparse, LowFrequencies, LowExtreme, Small, Full, Extreme, Corner, CornerExtreme
};
// Intra and Inter take one of the sixteen shared tables; Random fills the table with arbitrary
// 32-bit multipliers that those tables need not contain.
enum class Dequant { Intra, Inter, Random };

struct IdctCase {
  const char* name;
  Coefficients coefficients;
  Dequant dequant;
};

const IdctCase kIdctCases[] = {
  {"all zero", Coefficients::Zero, Dequant::Intra},
  {"DC only, intra tables", Coefficients::DcOnly, Dequant::Intra},
  {"DC only, random multipliers (wrapping products)", Coefficients::DcOnly, Dequant::Random},
  {"a few AC entries, inter tables", Coefficients::Sparse, Dequant::Inter},
  {"a few AC entries, intra tables", Coefficients::Sparse, Dequant::Intra},
  {"only the top-left 4x4, intra tables", Coefficients::LowFrequencies, Dequant::Intra},
  {"only the top-left 4x4, inter tables", Coefficients::LowFrequencies, Dequant::Inter},
  {"only the top-left 4x4, extreme values, random multipliers", Coefficients::LowExtreme,
   Dequant::Random},
  {"small values everywhere, intra tables", Coefficients::Small, Dequant::Intra},
  {"any 16-bit values, inter tables", Coefficients::Full, Dequant::Inter},
  {"any 16-bit values, random multipliers", Coefficients::Full, Dequant::Random},
  {"only -32768, 32767, -1, 0 and 1, random multipliers", Coefficients::Extreme, Dequant::Random},
  {"only -32768, 32767, -1, 0 and 1, intra tables", Coefficients::Extreme, Dequant::Intra},
  // The transform leaves out the rows and columns past the last that holds a value.
  {"values up to row r and column c, both 1 to 8, inter tables", Coefficients::Corner,
   Dequant::Inter},
  {"extremes up to row r and column c, both 1 to 8, random multipliers",
   Coefficients::CornerExtreme, Dequant::Random},
};

// Fills both arrays completely from the rng, so a given seed and case order repeat the same
// inputs. The coefficients are cleared first, because several cases write only some of the 64
// entries.
void Draw(FixtureRng& rng, const IdctCase& c, int16_t coefficients[64], int32_t dequant[64]) {
  static const int16_t kExtremes[5] = {-32768, 32767, -1, 0, 1};
  memset(coefficients, 0, 64 * sizeof(int16_t));
  switch (c.coefficients) {
    case Coefficients::Zero:
      break;
    case Coefficients::DcOnly:
      coefficients[0] = (int16_t)rng.Range(-32768, 32767);
      break;
    case Coefficients::Sparse:
      coefficients[0] = (int16_t)rng.Range(-2048, 2047);
      // Writes one to four times at entries 1 to 63. Picks may coincide or draw the value 0, so
      // fewer AC entries can end up set.
      for (uint32_t n = 1 + rng.Below(4); n > 0; n--)
        coefficients[1 + rng.Below(63)] = (int16_t)rng.Range(-300, 300);
      break;
    case Coefficients::LowFrequencies:
      // About half of the 16 entries stay 0, so the last row or column in use also varies inside
      // the 4x4 corner.
      for (int v = 0; v < 4; v++)
        for (int u = 0; u < 4; u++)
          if (rng.Below(2)) coefficients[8 * v + u] = (int16_t)rng.Range(-500, 500);
      break;
    case Coefficients::LowExtreme:
      for (int v = 0; v < 4; v++)
        for (int u = 0; u < 4; u++) coefficients[8 * v + u] = kExtremes[rng.Below(5)];
      break;
    case Coefficients::Small:
      for (int i = 0; i < 64; i++) coefficients[i] = (int16_t)rng.Range(-40, 40);
      break;
    case Coefficients::Full:
      for (int i = 0; i < 64; i++) coefficients[i] = (int16_t)rng.Range(-32768, 32767);
      break;
    case Coefficients::Extreme:
      for (int i = 0; i < 64; i++) coefficients[i] = kExtremes[rng.Below(5)];
      break;
    case Coefficients::Corner:
    case Coefficients::CornerExtreme: {
      // Row r - 1 and column c - 1 each hold a value that is not 0.
      uint32_t rows = 1 + rng.Below(8), columns = 1 + rng.Below(8);
      // The random fill may draw 0 anywhere, even along the whole last row or column, so the two
      // writes after it pin the extent.
      for (uint32_t v = 0; v < rows; v++)
        for (uint32_t u = 0; u < columns; u++)
          coefficients[8 * v + u] = c.coefficients == Coefficients::Corner
                                        ? (int16_t)rng.Range(-200, 200)
                                        : kExtremes[rng.Below(5)];
      // Pins the last row. With 3 rows and 5 columns this hits one of entries 16 to 20, and the
      // next line hits 4, 12 or 20. If both pick entry 20 the second value wins, and it still
      // marks the row and the column.
      coefficients[8 * (rows - 1) + rng.Below(columns)] = c.coefficients == Coefficients::Corner ? 7 : -32768;
      coefficients[8 * rng.Below(rows) + columns - 1] = c.coefficients == Coefficients::Corner ? -5 : 32767;
      break;
    }
  }
  // One quantiser, 0 to 15, serves the whole block. It is drawn for Random too, though unused
  // there.
  uint32_t q = rng.Below(16);
  for (int i = 0; i < 64; i++) {
    switch (c.dequant) {
      case Dequant::Intra:
        dequant[i] = IntraDequant.d[q][i];
        break;
      case Dequant::Inter:
        dequant[i] = InterDequant.d[q][i];
        break;
      case Dequant::Random:
        // The low 16 bits come from one draw and the upper bits mix two. The cast makes about half
        // of the multipliers negative.
        dequant[i] = (int32_t)(rng.Next() ^ (rng.Next() << 16));
        break;
    }
  }
}

// A destination with room around the block, filled with noise so stray writes show.
struct Canvas {
  // The block starts at byte 164, which is row 4, column 4. A doubled block of 16x16 then ends at
  // row 19, column 19, leaving noise on its four sides.
  static const size_t kPitch = 40, kRows = 40, kAt = 4 * kPitch + 4;
  std::vector<uint8_t> bytes;
  // Takes 1600 draws from the rng, so adding or removing a canvas changes the inputs that follow
  // it.
  explicit Canvas(FixtureRng& rng) : bytes(kPitch * kRows) {
    for (uint8_t& b : bytes) b = (uint8_t)rng.Next();
  }
  uint8_t* Block() { return bytes.data() + kAt; }
};

}  // namespace

// Feeds the same inputs to the plain kernel and to the variant and compares bytes, or the returned
// sum. The ASSERT macros leave the test at the first difference, so later steps can rely on both
// canvases still being equal.
TEST(VideoKernels, EveryVariantMatchesThePlainIdct) {
  const VideoKernels& plain = *VideoKernelsOf(VideoKernelsPlain);
  for (int variant = VideoKernelsPlain + 1; variant < kVideoKernelVariants; variant++) {
    const VideoKernels* k = VideoKernelsOf((VideoKernelVariant)variant);
    // A variant without a table is skipped, so the test also passes when only the plain one
    // exists.
    if (!k) continue;
    // The seed depends on the variant alone, so a failure comes back with the same trial number on
    // the next run.
    FixtureRng rng{0x9E3779B97F4A7C15ull + (uint64_t)variant};
    for (const IdctCase& c : kIdctCases) {
      SCOPED_TRACE(c.name);
      for (int trial = 0; trial < 400; trial++) {
        int16_t coefficients[64];
        int32_t dequant[64];
        Draw(rng, c, coefficients, dequant);

        uint8_t want[64], got[64];
        plain.idctPixels(coefficients, dequant, want);
        k->idctPixels(coefficients, dequant, got);
        ASSERT_EQ(0, memcmp(want, got, 64)) << "pixels, variant " << variant << ", trial " << trial;

        // The copy gives b the same noise as a. Comparing whole canvases therefore catches a stray
        // write as well as a wrong pixel.
        Canvas a(rng), b = a;
        plain.idctWrite(coefficients, dequant, a.Block(), Canvas::kPitch);
        k->idctWrite(coefficients, dequant, b.Block(), Canvas::kPitch);
        ASSERT_EQ(a.bytes, b.bytes) << "write, variant " << variant << ", trial " << trial;

        Canvas prediction(rng);
        // Pitches run from 8 to 31, so prediction rows never overlap and the last byte needed is 7
        // * 31 + 7 = 224, well inside the canvas.
        size_t predictionPitch = 8 + rng.Below(24);
        // Adds onto the canvases left by idctWrite. They are equal by now, so no fresh noise is
        // needed.
        plain.idctAdd(coefficients, dequant, a.Block(), Canvas::kPitch, prediction.bytes.data(),
                      predictionPitch);
        k->idctAdd(coefficients, dequant, b.Block(), Canvas::kPitch, prediction.bytes.data(),
                   predictionPitch);
        ASSERT_EQ(a.bytes, b.bytes) << "add, variant " << variant << ", trial " << trial;

        uint8_t target[64];
        for (uint8_t& t : target) t = (uint8_t)rng.Next();
        // An offset of 0 to 63 lets the prediction start at any alignment, which a kernel using
        // aligned loads would not survive.
        const uint8_t* predicted = prediction.bytes.data() + rng.Below(64);
        ASSERT_EQ(plain.idctAddSad(coefficients, dequant, predicted, target),
                  k->idctAddSad(coefficients, dequant, predicted, target))
            << "add and sum, variant " << variant << ", trial " << trial;

        plain.idctDoubled(coefficients, dequant, a.Block(), Canvas::kPitch);
        k->idctDoubled(coefficients, dequant, b.Block(), Canvas::kPitch);
        ASSERT_EQ(a.bytes, b.bytes) << "doubled, variant " << variant << ", trial " << trial;
      }
    }
  }
}

TEST(VideoKernels, EveryVariantMatchesThePlainPixelKernels) {
  struct Case {
    const char* name;
    size_t pitch;
  };
  // At pitch 16 the rows touch and the block fills bytes 164 to 419 without a gap. At 23 the
  // alignment changes from row to row.
  const Case cases[] = {
    {"doubled block, tight pitch", 16},
    {"doubled block, odd pitch", 23},
    {"doubled block, canvas pitch", Canvas::kPitch},
  };
  const VideoKernels& plain = *VideoKernelsOf(VideoKernelsPlain);
  for (int variant = VideoKernelsPlain + 1; variant < kVideoKernelVariants; variant++) {
    const VideoKernels* k = VideoKernelsOf((VideoKernelVariant)variant);
    if (!k) continue;
    FixtureRng rng{0x243F6A8885A308D3ull + (uint64_t)variant};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      for (int trial = 0; trial < 200; trial++) {
        uint8_t half[64];
        for (uint8_t& h : half) h = (uint8_t)rng.Next();
        Canvas a(rng), b = a;
        // The canvas is treated as flat bytes here, with the case's pitch instead of its own. The
        // widest case ends at 164 + 15 * 40 + 16 = 780 of 1600 bytes.
        plain.doubled(half, a.Block(), c.pitch);
        k->doubled(half, b.Block(), c.pitch);
        ASSERT_EQ(a.bytes, b.bytes) << "variant " << variant << ", trial " << trial;
      }
    }
  }
}

// Starts at variant 0, unlike the tests above, because the plain table is a valid choice too.
TEST(VideoKernels, TheTableInUseIsOneOfTheVariants) {
  bool found = false;
  for (int variant = 0; variant < kVideoKernelVariants; variant++) {
    const VideoKernels* k = VideoKernelsOf((VideoKernelVariant)variant);
    // VideoKernel is a table by value, not a pointer to one, so it has to be matched by content.
    if (k && memcmp(k, &VideoKernel, sizeof VideoKernel) == 0) found = true;
  }
  EXPECT_TRUE(found);
#if defined(__SSE2__)
  // Without this check a missing SSE2 table would merely be skipped by the comparisons above.
  EXPECT_NE(nullptr, VideoKernelsOf(VideoKernelsSse2));
#endif
}
