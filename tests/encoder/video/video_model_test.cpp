// The cost model: first costs from the defaults, the statistics intake and its thresholds, the
// entropy estimate (against Python's math.log2) and the colour estimate with its correction.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include "encoder/video/plane_model.h"
#include "tests/encoder/video/video_fixture.h"

TEST(PlaneModel, FirstCostsFromTheDefaults) {
  struct Case {
    PlaneModelKind kind;
    uint32_t type, subType, pattern, motion, intraDc, interDc, run;
  };
  // bit total x 256 / 10, clamped: e.g. 17 x 25.6 = 435 for the luminance TypeCost.
  const Case cases[] = {
    {ModelLuma, 435, 332, 13056, 2048, 2406, 1536, 896},
    {ModelChroma, 307, 256, 14080, 2304, 2508, 1664, 896},
    {ModelAlpha, 332, 230, 13056, 1792, 2355, 1459, 793},
  };
  for (const Case& c : cases) {
    PlaneModel m;
    PlaneModelDefaults(&m, c.kind);
    EXPECT_EQ(m.TypeCost, 0u);  // nothing is priced before the first update
    UpdatePlaneModel(&m);
    EXPECT_EQ(m.TypeCost, c.type);
    EXPECT_EQ(m.SubTypeCost, c.subType);
    EXPECT_EQ(m.PatternCost, c.pattern);
    EXPECT_EQ(m.MotionCost, c.motion);
    EXPECT_EQ(m.IntraDcCost, c.intraDc);
    EXPECT_EQ(m.InterDcCost, c.interDc);
    EXPECT_EQ(m.RunCost, c.run);
    EXPECT_EQ(m.colour.minimum, 640u);
    EXPECT_EQ(m.colour.maximum, 2048u);
  }
}

TEST(PlaneModel, StatisticsNeedEnoughValuesAndAgeFourFrames) {
  PlaneModel m;
  PlaneModelDefaults(&m, ModelLuma);
  UpdatePlaneModel(&m);
  PlaneStreamStats s = {};
  s.values[BundleBlockTypes] = 10;  // not more than 10: the previous frame's values stay
  s.bits[BundleBlockTypes] = 9999;
  s.values[BundlePatterns] = 88;    // more than 87 pattern bytes: 12 blocks counted
  s.bits[BundlePatterns] = 6000;
  s.values[BundleXOffsets] = 20;
  s.bits[BundleXOffsets] = 50;
  s.values[BundleYOffsets] = 20;
  s.bits[BundleYOffsets] = 40;
  s.values[BundleRuns] = 11;
  s.bits[BundleRuns] = 0;
  PlaneModelTakeStatistics(&m, s);
  EXPECT_EQ(m.typeHistory.bits[0], 17u);
  EXPECT_EQ(m.typeHistory.counts[0], 10u);
  EXPECT_EQ(m.patternHistory.bits[0], 6000u);
  EXPECT_EQ(m.patternHistory.counts[0], 12u);
  EXPECT_EQ(m.motionHistory.bits[0], 90u);  // both offset streams, counted by the x offsets
  EXPECT_EQ(m.motionHistory.counts[0], 21u);
  UpdatePlaneModel(&m);
  // (6000 + 3 x 510) x 256 / (12 + 30) = 45897, above the maximum.
  EXPECT_EQ(m.PatternCost, 16384u);
  // (90 + 3 x 80) x 256 / (21 + 30) = 1656.
  EXPECT_EQ(m.MotionCost, 1656u);
  // (0 + 3 x 35) x 256 / (12 + 30) = 640.
  EXPECT_EQ(m.RunCost, 640u);
  // The newest place keeps its values while nothing new comes: after three more frames the
  // defaults are gone from all four places.
  for (int i = 0; i < 3; i++) UpdatePlaneModel(&m);
  EXPECT_EQ(m.MotionCost, 90u * 256 / 21);
  EXPECT_EQ(m.RunCost, 384u);  // 0 bits: the minimum
}

TEST(PlaneModel, LearnedCostsOfLargePlanesDoNotWrap) {
  PlaneModel m;
  PlaneModelDefaults(&m, ModelLuma);
  for (int i = 0; i < 4; i++) {
    PlaneStreamStats s = {};
    s.values[BundleRuns] = 40000000;
    s.bits[BundleRuns] = 100000000;  // 2.5 bits a run: 640 in 1/256 bit
    PlaneModelTakeStatistics(&m, s);
    UpdatePlaneModel(&m);
  }
  EXPECT_EQ(m.RunCost, 639u);
}

