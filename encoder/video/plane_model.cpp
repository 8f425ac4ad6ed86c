// The cost model's arithmetic. Sums that scale with the plane (bit totals times 256, entropy
// bytes times 2048) are taken in 64 bits, so large planes price correctly.
#include "encoder/video/plane_model.h"

#include <string.h>

#include "encoder/video/block_ops.h"

namespace {

struct CostDefault {
  uint32_t minimum, maximum;
  uint32_t bits[3];  // the value put into all four bit totals: luminance, chroma, alpha
};

// In the order of the learned costs: TypeCost, SubTypeCost, PatternCost, MotionCost,
// IntraDcCost, InterDcCost, RunCost.
const CostDefault kDefaults[7] = {
  {102, 1024, {17, 12, 13}},    {76, 1024, {13, 10, 9}},    {8192, 16384, {510, 550, 510}},
  {1024, 2560, {80, 90, 70}},   {1152, 2816, {94, 98, 92}}, {947, 2816, {60, 65, 57}},
  {384, 1024, {35, 35, 31}},
};

struct Learned {
  uint32_t* cost;
  CostHistory* history;
};

void LearnedCosts(PlaneModel* m, Learned out[7]) {
  out[0] = {&m->TypeCost, &m->typeHistory};
  out[1] = {&m->SubTypeCost, &m->subTypeHistory};
  out[2] = {&m->PatternCost, &m->patternHistory};
  out[3] = {&m->MotionCost, &m->motionHistory};
  out[4] = {&m->IntraDcCost, &m->intraDcHistory};
  out[5] = {&m->InterDcCost, &m->interDcHistory};
  out[6] = {&m->RunCost, &m->runHistory};
}

// The newest place of a history takes a frame's measurement when there were enough values.
void Take(CostHistory* h, uint64_t bits, uint32_t values, uint32_t least, uint32_t count) {
  if (values <= least) return;
  h->bits[0] = (uint32_t)bits;
  h->counts[0] = count;
}

// Nearest integer, ties to even; exact for the magnitudes met here.
double RoundHalfEven(double x) {
  double whole = (double)(int64_t)x;  // toward zero; x is not negative here
  double rest = x - whole;
  if (rest > 0.5 || (rest == 0.5 && ((int64_t)whole & 1) != 0)) whole += 1.0;
  return whole;
}

}  // namespace

void PlaneModelDefaults(PlaneModel* m, PlaneModelKind kind) {
  memset(m, 0, sizeof *m);
  Learned learned[7];
  LearnedCosts(m, learned);
  for (int i = 0; i < 7; i++) {
    CostHistory* h = learned[i].history;
    h->minimum = kDefaults[i].minimum;
    h->maximum = kDefaults[i].maximum;
    for (int k = 0; k < 4; k++) {
      h->bits[k] = kDefaults[i].bits[kind];
      h->counts[k] = 10;
    }
  }
  m->colour.minimum = 640;
  m->colour.maximum = 2048;
}

void UpdatePlaneModel(PlaneModel* m) {
  Learned learned[7];
  LearnedCosts(m, learned);
  for (int i = 0; i < 7; i++) {
    CostHistory* h = learned[i].history;
    uint64_t bits = 0, counts = 0;
    for (int k = 0; k < 4; k++) {
      bits += h->bits[k];
      counts += h->counts[k];
    }
    uint64_t ratio = counts ? bits * 256 / counts : h->maximum;
    if (ratio < h->minimum) ratio = h->minimum;
    if (ratio > h->maximum) ratio = h->maximum;
    *learned[i].cost = (uint32_t)ratio;
    for (int k = 3; k > 0; k--) {
      h->bits[k] = h->bits[k - 1];
      h->counts[k] = h->counts[k - 1];
    }
  }
}

