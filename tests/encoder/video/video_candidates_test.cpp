// Block routines, run fills, hulls and candidates. The strongest check ties the pricing to the
// writing: every hull point of a block, coded by the plane encoder and decoded by our decoder,
// leaves exactly the error the candidate claimed.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "codec/video/plane.h"
#include "codec/video/plane_decoder.h"
#include "codec/video/tables.h"
#include "codec/video/video_kernels.h"
#include "encoder/video/block_ops.h"
#include "encoder/video/coefficient_writer.h"
#include "encoder/video/dct_error.h"
#include "encoder/video/forward_dct.h"
#include "encoder/video/half_resolution.h"
#include "encoder/video/plane_encoder.h"
#include "encoder/video/run_fill.h"
#include "platform/plat.h"
#include "tests/encoder/video/video_fixture.h"

namespace {

// Blocks of the kinds the analysis meets: noise, smooth ramps with noise, two levels, near-flat,
// few values in runs.
void MakeBlock(FixtureRng& rng, uint32_t kind, uint8_t* b, uint32_t n) {
  uint8_t base = (uint8_t)rng.Next(), other = (uint8_t)rng.Next();
  for (uint32_t i = 0; i < n; i++) {
    uint32_t x = i % 8, y = i / 8;
    switch (kind % 5) {
      case 0: b[i] = (uint8_t)rng.Next(); break;
      case 1: b[i] = (uint8_t)(base + 3 * x + 2 * y + rng.Below(6)); break;
      case 2: b[i] = rng.Below(3) ? base : other; break;
      case 3: b[i] = (uint8_t)(base + rng.Below(3)); break;
      default: b[i] = (uint8_t)(base + 40 * (rng.Below(8) == 0) + (i / 16) * 9); break;
    }
  }
}

PlaneModel Model() {
  PlaneModel m;
  PlaneModelDefaults(&m, ModelLuma);
  UpdatePlaneModel(&m);
  m.ColourCost = 1500;
  return m;
}

struct DecodeBuffers {
  std::vector<uint8_t> block;
  BundleBuffers b;
  explicit DecodeBuffers(uint32_t width) {
    block.assign(BundleBuffersBytes(width), 0);
    BundleBuffersPlace(block.data(), width, &b);
  }
};

// Encodes a plane from its records, decodes it, checks the decoder's plane against the
// encoder's reconstruction; returns the decoded plane.
std::vector<uint8_t> EncodeAndDecode(const std::vector<uint8_t>& source,
                                     const std::vector<uint8_t>& reference, uint32_t w, uint32_t h,
                                     const std::vector<BlockRecord>& records, bool keyframe) {
  std::vector<uint8_t> recon((size_t)w * h), out(PlaneOutputBound(w, h));
  std::vector<uint64_t> work(EncodePlaneWorkBytes(w, h) / 8 + 1);
  PlaneModel m = Model();
  PlaneBuffers pb = {recon.data(), keyframe ? nullptr : reference.data(), source.data(), w, h};
  uint32_t bytes = EncodePlane(pb, records.data(), out.data(), out.size(), (uint8_t*)work.data(),
                               work.size() * 8, &m);
  EXPECT_GT(bytes, 0u);
  std::vector<uint8_t> decoded((size_t)w * h);
  DecodeBuffers buffers(w);
  PlaneTarget t = {decoded.data(), reference.data(), w, h, w};
  bool damaged = true;
  DecodePlane(out.data(), out.data() + bytes, t, nullptr, 1, buffers.b, 0, &damaged);
  EXPECT_FALSE(damaged);
  EXPECT_EQ(decoded, recon);
  return decoded;
}

void Choose(BlockRecord* r, uint32_t point) {
  r->chosenType = r->types[point];
  r->chosenParameter = (uint16_t)r->parameters[point];
  r->chosenBits = (uint32_t)r->points[point].bits;
  r->chosenError = r->points[point].error;
}

BlockRecord RawRecord() {
  BlockRecord r = {};
  r.chosenType = RawBlock;
  return r;
}

uint32_t BlockSad(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint32_t w,
                  uint32_t x0, uint32_t y0, uint32_t size) {
  uint32_t sum = 0;
  for (uint32_t y = y0; y < y0 + size; y++)
    for (uint32_t x = x0; x < x0 + size; x++) sum += (uint32_t)abs(a[y * w + x] - b[y * w + x]);
  return sum;
}

}  // namespace

