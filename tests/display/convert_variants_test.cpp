// The SSE2 row-pair routines against the MMX ones they replace: the same random inputs must give
// the same bytes, the same untouched guard bytes and the same cursors, routine by routine (every
// format, table set, slot, phase, group count and alignment, each source buffer exactly as long
// as the routine may read, so a sanitizer sees any read past it) and through whole conversions
// (odd widths, edges, every scale mode, both paths).
#include <gtest/gtest.h>
#include <string.h>

#include <random>
#include <vector>

#include "display/blit_driver.h"
#include "display/timestamp_counter.h"
#include "display/yuv_tables.h"
#include "tests/display/reference_cases.h"

namespace {

uint32_t Pick(std::mt19937& rng, uint32_t lo, uint32_t hi) {
  return std::uniform_int_distribution<uint32_t>(lo, hi)(rng);
}

// Samples biased toward the ends, where saturation and the unclamped luminance matter.
std::vector<uint8_t> Samples(std::mt19937& rng, size_t n) {
  std::vector<uint8_t> v(n);
  for (auto& b : v) {
    const uint32_t kind = Pick(rng, 0, 5);
    b = (uint8_t)(kind == 0 ? Pick(rng, 0, 24) : kind == 1 ? Pick(rng, 228, 255) : Pick(rng, 0, 255));
  }
  return v;
}

struct FormatUnderTest {
  const char* name;
  BlitFormat* format;
  uint32_t types[4];   // the SurfaceTypes whose tables it runs with (0 ends the list)
};

const FormatUnderTest kFormats[] = {
    {"Bgr24", &g_formatBgr24, {1}},        {"Rgb24", &g_formatRgb24, {2}},
    {"Bgrx32", &g_formatBgrx32, {3}},      {"Rgbx32", &g_formatRgbx32, {4}},
    {"Bgra32", &g_formatBgra32, {5}},      {"Rgba32", &g_formatRgba32, {6}},
    {"Argb4444", &g_formatArgb4444, {7}},  {"Argb1555", &g_formatArgb1555, {8}},
    {"16-bit", &g_format16, {9, 10, 11, 12}}, {"YUY2", &g_formatYUY2, {13}},
    {"UYVY", &g_formatUYVY, {14}},
};

const char* const kSlotNames[kRowPairSlots] = {"1x even", "1x odd", "1x grey",
                                               "2x even", "2x odd", "2x grey"};

const uint32_t kGuard = 40;

// Source rows and destination rows of one call; the destination carries guard bytes around the
// bytes the routine may write, and every row starts at a random offset.
struct RoutineInputs {
  std::vector<uint8_t> luma0, luma1, u, v, alpha0, alpha1;
  std::vector<uint8_t> out0, out1;
  uint32_t outOffset0, outOffset1;
  uint8_t sentinel;