double EncoderLog2(double x) {
  // x = m 2^e with m in [sqrt(1/2), sqrt(2)), taken from the bits (x is a normal number here).
  uint64_t word;
  memcpy(&word, &x, 8);
  int32_t e = (int32_t)((word >> 52) & 0x7FF) - 1023;
  word = (word & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull;
  double m;
  memcpy(&m, &word, 8);
  if (m >= 1.4142135623730951) {
    m *= 0.5;
    e++;
  }
  // ln m = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.172: twelve terms reach double precision.
  double s = (m - 1.0) / (m + 1.0), s2 = s * s;
  double series = 1.0 / 23.0;
  for (int k = 21; k >= 1; k -= 2) series = series * s2 + 1.0 / k;
  const double kTwoOverLn2 = 2.8853900817779268;  // 2 / ln 2
  return (double)e + s * series * kTwoOverLn2;
}

uint32_t EntropyBytes(const uint32_t histogram[256], uint32_t total) {
  double bits = 0.0;
  for (int i = 0; i < 256; i++) {
    uint32_t c = histogram[i];
    if (c == 0) continue;
    double symbol = -EncoderLog2((double)c / (double)total);
    bits += (double)c * (symbol < 32.0 ? symbol : 32.0);
  }
  return (uint32_t)RoundHalfEven(bits * 0.125);
}

uint32_t CountCostedColours(const uint8_t* plane, const uint8_t* reference, size_t from, size_t to,
                            uint32_t histogram[256]) {
  return Dsp().countColours(plane, reference, from, to, histogram);
}

void SetColourCost(PlaneModel* m, const uint32_t histogram[256], uint32_t counted) {
  uint32_t a = counted ? (uint32_t)((uint64_t)EntropyBytes(histogram, counted) * 2048 / counted)
                       : m->colour.minimum;
  uint32_t cost = a + m->colour.correction;
  if ((int32_t)cost < (int32_t)m->colour.minimum) {
    cost = m->colour.minimum;
  } else if (cost > m->colour.maximum) {
    cost = m->colour.maximum;
  }
  m->ColourCost = cost;
  m->colour.applied = cost - a;
  m->colour.correction = cost >> 8;
  m->colour.count = 1;
}

void EstimateColourCost(const uint8_t* plane, PlaneModel* m, const uint8_t* reference,
                        uint32_t width, uint32_t height) {
  uint32_t histogram[256] = {};
  uint32_t counted = CountCostedColours(plane, reference, 0, (size_t)width * height, histogram);
  SetColourCost(m, histogram, counted);
}

void PlaneModelTakeStatistics(PlaneModel* m, const PlaneStreamStats& s) {
  const uint32_t* v = s.values;
  const uint64_t* b = s.bits;
  Take(&m->typeHistory, b[BundleBlockTypes], v[BundleBlockTypes], 10, v[BundleBlockTypes] + 1);
  Take(&m->subTypeHistory, b[BundleSubBlockTypes], v[BundleSubBlockTypes], 10,
       v[BundleSubBlockTypes] + 1);
  // Pattern bytes come eight to a block.
  Take(&m->patternHistory, b[BundlePatterns], v[BundlePatterns], 87, v[BundlePatterns] / 8 + 1);
  Take(&m->motionHistory, b[BundleXOffsets] + b[BundleYOffsets], v[BundleXOffsets], 10,
       v[BundleXOffsets] + 1);
  Take(&m->intraDcHistory, b[BundleIntraDC], v[BundleIntraDC], 10, v[BundleIntraDC] + 1);
  Take(&m->interDcHistory, b[BundleInterDC], v[BundleInterDC], 10, v[BundleInterDC] + 1);
  Take(&m->runHistory, b[BundleRuns], v[BundleRuns], 10, v[BundleRuns] + 1);
  if (v[BundleColours] > 10) {
    m->colour.correction = (uint32_t)b[BundleColours];
    m->colour.count = v[BundleColours] + 1;
  }
}

void FinishColourCorrection(PlaneModel* m) {
  uint32_t count = m->colour.count ? m->colour.count : 1;
  uint32_t measured = (uint32_t)((uint64_t)m->colour.correction * 256 / count);
  m->colour.correction = measured - m->ColourCost + m->colour.applied;
}