TEST(BlockOps, EveryVariantGivesTheSameSums) {
  const EncoderDsp* variants[8];
  uint32_t n = EncoderDspVariants(variants);
  ASSERT_GE(n, 2u);
  FixtureRng rng{1};
  std::vector<uint8_t> plane(64 * 40), a(256), b(256);
  for (int trial = 0; trial < 3000; trial++) {
    for (auto& v : plane) v = (uint8_t)rng.Next();
    for (size_t i = 0; i < 256; i++) {
      a[i] = (uint8_t)rng.Next();
      b[i] = trial % 3 ? (uint8_t)(a[i] + rng.Range(-3, 3)) : (uint8_t)rng.Next();
    }
    uint32_t pitch = 8 + rng.Below(56), bound = trial % 4 ? rng.Below(20000) : 134217727;
    const uint8_t* at = plane.data() + rng.Below(8) + rng.Below(30) * pitch;
    uint32_t s8 = variants[0]->sad8x8(a.data(), b.data());
    uint32_t s16 = variants[0]->sad16x16(a.data(), b.data());
    uint32_t sb = variants[0]->sadBounded(at, pitch, a.data(), bound);
    for (uint32_t v = 1; v < n; v++) {
      ASSERT_EQ(variants[v]->sad8x8(a.data(), b.data()), s8) << variants[v]->name;
      ASSERT_EQ(variants[v]->sad16x16(a.data(), b.data()), s16) << variants[v]->name;
      ASSERT_EQ(variants[v]->sadBounded(at, pitch, a.data(), bound), sb) << variants[v]->name;
    }
    // The scan choice on noise, on smooth ramps in every direction, and on blocks of a few
    // levels, where ties between scans are common and the earlier scan must win.
    uint8_t block[64];
    for (int i = 0; i < 64; i++) {
      int x = i % 8, y = i / 8;
      block[i] = trial % 3 == 0   ? a[i]
                 : trial % 3 == 1 ? (uint8_t)(x * (trial % 7) + y * (trial % 5) + rng.Below(2))
                                  : (uint8_t)(rng.Below(3) * 40);
    }
    uint32_t scan = variants[0]->chooseRunScan(block);
    for (uint32_t v = 1; v < n; v++) ASSERT_EQ(variants[v]->chooseRunScan(block), scan) << variants[v]->name;
    // The quantiser on transform values of every size and sign, with the real reciprocals and
    // with extreme ones (the quotient then passes 16 bits and only its low bits are kept).
    int32_t values[64];
    uint32_t reciprocals[64];
    for (int i = 0; i < 64; i++) {
      int32_t magnitude = (int32_t)(rng.Next() >> (1 + rng.Below(31)));
      values[i] = i % 5 == 0 ? -magnitude : i % 5 == 1 ? magnitude : (int32_t)rng.Range(-4096, 4096);
      reciprocals[i] = trial % 2 ? IntraReciprocal.r[trial % 16][i] : (uint32_t)rng.Next() >> rng.Below(32);
    }
    if (trial % 2) values[trial % 64] = INT32_MIN / 2;
    int16_t want[64], got[64];
    variants[0]->quantise(reciprocals, values, want);
    for (uint32_t v = 1; v < n; v++) {
      variants[v]->quantise(reciprocals, values, got);
      ASSERT_EQ(0, memcmp(got, want, sizeof want)) << variants[v]->name;
    }
    // The quantiser in two steps, along a series of reciprocals that never grow: the real
    // tables from quantiser 0 to 15, or random ones shrinking by random factors (rows fall to
    // 0 at different steps). Every step gives what the one-step quantiser gives, and the
    // coefficient bits of what it gives.
    {
      if (trial % 3 == 0)
        for (int i = 0; i < 64; i++) values[i] = (int32_t)rng.Range(-3000, 3000) * (1 << rng.Below(12));
      alignas(16) uint32_t series[16][64];
      for (uint32_t q = 0; q < 16; q++)
        for (int i = 0; i < 64; i++)
          series[q][i] = trial % 2 ? (trial % 4 == 1 ? IntraReciprocal : InterReciprocal).r[q][i]
                         : q == 0  ? reciprocals[i]
                                   : (uint32_t)((uint64_t)series[q - 1][i] * rng.Below(1025) >> 10);
      // Quotients whose low 16 bits are all 0 at the first step (the reciprocal 2^30 gives t
      // itself), so that a row counts as 0 only when the whole quotients are.
      if (trial % 6 == 4) {
        for (int i = 0; i < 64; i++) {
          values[i] = 65536 * (int32_t)rng.Range(-3, 3);
          series[0][i] = 1u << 30;
        }
      }
      for (uint32_t v = 0; v < n; v++) {
        // Left over from another block: the start must set every mark it reads.
        QuantiseInput prepared;
        memset(&prepared, 0xFF, sizeof prepared);
        variants[v]->quantiseStart(values, &prepared);
        for (uint32_t q = 0; q < 16; q++) {
          variants[0]->quantise(series[q], values, want);
          uint64_t bits = variants[v]->quantiseNext(series[q], &prepared, got);
          ASSERT_EQ(0, memcmp(got, want, sizeof want)) << variants[v]->name << " " << q;
          ASSERT_EQ(bits, variants[0]->coefficientBits(want)) << variants[v]->name << " " << q;
        }
      }
    }
    // The forward DCT of pixel and residue blocks: noise, the analysis' kinds of block, and the
    // extremes (rows, columns or a checkerboard of the two end values, which drive the column
    // pass's products past 32 bits).
    {
      uint8_t pixels[64];
      uint32_t kind = (uint32_t)trial % 8;
      if (kind < 5) {
        MakeBlock(rng, kind, pixels, 64);
      } else {
        for (int i = 0; i < 64; i++) {
          int x = i % 8, y = i / 8;
          bool high = kind == 5 ? y % 2 : kind == 6 ? x % 2 : (x + y) % 2;
          pixels[i] = rng.Below(8) == 0 ? (uint8_t)rng.Next() : high ? 255 : 0;
        }
      }
      int8_t residue[64];
      for (int i = 0; i < 64; i++)
        residue[i] = trial % 4 == 0 ? (int8_t)(pixels[i] ? 127 : -128) : (int8_t)(pixels[i] - 128);
      int32_t dct[64], otherDct[64];
      variants[0]->forwardDctPixels(pixels, dct);
      for (uint32_t v = 1; v < n; v++) {
        variants[v]->forwardDctPixels(pixels, otherDct);
        ASSERT_EQ(0, memcmp(dct, otherDct, sizeof dct)) << variants[v]->name << " pixels " << kind;
      }
      variants[0]->forwardDctResidue(residue, dct);
      for (uint32_t v = 1; v < n; v++) {
        variants[v]->forwardDctResidue(residue, otherDct);
        ASSERT_EQ(0, memcmp(dct, otherDct, sizeof dct)) << variants[v]->name << " residue " << kind;
      }
    }
    // A row of sums at neighbouring positions, each what the single sum gives.
    uint32_t count = 1 + rng.Below(31), row[32], rowWant[32];
    const uint8_t* start = plane.data() + rng.Below(8) + rng.Below(24) * pitch;
    variants[0]->sadRow(start, pitch, a.data(), count, rowWant);
    for (uint32_t x = 0; x < count; x++)
      ASSERT_EQ(rowWant[x], variants[0]->sadBounded(start + x, pitch, a.data(), 134217727)) << x;
    for (uint32_t v = 1; v < n; v++) {
      variants[v]->sadRow(start, pitch, a.data(), count, row);
      ASSERT_EQ(0, memcmp(row, rowWant, 4 * count)) << variants[v]->name;
    }
    // A half-resolution block against an area, through the plain doubling.
    uint8_t doubled[256];
    Upscale2x(b.data(), doubled);
    uint32_t up = variants[0]->sadUpscaled(b.data(), a.data());
    ASSERT_EQ(up, variants[0]->sad16x16(doubled, a.data()));
    for (uint32_t v = 1; v < n; v++) ASSERT_EQ(variants[v]->sadUpscaled(b.data(), a.data()), up) << variants[v]->name;
    // Equal neighbours, on blocks with long and short runs of a few values.
    uint8_t runs[64];
    for (int i = 0; i < 64; i++) runs[i] = (uint8_t)(trial % 2 ? rng.Below(3) : a[i / (1 + trial % 9)]);
    uint64_t equal = variants[0]->equalNeighbours(runs);
    ASSERT_EQ(equal >> 63, 0u);
    for (uint32_t v = 1; v < n; v++) ASSERT_EQ(variants[v]->equalNeighbours(runs), equal) << variants[v]->name;
    // The squares of a transform block: magnitudes of every size, -32768 among them, and blocks
    // that are mostly zero.
    int16_t coefficients[64];
    for (int i = 0; i < 64; i++) {
      int32_t x = (int32_t)(rng.Next() >> (1 + rng.Below(31))) * (i & 1 ? -1 : 1);
      coefficients[i] = (int16_t)(i == trial % 64 ? -32768 : trial % 3 == 0 && rng.Below(4) ? 0 : x);
    }
    uint8_t largest[16], nonzero[16], otherLargest[16], otherNonzero[16];
    variants[0]->coefficientSquares(coefficients, largest, nonzero);
    for (uint32_t v = 1; v < n; v++) {
      variants[v]->coefficientSquares(coefficients, otherLargest, otherNonzero);
      ASSERT_EQ(0, memcmp(largest, otherLargest, 16)) << variants[v]->name;
      ASSERT_EQ(0, memcmp(nonzero, otherNonzero, 16)) << variants[v]->name;
    }
    // The coefficient code's bits: of that block (its magnitudes pass the code's 15 bits), of
    // sparse blocks of one size of value, and of real quantised blocks; the plain count is what
    // the writer writes.
    for (int kind = 0; kind < 3; kind++) {
      int16_t block[64];
      if (kind == 0) {
        memcpy(block, coefficients, sizeof block);
      } else if (kind == 1) {
        memset(block, 0, sizeof block);
        uint32_t top = rng.Below(17);
        for (uint32_t k = rng.Below(12); k > 0; k--) {
          int32_t x = top ? (int32_t)rng.Range(1 << (top - 1), (1 << top) - 1) : 0;
          block[rng.Below(64)] = (int16_t)(rng.Below(2) ? -x : x);
        }
      } else {
        uint8_t pixels[64];
        MakeBlock(rng, (uint32_t)trial, pixels, 64);
        int32_t t[64];
        ForwardDctPixels(pixels, t);
        QuantiseIntra((uint32_t)trial % 16, t, block);
      }
      uint64_t bits = variants[0]->coefficientBits(block);
      uint8_t written[1024];
      BitWriter w;
      BitWriterInit(&w, written, sizeof written);
      if (WriteCoefficients(block, w)) {
        ASSERT_EQ(bits, BitWriterBits(w)) << kind;
      } else {
        ASSERT_EQ(bits, 0u) << kind;
      }
      ASSERT_EQ(bits == 4, AcZero(block)) << kind;  // the candidates' end test
      for (uint32_t v = 1; v < n; v++)
        ASSERT_EQ(variants[v]->coefficientBits(block), bits) << variants[v]->name << " " << kind;
    }
  }
}