  BlitCursors Cursors() {
    BlitCursors k = {};
    k.out0 = out0.data() + outOffset0;
    k.out1 = out1.data() + outOffset1;
    k.luma0 = luma0.data();
    k.luma1 = luma1.data();
    k.chromaU = u.data();
    k.chromaV = v.data();
    k.alpha0 = alpha0.data();
    k.alpha1 = alpha1.data();
    return k;
  }
  void ClearOutputs() {
    memset(out0.data(), sentinel, out0.size());
    memset(out1.data(), sentinel, out1.size());
  }
};

RoutineInputs RandomInputs(std::mt19937& rng, uint32_t groups, uint32_t outBytes) {
  RoutineInputs in;
  // Four pixels a group; an odd-phase routine reads one chroma sample past its last pair.
  in.luma0 = Samples(rng, 4 * groups);
  in.luma1 = Samples(rng, 4 * groups);
  in.u = Samples(rng, 2 * groups + 1);
  in.v = Samples(rng, 2 * groups + 1);
  in.alpha0 = Samples(rng, 4 * groups);
  in.alpha1 = Samples(rng, 4 * groups);
  in.outOffset0 = kGuard + Pick(rng, 0, 15);
  in.outOffset1 = kGuard + Pick(rng, 0, 15);
  in.out0.resize(in.outOffset0 + outBytes + kGuard);
  in.out1.resize(in.outOffset1 + outBytes + kGuard);
  in.sentinel = (uint8_t)Pick(rng, 0, 255);
  return in;
}

// Everything one routine call leaves behind: both destination buffers and the cursors.
struct RoutineResult {
  std::vector<uint8_t> out0, out1;
  BlitCursors after;
};

RoutineResult RunRoutine(RowPairRoutine routine, RoutineInputs& in, uint32_t groups) {
  in.ClearOutputs();
  g_cursors = in.Cursors();
  routine(groups);
  return {in.out0, in.out1, g_cursors};
}

void ExpectSameCursors(const BlitCursors& a, const BlitCursors& b, bool alpha) {
  EXPECT_EQ(a.out0, b.out0);
  EXPECT_EQ(a.out1, b.out1);
  EXPECT_EQ(a.luma0, b.luma0);
  EXPECT_EQ(a.luma1, b.luma1);
  EXPECT_EQ(a.chromaU, b.chromaU);
  EXPECT_EQ(a.chromaV, b.chromaV);
  if (alpha) {
    EXPECT_EQ(a.alpha0, b.alpha0);
    EXPECT_EQ(a.alpha1, b.alpha1);
  }
}

TEST(ConvertVariants, RowPairRoutinesGiveTheMmxBytes) {
  std::mt19937 rng(31337);
  for (const FormatUnderTest& t : kFormats) {
    BlitFormat* f = t.format;
    for (int slot = 0; slot < kRowPairSlots; slot++) {
      const RowPairEntry& sse2 = f->sse2Routines[slot];
      const RowPairEntry& mmx = f->mmxOnlyRoutines[slot];
      if (!sse2.routine) continue;
      ASSERT_TRUE(mmx.routine != nullptr);
      // The driver sizes its calls by the group shift, so both must ask for the same multiple.
      ASSERT_EQ(sse2.groupShift, mmx.groupShift) << t.name << " " << kSlotNames[slot];
      const uint32_t multiple = 1u << (sse2.groupShift - 2);
      const bool wide = slot >= kPair2xEven;
      for (const uint32_t type : t.types) {
        if (!type) break;
        YUV_init(type);
        for (int trial = 0; trial < 120; trial++) {
          SCOPED_TRACE(testing::Message() << t.name << " type " << type << " " << kSlotNames[slot]
                                          << " trial " << trial);
          YuvSelectChromaSet(Pick(rng, 0, 1) != 0);
          // Every count from one group up to 12, then longer rows.
          uint32_t groups = trial < 12 ? trial + 1 : Pick(rng, 1, 90);
          groups = (groups + multiple - 1) / multiple * multiple;
          const uint32_t outBytes = 4 * groups * f->bytesPerPixel * (wide ? 2 : 1);
          RoutineInputs in = RandomInputs(rng, groups, outBytes);
          const RoutineResult a = RunRoutine(mmx.routine, in, groups);
          const RoutineResult b = RunRoutine(sse2.routine, in, groups);
          ASSERT_EQ(a.out0, b.out0);
          ASSERT_EQ(a.out1, b.out1);
          ExpectSameCursors(a.after, b.after, true);
          // The MMX routine itself writes exactly its pixels, so equal buffers mean the same.
          for (uint32_t i = 0; i < kGuard; i++) {
            ASSERT_EQ(a.out0[in.outOffset0 - 1 - i], in.sentinel);
            ASSERT_EQ(a.out0[in.outOffset0 + outBytes + i], in.sentinel);
            ASSERT_EQ(a.out1[in.outOffset1 - 1 - i], in.sentinel);
            ASSERT_EQ(a.out1[in.outOffset1 + outBytes + i], in.sentinel);
          }
          ASSERT_EQ(a.after.out0, in.out0.data() + in.outOffset0 + outBytes);
        }
      }
    }
  }
  YuvSelectChromaSet(false);
}

// Puts one variant in the tables the driver reads, and makes sure it is there: a comparison of
// a variant with itself would pass whatever it computed.
void UseVariant(bool sse2) {
  SetSse2PresentForTest(sse2 ? 1 : 0);
  ASSERT_EQ(RowPairsUseSse2(), sse2);
  for (const FormatUnderTest& t : kFormats) {
    BlitFormat* f = t.format;
    EnsureRowPairVariant(f);
    for (int i = 0; i < kRowPairSlots; i++) {
      const RowPairEntry* set = sse2 && f->sse2Routines[i].routine ? f->sse2Routines : f->mmxOnlyRoutines;
      ASSERT_EQ(f->mmxRoutines[i].routine, set[i].routine) << t.name << " " << kSlotNames[i];
    }
  }
}

TEST(ConvertVariants, ConversionsGiveTheMmxBytes) {
  SetMmxPresentForTest(1);
  SetTimeStampCounterForTest(kTscFaulting, nullptr);   // fixed choices: staged rows, aligned lead
  std::mt19937 rng(4711);
  int failures = 0;
  for (int i = 0; i < 3000 && failures < 5; i++) {
    ConversionCase c = RandomCase(rng, (i & 1) != 0);
    c.mmx = true;
    c.flags &= ~(uint32_t)kCopyNoMmx;
    ASSERT_NO_FATAL_FAILURE(UseVariant(false));
    const std::vector<uint8_t> mmx = ConvertCase(c);
    ASSERT_NO_FATAL_FAILURE(UseVariant(true));
    const std::vector<uint8_t> sse2 = ConvertCase(c);
    if (mmx != sse2) {
      size_t at = 0;
      while (mmx[at] == sse2[at]) at++;
      failures++;
      ADD_FAILURE() << "case " << i << " (" << Describe(c) << ") differs first at byte " << at
                    << ": SSE2 " << (int)sse2[at] << ", MMX " << (int)mmx[at];
    }
  }
  SetTimeStampCounterForTest(kTscNotProbed, nullptr);
  SetSse2PresentForTest(-1);
  SetMmxPresentForTest(-1);
}

}  // namespace