TEST(PlaneModel, EntropyBytesMatchPython) {
  struct Case {
    const char* name;
    uint32_t histogram[256];
    uint32_t bytes;  // from Python: round(sum(c * min(32, -log2(c / total))) / 8)
  };
  static Case cases[6] = {{"uniform", {}, 256}, {"single", {}, 0},   {"halves", {}, 125},
                          {"squares", {}, 29441}, {"powers", {}, 1409655}, {"ramp", {}, 7996002}};
  for (int i = 0; i < 256; i++) {
    cases[0].histogram[i] = 1;
    cases[3].histogram[i] = (uint32_t)((i * i * 31 + 7) % 251);
    cases[4].histogram[i] = i < 60 ? 1u << (i % 20) : 0;
    cases[5].histogram[i] = (uint32_t)((1000003ull * (i + 1)) % 65521);
  }
  cases[1].histogram[7] = 1000;
  cases[2].histogram[0] = cases[2].histogram[1] = 500;
  for (const Case& c : cases) {
    uint32_t total = 0;
    for (uint32_t v : c.histogram) total += v;
    EXPECT_EQ(EntropyBytes(c.histogram, total), c.bytes) << c.name;
  }
}

TEST(PlaneModel, OwnLog2AgreesWithTheLibrary) {
  FixtureRng rng{12345};
  for (int i = 0; i < 20000; i++) {
    uint32_t total = 1 + rng.Next() % 0xFFFFFF, c = 1 + rng.Next() % total;
    double x = (double)c / total;
    double ours = EncoderLog2(x), library = log2(x);
    ASSERT_NEAR(ours, library, 1e-14 * (fabs(library) > 1 ? fabs(library) : 1)) << c << "/" << total;
  }
  EXPECT_EQ(EncoderLog2(1.0), 0.0);
  EXPECT_EQ(EncoderLog2(0.5), -1.0);
  EXPECT_EQ(EncoderLog2(0.25), -2.0);
}

TEST(PlaneModel, ColourEstimate) {
  const uint32_t w = 16, h = 8;
  uint8_t flat[w * h], noise[w * h];
  memset(flat, 77, sizeof flat);
  FixtureRng rng{5};
  for (auto& v : noise) v = (uint8_t)rng.Next();

  // A flat keyframe plane counts only its first byte, whose entropy is 0: the colour minimum.
  PlaneModel m;
  PlaneModelDefaults(&m, ModelLuma);
  EstimateColourCost(flat, &m, nullptr, w, h);
  EXPECT_EQ(m.ColourCost, 640u);
  EXPECT_EQ(m.colour.applied, 640u);
  EXPECT_EQ(m.colour.correction, 2u);  // 640 >> 8
  EXPECT_EQ(m.colour.count, 1u);
  // Too few colours written: the correction carried is the applied one less ColourCost % 256.
  FinishColourCorrection(&m);
  EXPECT_EQ(m.colour.correction, 640u - 128u);

  // Noise against an identical reference: nothing differs by more than 1, nothing is counted,
  // so the estimate is the minimum, plus the correction carried, within the bounds.
  EstimateColourCost(noise, &m, noise, w, h);
  EXPECT_EQ(m.ColourCost, 1152u);  // 640 + 512
  // Noise against a reference one off everywhere: still nothing counts.
  uint8_t near[w * h];
  for (uint32_t i = 0; i < w * h; i++) near[i] = (uint8_t)(noise[i] ^ 1);
  PlaneModelDefaults(&m, ModelLuma);
  EstimateColourCost(noise, &m, near, w, h);
  EXPECT_EQ(m.ColourCost, 640u);

  // Noise on a keyframe: about 7 bits a value (128 values) in 1/256 bit, then the measured cost
  // of the colours written becomes the next correction.
  PlaneModelDefaults(&m, ModelLuma);
  EstimateColourCost(noise, &m, nullptr, w, h);
  uint32_t histogram[256] = {}, counted = 0, before = 256;
  for (uint8_t v : noise) {
    if (v != before) {
      histogram[v]++;
      counted++;
    }
    before = v;
  }
  uint32_t a = EntropyBytes(histogram, counted) * 2048 / counted;
  EXPECT_EQ(m.ColourCost, a);
  PlaneStreamStats s = {};
  s.values[BundleColours] = 100;
  s.bits[BundleColours] = 790;
  PlaneModelTakeStatistics(&m, s);
  FinishColourCorrection(&m);
  EXPECT_EQ((int32_t)m.colour.correction, (int32_t)(790 * 256 / 101) - (int32_t)a);
  EstimateColourCost(noise, &m, nullptr, w, h);
  EXPECT_EQ(m.ColourCost, 790u * 256 / 101);
}