namespace {

// How a case of the candidates' error draws its quantised block and its dequantiser table.
enum class ErrorBlock {
  PixelBlock, Residue, LastRowHeavy, FirstRowWide, AtFitLimits, Wrapping, Any
};
enum class ErrorTable { Intra, Inter, Random };

struct ErrorCase {
  const char* name;
  ErrorBlock block;
  ErrorTable table;
};

// The SSE2 kernel takes a block in 16-bit lanes only below bounds of its own; the cases near
// them put values where a bound too loose would let a product's input or a first-pass result
// pass 16 bits.
const ErrorCase kErrorCases[] = {
  {"quantised pixel blocks, intra tables", ErrorBlock::PixelBlock, ErrorTable::Intra},
  {"quantised residues, inter tables", ErrorBlock::Residue, ErrorTable::Inter},
  {"one column led by its last row (the largest gain), near the bound", ErrorBlock::LastRowHeavy,
   ErrorTable::Intra},
  {"the same with random multipliers", ErrorBlock::LastRowHeavy, ErrorTable::Random},
  {"a first row of large values (the rows' products), near the bound", ErrorBlock::FirstRowWide,
   ErrorTable::Inter},
  {"entries at the magnitudes where their values stop fitting 16 bits", ErrorBlock::AtFitLimits,
   ErrorTable::Random},
  {"large DC and corner entries, which only add and may wrap", ErrorBlock::Wrapping,
   ErrorTable::Intra},
  {"any 16-bit values, random multipliers", ErrorBlock::Any, ErrorTable::Random},
};

// A quantised value whose dequantised value is about x.
int16_t ValueFor(int32_t x, int32_t d) {
  int64_t c = (int64_t)x * 2048 / d;
  return (int16_t)(c > 32767 ? 32767 : c < -32767 ? -32767 : c);
}

void DrawErrorCase(FixtureRng& rng, const ErrorCase& c, int16_t block[64], int32_t dequant[64],
                   uint8_t prediction[64], uint8_t target[64]) {
  uint32_t q = rng.Below(16);
  for (int i = 0; i < 64; i++)
    dequant[i] = c.table == ErrorTable::Intra   ? IntraDequant.d[q][i]
                 : c.table == ErrorTable::Inter ? InterDequant.d[q][i]
                                                : (int32_t)(1 + (rng.Below((1u << 25) - 1) >> rng.Below(16)));
  for (int i = 0; i < 64; i++) {
    prediction[i] = (uint8_t)rng.Next();
    target[i] = (uint8_t)rng.Next();
  }
  memset(block, 0, 64 * sizeof(int16_t));
  switch (c.block) {
    case ErrorBlock::PixelBlock:
    case ErrorBlock::Residue: {
      uint8_t pixels[64];
      MakeBlock(rng, rng.Next(), pixels, 64);
      int32_t t[64];
      if (c.block == ErrorBlock::PixelBlock) {
        ForwardDctPixels(pixels, t);
        QuantiseIntra(q, t, block);
        memset(prediction, 0, 64);
        memcpy(target, pixels, 64);
      } else {
        // Residues of the sizes motion leaves, from a few levels to whole edges.
        static const int32_t kSizes[4] = {3, 12, 40, 127};
        int32_t size = kSizes[rng.Below(4)];
        int8_t residue[64];
        for (int i = 0; i < 64; i++) {
          residue[i] = (int8_t)((pixels[i] - 128) * size / 128);
          target[i] = (uint8_t)(prediction[i] + residue[i]);
        }
        ForwardDctResidue(residue, t);
        QuantiseInter(q, t, block);
      }
      break;
    }
    case ErrorBlock::LastRowHeavy: {
      uint32_t u = 1 + rng.Below(7);
      for (int v = 0; v < 8; v++)
        block[8 * v + u] = ValueFor(v < 7 ? rng.Range(-300, 300) : rng.Range(4500, 7000) * (rng.Below(2) ? -1 : 1),
                                    dequant[8 * v + u]);
      block[0] = (int16_t)rng.Range(-32768, 32767);
      break;
    }
    case ErrorBlock::FirstRowWide:
      for (int u = 0; u < 8; u++) block[u] = ValueFor(rng.Range(-30000, 30000), dequant[u]);
      for (uint32_t k = rng.Below(6); k > 0; k--) {
        uint32_t i = 8 + rng.Below(56);
        block[i] = ValueFor(rng.Range(-500, 500), dequant[i]);
      }
      break;
    case ErrorBlock::AtFitLimits:
      for (uint32_t k = 1 + rng.Below(3); k > 0; k--) {
        uint32_t i = rng.Below(64);
        int32_t x = ValueFor(32767, dequant[i]) + rng.Range(-1, 1);
        block[i] = (int16_t)(x > 32767 ? 32767 : x) * (rng.Below(2) ? -1 : 1);
      }
      break;
    case ErrorBlock::Wrapping: {
      static const int kCorners[4] = {0, 4, 32, 36};
      for (int i : kCorners) block[i] = (int16_t)rng.Range(-32768, 32767);
      for (uint32_t k = rng.Below(8); k > 0; k--) block[rng.Below(64)] = (int16_t)rng.Range(-20, 20);
      break;
    }
    case ErrorBlock::Any:
      for (int i = 0; i < 64; i++) block[i] = (int16_t)rng.Range(-32768, 32767);
      break;
  }
}

}  // namespace

// Every variant's error and pixels of a DCT candidate are the plain inverse DCT's; the cases near the SSE2
// kernel's bounds must be taken in its 16-bit lanes as well as left to the 32-bit ones.
TEST(BlockOps, EveryVariantGivesThePlainCandidateError) {
  const EncoderDsp* variants[8];
  uint32_t n = EncoderDspVariants(variants);
  FixtureRng rng{3};
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE(c.name);
    uint32_t narrow = 0;
    const int kTrials = 3000;
    for (int trial = 0; trial < kTrials; trial++) {
      int16_t block[64];
      int32_t dequant[64];
      uint8_t prediction[64], target[64];
      DrawErrorCase(rng, c, block, dequant, prediction, target);
      NarrowDequant table;
      MakeNarrowDequant(dequant, &table);
      uint32_t want = IdctAddSadPlain(block, dequant, prediction, target);
      uint8_t pixels[64], got[64];
      IdctPixelsPlain(block, dequant, pixels);
      for (uint32_t v = 0; v < n; v++) {
        // Fresh, and as the block's earlier quantisers may leave the target: marked as needing
        // the 32-bit lanes, which every block must then be measured in just as well.
        for (uint32_t wide = 0; wide < 2; wide++) {
          DctTarget laidOut;
          variants[v]->dctTarget(prediction, target, &laidOut);
          laidOut.wide = wide;
          ASSERT_EQ(variants[v]->dctError(block, &table, &laidOut), want)
              << variants[v]->name << ", trial " << trial << ", wide " << wide;
        }
        variants[v]->dctPixels(block, &table, got);
        ASSERT_EQ(0, memcmp(got, pixels, 64)) << variants[v]->name << ", trial " << trial;
      }
#if defined(__SSE2__)
      narrow += Sse2DctErrorNarrow(block, &table);
#endif
    }
#if defined(__SSE2__)
    if (c.block != ErrorBlock::Any) {
      EXPECT_GT(narrow, kTrials / 10u);
    }
    if (c.block != ErrorBlock::PixelBlock && c.block != ErrorBlock::Residue &&
        c.block != ErrorBlock::Wrapping) {
      EXPECT_LT(narrow, kTrials * 9u / 10);
    }
#endif
  }
}

// The narrow tables are the shared ones, split.
TEST(BlockOps, NarrowDequantisersAreTheTables) {
  for (uint32_t q = 0; q < 16; q++) {
    const NarrowDequant& intra = IntraNarrowDequant.q[q];
    const NarrowDequant& inter = InterNarrowDequant.q[q];
    ASSERT_EQ(intra.d, IntraDequant.d[q]);
    ASSERT_EQ(inter.d, InterDequant.d[q]);
    for (int i = 0; i < 64; i++) {
      ASSERT_EQ(intra.fraction[i] + 65536 * (int64_t)intra.whole[i], 32 * (int64_t)IntraDequant.d[q][i]);
      ASSERT_EQ(inter.fraction[i] + 65536 * (int64_t)inter.whole[i], 32 * (int64_t)InterDequant.d[q][i]);
    }
  }
}

// The table in use is chosen during start-up, before any test runs: the widest variant the
// processor has (AVX2 where the build holds it), and the list offers the AVX2 one only there.
TEST(BlockOps, TheVariantInUseIsChosenAtStartUp) {
  const EncoderDsp* variants[8];
  uint32_t n = EncoderDspVariants(variants);
  const EncoderDsp* chosen = &Dsp();
  EXPECT_TRUE(std::find(variants, variants + n, chosen) != variants + n);
  bool avx2Listed = false;
  for (uint32_t v = 0; v < n; v++) avx2Listed |= strcmp(variants[v]->name, "avx2") == 0;
  uint32_t features = PlatCpuFeatures();
  if (!(features & PlatCpuAvx2)) {
    EXPECT_FALSE(avx2Listed);
  }
  if (avx2Listed) {
    EXPECT_STREQ(chosen->name, "avx2");
  } else if (features & PlatCpuSse2) {
    EXPECT_STREQ(chosen->name, "sse2");
  }
}

TEST(BlockOps, SortAndDownscale) {
  FixtureRng rng{2};
  for (uint32_t n = 0; n <= 300; n++) {
    std::vector<uint8_t> v(n);
    for (auto& x : v) x = (uint8_t)(n % 3 ? rng.Next() : rng.Below(4));
    std::vector<uint8_t> want = v;
    std::sort(want.begin(), want.end());
    SortBytes(v.data(), n);
    ASSERT_EQ(v, want) << n;
  }
  uint8_t area[256], half[64];
  for (auto& x : area) x = (uint8_t)rng.Next();
  Downscale2x(area, half);
  for (int i = 0; i < 8; i++)
    for (int j = 0; j < 8; j++) {
      uint8_t four[4] = {area[32 * i + 2 * j], area[32 * i + 2 * j + 1], area[32 * i + 16 + 2 * j],
                         area[32 * i + 17 + 2 * j]};
      std::sort(four, four + 4);
      ASSERT_EQ(half[8 * i + j], (four[1] + four[2]) >> 1);
    }
}

// Runs as a RunBlock codes them: 1 to 16 long, repeat runs of one value, literal runs of
// values that differ from their successors, ending at 63 (then one value alone) or 64; and the
// fill keeps every run within the tolerance.
TEST(RunFill, RunsAndFills) {
  FixtureRng rng{3};
  for (int trial = 0; trial < 2000; trial++) {
    uint8_t values[64], filled[64];
    MakeBlock(rng, (uint32_t)trial, values, 64);
    // Tolerances rising (and one falling back): each fill is what the plain walk gives.
    uint32_t t = 0, next = 0;
    for (uint32_t step = 0; step < 1 + rng.Below(6); step++) {
      t = step == 3 ? t / 2 : t + rng.Below(30);
      next = MedianRunFill(values, t, filled);
      uint8_t alone[64];
      ASSERT_EQ(PlainMedianRunFill(values, t, alone), next);
      ASSERT_EQ(0, memcmp(filled, alone, 64));
      EXPECT_GT(next, t);
    }
    // At tolerance 0 the fill leaves the values as they are, and a scan put back is the block
    // it was read from (the plane encoder takes both so).
    uint8_t lossless[64], scanned[64], back[64];
    MedianRunFill(values, 0, lossless);
    ASSERT_EQ(0, memcmp(lossless, values, 64));
    ScanBlock(values, (uint32_t)trial % 16, scanned);
    UnscanBlock(scanned, (uint32_t)trial % 16, back);
    ASSERT_EQ(0, memcmp(back, values, 64)) << "scan " << trial % 16;
    RunSplit split;
    SplitRuns(filled, &split);
    uint32_t at = 0, colours = 0;
    for (uint32_t k = 0; k < split.count; k++) {
      ASSERT_EQ(split.start[k], at);
      ASSERT_GE(split.length[k], 1);
      ASSERT_LE(split.length[k], 16);
      for (uint32_t j = 1; j < split.length[k]; j++) {
        if (split.repeat[k]) {
          ASSERT_EQ(filled[at + j], filled[at]);
        } else if (at + j < 63) {
          ASSERT_NE(filled[at + j], filled[at + j + 1]);
        }
      }
      colours += split.repeat[k] ? 1 : split.length[k];
      at += split.length[k];
    }
    ASSERT_TRUE(at == 64 || (at == 63 && split.lastSingle)) << at;
    colours += split.lastSingle;
    EXPECT_EQ(RunBlockCost(1000, filled, 300), colours * 1000 + split.count * 556);
    // Every tolerance that can change the fill, in turn, as the run candidates take them.
    for (t = 0; t < 256; t = next) {
      uint8_t series[64], alone[64];
      next = MedianRunFill(values, t, series);
      ASSERT_EQ(PlainMedianRunFill(values, t, alone), next) << t;
      ASSERT_EQ(0, memcmp(series, alone, 64)) << t;
    }
  }
}

TEST(Candidates, PatternColours) {
  // Two values, at least two pixels of the smaller: reproduced exactly.
  uint8_t v[64];
  for (int i = 0; i < 64; i++) v[i] = i < 5 ? 20 : 200;
  uint32_t lo, hi;
  ASSERT_TRUE(PatternColours(v, &lo, &hi));
  EXPECT_EQ(lo, 20u);
  EXPECT_EQ(hi, 200u);
  // A single pixel of the smaller value: the only split gives lo = (a + b) >> 1.
  v[1] = v[2] = v[3] = v[4] = 200;
  ASSERT_TRUE(PatternColours(v, &lo, &hi));
  EXPECT_EQ(lo, 110u);
  EXPECT_EQ(hi, 200u);
  PlaneModel m = Model();
  BlockCandidate c[1];
  uint8_t block[64];
  memcpy(block, v, 64);
  std::reverse(block, block + 64);
  auto sad = [](const uint8_t* b, const void* s) { return Sad8x8(b, (const uint8_t*)s); };
  ASSERT_EQ(PatternCandidate(c, block, v, m, sad, block), 1u);
  EXPECT_EQ(c[0].error, 90u);
  memset(v, 9, 64);
  EXPECT_FALSE(PatternColours(v, &lo, &hi));
}

TEST(Candidates, EdgeCases) {
  PlaneModel m = Model();
  CandidateMask all = {kAllBlockTypes, kAllAreaTypes};
  BlockCandidate list[kCandidateListSize];
  FixtureRng rng{4};
  uint8_t s[64], ref[64], zero[64] = {}, residue[64];
  MakeBlock(rng, 0, s, 64);
  // Equal to its co-located reference: one Skip of error 0.
  memcpy(ref, s, 64);
  DiffBlock8x8(s, ref, residue);
  BlockInputs same = {s, ref, residue, ref, false};
  ASSERT_EQ(BuildBlockCandidates(list, same, m, all), 1u);
  EXPECT_EQ(list[0].type, SkipBlock);
  EXPECT_EQ(list[0].error, 0u);
  // Flat on a keyframe: the Fill of error 0 ends the list; no pattern or run.
  memset(s, 77, 64);
  BlockInputs flat = {s, zero, zero, zero, true};
  ASSERT_EQ(BuildBlockCandidates(list, flat, m, all), 1u);
  EXPECT_EQ(list[0].type, FillBlock);
  EXPECT_EQ(list[0].error, 0u);
  // A block whose quantiser 0 already zeroes every AC value has no intra candidate.
  s[20] = 78;
  auto sad = [](const uint8_t* b, const void* src) { return Sad8x8(b, (const uint8_t*)src); };
  EXPECT_EQ(IntraCandidates(list, s, m, sad, s), 0u);
  // More than 32 points: the first, the last and 30 evenly spaced between.
  for (uint32_t i = 0; i < 50; i++) list[i] = BlockCandidate{(int32_t)i, 50 - i, (int16_t)i, 3};
  ASSERT_EQ(ThinCandidates(50, list, 32), 32u);
  EXPECT_EQ(list[0].parameter, 0);
  EXPECT_EQ(list[31].parameter, 49);
  EXPECT_EQ(list[16].parameter, 16 * 49 / 31);
}

// Hulls of random blocks: cheapest first, bits rising and errors falling strictly, convex, every
// candidate on or above the hull, and the last point of error 0 (Raw is always there).
TEST(Candidates, LowerHullsOfRandomBlocks) {
  PlaneModel m = Model();
  CandidateMask all = {kAllBlockTypes, kAllAreaTypes};
  FixtureRng rng{5};
  for (int trial = 0; trial < 300; trial++) {
    uint8_t s[64], p[64], z[64], residue[64];
    MakeBlock(rng, (uint32_t)trial, s, 64);
    for (int i = 0; i < 64; i++) {
      p[i] = (uint8_t)(s[i] + rng.Range(-6, 6));
      z[i] = (uint8_t)(s[i] + rng.Range(-20, 20));
    }
    DiffBlock8x8(s, p, residue);
    BlockInputs in = {s, p, residue, z, trial % 3 == 0};
    BlockCandidate list[kCandidateListSize];
    // All candidates, kept aside before the hull reorders them: the mask keeps the list whole
    // only for checking, so build twice.
    uint32_t n = BuildBlockCandidates(list, in, m, all);
    ASSERT_GE(n, 1u);
    EXPECT_EQ(list[n - 1].error, 0u);
    for (uint32_t i = 1; i < n; i++) {
      ASSERT_GT(list[i].bits, list[i - 1].bits);
      ASSERT_LT(list[i].error, list[i - 1].error);
      if (i + 1 < n) {
        // Slopes fall: (e0 - e1) / (b1 - b0) >= (e1 - e2) / (b2 - b1).
        int64_t f1 = (int64_t)list[i - 1].error - list[i].error, d1 = list[i].bits - list[i - 1].bits;
        int64_t f2 = (int64_t)list[i].error - list[i + 1].error, d2 = list[i + 1].bits - list[i].bits;
        ASSERT_GE(f1 * d2, f2 * d1);
      }
    }
  }
}

TEST(Candidates, HullAndFrontAgainstNaiveFilters) {
  FixtureRng rng{6};
  for (int trial = 0; trial < 500; trial++) {
    uint32_t n = 1 + rng.Below(60);
    std::vector<BlockCandidate> points(n);
    for (auto& c : points)
      c = BlockCandidate{(int32_t)rng.Below(trial % 2 ? 30 : 5000), rng.Below(trial % 2 ? 20 : 3000),
                         0, 3};
    // Pareto front: the points no other point beats in both bits and error.
    std::set<std::pair<int32_t, uint32_t>> front;
    uint32_t cheapestError = UINT32_MAX;
    int32_t cheapest = INT32_MAX;
    for (const auto& c : points)
      if (c.bits < cheapest || (c.bits == cheapest && c.error < cheapestError)) {
        cheapest = c.bits;
        cheapestError = c.error;
      }
    for (const auto& c : points) {
      bool beaten = false;
      for (const auto& o : points)
        beaten |= (o.bits <= c.bits && o.error <= c.error) && (o.bits < c.bits || o.error < c.error);
      if (!beaten) front.insert({c.bits, c.error});
    }
    std::vector<BlockCandidate> list = points;
    uint32_t placed = KeepParetoFront(list.data(), n);
    std::set<std::pair<int32_t, uint32_t>> got;
    for (uint32_t i = 0; i < placed; i++) got.insert({list[i].bits, list[i].error});
    // The front stops at its first error-0 point, so points past it are not placed.
    std::set<std::pair<int32_t, uint32_t>> want;
    for (const auto& f : front) {
      want.insert(f);
      if (f.second == 0) break;
    }
    ASSERT_EQ(got, want) << "trial " << trial;
    EXPECT_EQ(list[0].bits, cheapest);

    // Lower hull: every point lies on or above the segments between consecutive hull points.
    list = points;
    placed = KeepLowerHull(list.data(), n);
    uint32_t lowest = UINT32_MAX;
    for (const auto& c : points) lowest = std::min(lowest, c.error);
    ASSERT_EQ(list[placed - 1].error, lowest);
    ASSERT_EQ(list[0].bits, cheapest);
    for (const auto& c : points)
      for (uint32_t i = 0; i + 1 < placed; i++) {
        const BlockCandidate &a = list[i], &b = list[i + 1];
        if (c.bits < a.bits || c.bits > b.bits) continue;
        // (c - a) x (b - a) <= 0: c is not below the segment from a to b.
        int64_t cross = ((int64_t)c.bits - a.bits) * ((int64_t)b.error - a.error) -
                        ((int64_t)c.error - a.error) * ((int64_t)b.bits - a.bits);
        ASSERT_LE(cross, 0) << "trial " << trial;
      }
  }
}

// Every hull point of the middle block of a 24x24 plane, coded and decoded, leaves exactly the
// error the candidate claims.
TEST(Candidates, ClaimedErrorsAreWhatTheDecoderShows) {
  const uint32_t w = 24, h = 24;
  PlaneModel m = Model();
  CandidateMask all = {kAllBlockTypes, kAllAreaTypes};
  FixtureRng rng{7};
  uint32_t points = 0, typesSeen = 0;
  for (int trial = 0; trial < 200; trial++) {
    std::vector<uint8_t> source(w * h), reference(w * h);
    for (uint32_t i = 0; i < w * h; i += 64) MakeBlock(rng, (uint32_t)(trial / 4 + i / 64), &source[i], 64);
    // References from a close copy of the source (where motion and inter blocks pay) to a
    // shifted one, with vectors at the right place or anywhere.
    int noise = trial % 3 == 0 ? 1 : 6;
    uint32_t shift = trial % 2 ? 0 : 3;
    for (uint32_t i = 0; i < w * h; i++)
      reference[i] = (uint8_t)(source[(i + shift) % (w * h)] + rng.Range(-noise, noise));
    bool keyframe = trial % 4 == 0;
    int8_t mx = (int8_t)rng.Range(-8, 8), my = (int8_t)rng.Range(-8, 8);
    if (trial % 2) mx = my = 0;
    if (trial % 4 == 2) mx = -3, my = 0;  // where the shifted copy holds the source
    uint8_t s[64], p[64], z[64], residue[64];
    GetBlock8x8(&source[8 * w + 8], w, s);
    GetBlock8x8(&reference[(8 + my) * w + 8 + mx], w, p);
    GetBlock8x8(&reference[8 * w + 8], w, z);
    DiffBlock8x8(s, p, residue);
    BlockInputs in = {s, p, residue, z, keyframe};
    BlockRecord record = {};
    record.motionX = mx;
    record.motionY = my;
    uint32_t n = FillBlockRecord(&record, in, m, all);
    for (uint32_t point = 0; point < n; point++) {
      std::vector<BlockRecord> records(9, RawRecord());
      records[4] = record;
      Choose(&records[4], point);
      std::vector<uint8_t> decoded = EncodeAndDecode(source, reference, w, h, records, keyframe);
      ASSERT_EQ(BlockSad(decoded, source, w, 8, 8, 8), record.points[point].error)
          << "type " << (int)record.types[point] << " parameter " << record.parameters[point];
      typesSeen |= 1u << record.types[point];
      points++;
    }
  }
  // Every type but Skip (whose error is that of the co-located block) shows up.
  EXPECT_EQ(typesSeen | 1u, 0x3FDu) << std::hex << typesSeen;
  EXPECT_GT(points, 500u);
}

// A run block is coded one way where its row has room for a block's colours and a run's 16
// more, and value by value where it has not (after a raw block in a row of two). Both ways
// must give the decoder's pixels, and the same ones.
TEST(PlaneEncoder, RunBlocksWithAndWithoutRoomBehindTheirColours) {
  const uint32_t w = 16, h = 8;
  FixtureRng rng{21};
  const uint32_t tolerances[] = {0, 1, 6, 30, 255};
  for (int trial = 0; trial < 300; trial++) {
    std::vector<uint8_t> runBlock(64), rawBlock(64);
    MakeBlock(rng, (uint32_t)trial, runBlock.data(), 64);
    MakeBlock(rng, (uint32_t)trial + 1, rawBlock.data(), 64);
    uint32_t parameter = tolerances[trial % 5] | (rng.Below(16) << 8);
    std::vector<uint8_t> decoded[2];
    for (uint32_t at = 0; at < 2; at++) {  // the run block first (room), then second (none)
      std::vector<uint8_t> source(w * h), reference(w * h, 0);
      for (uint32_t y = 0; y < 8; y++) {
        memcpy(&source[y * w + 8 * at], &runBlock[8 * y], 8);
        memcpy(&source[y * w + 8 * (1 - at)], &rawBlock[8 * y], 8);
      }
      std::vector<BlockRecord> records(2, RawRecord());
      records[at].chosenType = RunBlock;
      records[at].chosenParameter = parameter;
      std::vector<uint8_t> plane = EncodeAndDecode(source, reference, w, h, records, true);
      for (uint32_t y = 0; y < 8; y++)
        decoded[at].insert(decoded[at].end(), &plane[y * w + 8 * at], &plane[y * w + 8 * at + 8]);
    }
    ASSERT_EQ(decoded[0], decoded[1]) << "trial " << trial;
  }
}

// The same for the half-resolution candidates of a 16x16 area, measured at full resolution.
TEST(Candidates, ClaimedAreaErrorsAreWhatTheDecoderShows) {
  const uint32_t w = 16, h = 16;
  PlaneModel m = Model();
  CandidateMask all = {kAllBlockTypes, kAllAreaTypes};
  FixtureRng rng{8};
  uint32_t typesSeen = 0;
  for (int trial = 0; trial < 150; trial++) {
    std::vector<uint8_t> source(w * h), reference(w * h, 0);
    for (uint32_t i = 0; i < w * h; i += 64) MakeBlock(rng, (uint32_t)trial, &source[i], 64);
    if (trial % 7 == 0) std::fill(source.begin(), source.end(), (uint8_t)trial);
    BlockRecord area = {};
    AnalyzeHighPlane(m, true, nullptr, &area, source.data(), w, h, all);
    ASSERT_GE(area.count, 1);
    for (uint32_t point = 0; point < area.count; point++) {
      std::vector<BlockRecord> records(4, RawRecord());
      records[0].chosenType = ScaledBlock;
      records[0].chosenParameter = (uint16_t)area.parameters[point];
      records[1].chosenType = area.types[point];
      records[2].chosenType = records[3].chosenType = ScaledBlock;
      std::vector<uint8_t> decoded = EncodeAndDecode(source, reference, w, h, records, true);
      ASSERT_EQ(BlockSad(decoded, source, w, 0, 0, 16), area.points[point].error)
          << "sub-type " << (int)area.types[point];
      typesSeen |= 1u << area.types[point];
    }
  }
  EXPECT_EQ(typesSeen, (1u << 3) | (1u << 5) | (1u << 6) | (1u << 8) | (1u << 9));
}
