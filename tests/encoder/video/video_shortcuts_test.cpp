// The analysis's shortcuts against the long ways they replace: each must give the same result for
// every input (the output bytes depend on it), so each is run beside its plain twin on random
// inputs and on the structured ones where ties and edges are common.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codec/video/plane_decoder.h"
#include "codec/video/tables.h"
#include "encoder/video/block_candidates.h"
#include "encoder/video/block_ops.h"
#include "encoder/video/frame_ops.h"
#include "encoder/video/frame_pipeline.h"
#include "encoder/video/half_resolution.h"
#include "encoder/video/motion_search.h"
#include "encoder/video/run_fill.h"
#include "tests/encoder/video/video_encode_fixture.h"

namespace {

// Planes the search meets: noise, a smooth ramp with a little noise, a few flat levels (ties
// everywhere), a shifted copy of a noisy plane (exact matches), and a photograph's shift.
std::vector<uint8_t> MakePlane(FixtureRng& rng, uint32_t kind, uint32_t w, uint32_t h) {
  std::vector<uint8_t> p((size_t)w * h);
  uint32_t base = rng.Below(256), level = 1 + rng.Below(60);
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++) {
      uint8_t& v = p[(size_t)y * w + x];
      switch (kind % 4) {
        case 0: v = (uint8_t)rng.Next(); break;
        case 1: v = (uint8_t)(base + x + 2 * y + rng.Below(3)); break;
        case 2: v = (uint8_t)(base + level * ((x / 5 + y / 7) % 3)); break;
        default: v = (uint8_t)(base + rng.Below(2)); break;
      }
    }
  return p;
}

PlaneModel LumaModel() {
  PlaneModel m;
  PlaneModelDefaults(&m, ModelLuma);
  UpdatePlaneModel(&m);
  return m;
}

}  // namespace

// The bound kernels of every variant give what the plain ones give, and the plain bound never
// exceeds the sum of absolute differences it stands for.
TEST(BlockOps, EveryVariantGivesTheSameBounds) {
  const EncoderDsp* variants[8];
  uint32_t n = EncoderDspVariants(variants);
  ASSERT_GE(n, 2u);
  FixtureRng rng{31};
  std::vector<uint8_t> plane(48 * 48);
  for (int trial = 0; trial < 2000; trial++) {
    for (auto& v : plane) v = (uint8_t)(trial % 3 == 0 ? rng.Next() : trial % 3 == 1 ? 255 * rng.Below(2) : rng.Below(4));
    alignas(16) uint16_t sums[8][32];
    for (uint32_t r = 0; r < 8; r++) {
      const uint8_t* p = &plane[48 * r];
      variants[0]->rowSums(p, 32, sums[r]);
      for (uint32_t i = 0; i < 32; i++) {
        uint32_t sum = 0;
        for (uint32_t c = 0; c < 8; c++) sum += p[i + c];
        ASSERT_EQ(sums[r][i], sum);
      }
      for (uint32_t v = 1; v < n; v++) {
        alignas(16) uint16_t other[32];
        variants[v]->rowSums(p, 32, other);
        ASSERT_EQ(0, memcmp(other, sums[r], sizeof other)) << variants[v]->name;
      }
    }
    // Rows of every length up to a few hundred, each in a buffer of just the bytes it may read
    // (count + 7): whole and partial groups of 32, and rows shorter than one group.
    if (trial < 300) {
      uint32_t count = trial < 100 ? 1 + trial : 1 + rng.Below(400);
      std::vector<uint8_t> row(count + 7);
      for (auto& v : row) v = (uint8_t)rng.Next();
      std::vector<uint16_t> want(count), got((count + 31) / 32 * 32);
      for (uint32_t i = 0; i < count; i++)
        for (uint32_t c = 0; c < 8; c++) want[i] = (uint16_t)(want[i] + row[i + c]);
      for (uint32_t v = 0; v < n; v++) {
        variants[v]->rowSums(row.data(), count, got.data());
        ASSERT_EQ(0, memcmp(got.data(), want.data(), count * sizeof want[0])) << variants[v]->name << " " << count;
      }
    }
    uint8_t block[64];
    for (int i = 0; i < 64; i++) block[i] = trial % 2 ? plane[48 * 10 + i] : (uint8_t)rng.Next();
    uint16_t rows[8];
    for (uint32_t r = 0; r < 8; r++) {
      uint32_t sum = 0;
      for (uint32_t c = 0; c < 8; c++) sum += block[8 * r + c];
      rows[r] = (uint16_t)sum;
    }
    uint32_t count = 1 + rng.Below(32);
    alignas(16) uint16_t want[1][32], got[1][32];
    uint16_t least[8];  // room for a group of eight lines
    uint32_t leastWant = UINT32_MAX;
    variants[0]->motionBounds(sums[0], 32, rows, count, 1, want, least);
    for (uint32_t i = 0; i < count; i++) {
      uint32_t sad = 0;
      for (uint32_t r = 0; r < 8; r++)
        for (uint32_t c = 0; c < 8; c++) sad += (uint32_t)abs(plane[48 * r + i + c] - block[8 * r + c]);
      ASSERT_LE(want[0][i], sad);
      leastWant = want[0][i] < leastWant ? want[0][i] : leastWant;
    }
    ASSERT_EQ(least[0], leastWant);
    // Limits below, at and above the bounds, and past the 16-bit range.
    uint32_t limits[5] = {0, want[0][rng.Below(count)], want[0][rng.Below(count)] + 1u, 40000u, UINT32_MAX};
    for (uint32_t v = 1; v < n; v++) {
      uint16_t other[8];
      variants[v]->motionBounds(sums[0], 32, rows, count, 1, got, other);
      ASSERT_EQ(other[0], least[0]) << variants[v]->name;
      ASSERT_EQ(0, memcmp(got, want, sizeof got)) << variants[v]->name;
    }
    for (uint32_t limit : limits) {
      uint32_t mask = variants[0]->boundsBelow(want[0], limit);
      for (uint32_t i = 0; i < 32; i++) ASSERT_EQ(mask >> i & 1, want[0][i] < limit ? 1u : 0u);
      for (uint32_t v = 1; v < n; v++) ASSERT_EQ(variants[v]->boundsBelow(want[0], limit), mask) << variants[v]->name;
    }
    // The walk over the open offsets of a row: in rising order from the first one (0, 31 or any
    // other) and on from 0, each sum below the best taken, ending at a sum of 0 (the block is
    // copied into the row at some offset now and then).
    {
      uint32_t open = rng.Next() ^ rng.Next() << 16, start = trial % 2 ? UINT32_MAX : rng.Below(3000);
      const uint32_t firsts[3] = {0, 31, rng.Below(32)};
      uint32_t first = firsts[trial / 2 % 3];
      if (trial % 5 == 0)
        for (uint32_t r = 0; r < 8; r++) memcpy(&plane[48 * (20 + r) + 3 + trial % 29], block + 8 * r, 8);
      const uint8_t* row = &plane[48 * 20 + 3];
      uint32_t wantAt = 99, wantBest = start;
      for (uint32_t j = 0; j < 32 && wantBest != 0; j++) {
        uint32_t i = (first + j) % 32;
        if (!(open >> i & 1) || want[0][i] >= wantBest) continue;
        uint32_t sad = variants[0]->sadBounded(row + i, 48, block, 134217727);
        if (sad < wantBest) {
          wantBest = sad;
          wantAt = i;
        }
      }
      for (uint32_t v = 0; v < n; v++) {
        uint32_t at = 99;
        ASSERT_EQ(variants[v]->sadOpen(row, 48, block, want[0], open, first, start, &at), wantBest)
            << variants[v]->name << " from " << first;
        ASSERT_EQ(at, wantAt) << variants[v]->name;
      }
    }
    // Several lines at once (a few, and more than a search window has), from rows further
    // apart than 32 (as in a plane's table): each line's bounds are those of its own eight rows.
    for (uint32_t m : {6u, 45u}) {
      if (m > 6 && trial % 8 != 0) continue;
      const uint32_t pitch = 45;
      uint16_t many[(8 + 44) * pitch];
      for (auto& x : many) x = (uint16_t)rng.Below(2041);
      alignas(16) uint16_t lines[45][32], other[45][32];
      uint16_t leastLines[48], leastOther[48];
      // The block's own rows over and over from some row on: every eighth line from there has
      // a least of 0, and the first of them is the one returned.
      if (trial % 3 == 2)
        for (uint32_t y = rng.Below(40); y < 8 + 44; y++)
          for (uint32_t i = 0; i < pitch; i++) many[y * pitch + i] = rows[y % 8];
      uint32_t first = variants[0]->motionBounds(many, pitch, rows, count, m, lines, leastLines);
      uint32_t firstWant = 0;
      for (uint32_t y = 0; y < m; y++) firstWant = leastLines[y] < leastLines[firstWant] ? y : firstWant;
      ASSERT_EQ(first, firstWant);
      for (uint32_t y = 0; y < m; y++) {
        uint16_t one[8];
        alignas(16) uint16_t alone[1][32], rowsApart[8][32];
        for (uint32_t r = 0; r < 8; r++) memcpy(rowsApart[r], many + (y + r) * pitch, 64);
        variants[0]->motionBounds(rowsApart[0], 32, rows, count, 1, alone, one);
        ASSERT_EQ(0, memcmp(alone[0], lines[y], sizeof alone));
        ASSERT_EQ(one[0], leastLines[y]);
      }
      for (uint32_t v = 1; v < n; v++) {
        ASSERT_EQ(variants[v]->motionBounds(many, pitch, rows, count, m, other, leastOther), first)
            << variants[v]->name << " " << m;
        ASSERT_EQ(0, memcmp(other, lines, m * sizeof other[0])) << variants[v]->name << " " << m;
        ASSERT_EQ(0, memcmp(leastOther, leastLines, m * sizeof leastOther[0])) << variants[v]->name;
      }
    }
  }
}

// The pruned search finds what the search over every offset finds, for every block of planes
// of every kind and size (the window cut by every edge), with references that are shifted or
// disturbed copies of the source.
TEST(MotionSearch, PrunedSearchAgreesWithTheFullSearch) {
  FixtureRng rng{32};
  const uint32_t sizes[][2] = {{8, 8}, {16, 8}, {8, 40}, {48, 48}, {64, 40}, {104, 72}};
  for (int trial = 0; trial < 60; trial++) {
    uint32_t w = sizes[trial % 6][0], h = sizes[trial % 6][1];
    std::vector<uint8_t> src = MakePlane(rng, (uint32_t)trial, w, h), ref(src.size());
    int32_t dx = rng.Range(-17, 17), dy = rng.Range(-17, 17);
    for (uint32_t y = 0; y < h; y++)
      for (uint32_t x = 0; x < w; x++) {
        uint32_t sx = (uint32_t)((int32_t)x + dx + 64 * (int32_t)w) % w;
        uint32_t sy = (uint32_t)((int32_t)y + dy + 64 * (int32_t)h) % h;
        uint8_t v = src[(size_t)sy * w + sx];
        ref[(size_t)y * w + x] = trial % 5 == 4 ? (uint8_t)rng.Next()
                                 : trial % 5 == 3 ? (uint8_t)(v + rng.Below(3))
                                                  : v;
      }
    std::vector<uint16_t> sums = MotionRowSumsOf(ref, src, w, h);
    for (uint32_t k = 0; k < (w / 8) * (h / 8); k++) {
      for (int32_t range : {(int32_t)kMotionRange, 3, 16, 20}) {
        int8_t fx, fy, px, py;
        FullMotionSearchBlock(ref.data(), src.data(), w, h, k, range, &fx, &fy);
        MotionSearchBlock(ref.data(), sums.data(), src.data(), w, h, k, range, &px, &py);
        ASSERT_EQ(px, fx) << "trial " << trial << " block " << k << " range " << range;
        ASSERT_EQ(py, fy) << "trial " << trial << " block " << k << " range " << range;
      }
    }
  }
  // A photograph panned by a fraction of a pixel, as the encoder meets it.
  Photo photo;
  ASSERT_TRUE(ReadPpm(MaterialPath("astronaut.ppm").c_str(), &photo));
  const uint32_t w = 176, h = 144;
  std::vector<uint8_t> src(w * h), ref(w * h);
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++) {
      const uint8_t* a = &photo.rgb[((size_t)(y + 60) * photo.width + x + 80) * 3];
      const uint8_t* b = &photo.rgb[((size_t)(y + 61) * photo.width + x + 82) * 3];
      src[y * w + x] = a[1];
      ref[y * w + x] = (uint8_t)((a[1] + b[1] + 1) / 2);
    }
  std::vector<uint16_t> sums = MotionRowSumsOf(ref, src, w, h);
  for (uint32_t k = 0; k < (w / 8) * (h / 8); k++) {
    int8_t fx, fy, px, py;
    FullMotionSearchBlock(ref.data(), src.data(), w, h, k, kMotionRange, &fx, &fy);
    MotionSearchBlock(ref.data(), sums.data(), src.data(), w, h, k, kMotionRange, &px, &py);
    ASSERT_EQ(px, fx) << k;
    ASSERT_EQ(py, fy) << k;
  }
}

// An exact match at the zero offset ends the search at once, and only an exact one: a block that
// is one step off there (in its first, last or a middle row or column) but exact one pixel to the
// right goes to the right, as the full search has it; still blocks around it stay at zero.
TEST(MotionSearch, OnlyAnExactMatchAtZeroEndsTheSearch) {
  const uint32_t w = 48, h = 48;
  const uint32_t k = 3 * (w / 8) + 2, x0 = 16, y0 = 24;  // a block away from every edge
  const uint32_t places[][2] = {{3, 3}, {0, 0}, {7, 0}, {0, 6}, {7, 6}, {5, 2}};  // row, column
  for (const auto& place : places) {
    std::vector<uint8_t> src(w * h, 100), ref(w * h, 100);
    src[(y0 + place[0]) * w + x0 + place[1]] = 101;
    ref[(y0 + place[0]) * w + x0 + place[1] + 1] = 101;  // two off at zero, exact at (1, 0)
    FixtureRng rng{7};
    for (uint32_t y = 0; y < 8; y++)
      for (uint32_t x = 0; x < 8; x++) src[y * w + x] = ref[y * w + x] = (uint8_t)rng.Next();
    std::vector<uint16_t> sums = MotionRowSumsOf(ref, src, w, h);
    for (uint32_t b = 0; b < (w / 8) * (h / 8); b++) {
      int8_t fx, fy, px, py;
      FullMotionSearchBlock(ref.data(), src.data(), w, h, b, kMotionRange, &fx, &fy);
      MotionSearchBlock(ref.data(), sums.data(), src.data(), w, h, b, kMotionRange, &px, &py);
      ASSERT_EQ(px, fx) << b << " at " << place[0] << ", " << place[1];
      ASSERT_EQ(py, fy) << b << " at " << place[0] << ", " << place[1];
      if (b == k) {
        EXPECT_EQ(px, 1) << place[0] << ", " << place[1];
        EXPECT_EQ(py, 0) << place[0] << ", " << place[1];
      } else if (b != 0) {
        EXPECT_EQ(px, 0) << b;
        EXPECT_EQ(py, 0) << b;
      }
    }
  }
}

// An exact match on the line of y = 0 (the first searched) is found before any bounds, and must
// be the first exact one in the order (0 to 15, then -15 to -1): stripes that repeat every few
// pixels give several, and a decoy there whose first and last rows have the block's sums but
// whose middle does not must not be taken for one.
TEST(MotionSearch, ExactMatchesOnTheZeroLineKeepTheOrder) {
  const uint32_t w = 64, h = 48, k = 2 * (w / 8) + 3, x0 = 24, y0 = 16;
  struct Case {
    uint32_t period;
    int32_t shiftX, shiftY;
    bool decoy;
    int32_t wantX, wantY;
  };
  const Case cases[] = {
      {7, 3, 0, false, 3, 0},      // also at 10, -4 and -11
      {20, -5, 0, false, 15, 0},   // 15 comes before -5
      {64, -6, 0, false, -6, 0},   // one match only, on the left
      {64, 15, 0, false, 15, 0},   // the window's last offset
      {64, -15, 0, false, -15, 0}, // its first
      {64, 0, -2, true, 0, -2},    // the decoy at (12, 0) is no match
  };
  for (const Case& c : cases) {
    FixtureRng rng{11};
    std::vector<uint8_t> pattern(c.period * h), src(w * h), ref(w * h);
    for (auto& v : pattern) v = (uint8_t)rng.Next();
    for (uint32_t y = 0; y < h; y++)
      for (uint32_t x = 0; x < w; x++) src[y * w + x] = pattern[y * c.period + x % c.period];
    for (uint32_t y = 0; y < h; y++)
      for (uint32_t x = 0; x < w; x++) {
        uint32_t sx = (uint32_t)((int32_t)x - c.shiftX + (int32_t)w) % w;
        uint32_t sy = (uint32_t)((int32_t)y - c.shiftY + (int32_t)h) % h;
        ref[y * w + x] = src[sy * w + sx];
      }
    if (c.decoy)
      for (uint32_t r : {0u, 7u})  // the block's first and last rows, reversed: the same sums
        for (uint32_t i = 0; i < 8; i++) ref[(y0 + r) * w + x0 + 12 + i] = src[(y0 + r) * w + x0 + 7 - i];
    std::vector<uint16_t> sums = MotionRowSumsOf(ref, src, w, h);
    int8_t fx, fy, px, py;
    FullMotionSearchBlock(ref.data(), src.data(), w, h, k, kMotionRange, &fx, &fy);
    MotionSearchBlock(ref.data(), sums.data(), src.data(), w, h, k, kMotionRange, &px, &py);
    EXPECT_EQ(fx, c.wantX) << "period " << c.period << " shift " << c.shiftX << ", " << c.shiftY;
    EXPECT_EQ(fy, c.wantY) << "period " << c.period << " shift " << c.shiftX << ", " << c.shiftY;
    EXPECT_EQ(px, c.wantX) << "period " << c.period << " shift " << c.shiftX << ", " << c.shiftY;
    EXPECT_EQ(py, c.wantY) << "period " << c.period << " shift " << c.shiftX << ", " << c.shiftY;
  }
}

namespace {

// Both reductions of a list, sorted and plain, place the same points (every field) in the same
// order.
void ExpectSameReductions(const std::vector<BlockCandidate>& points, const char* what) {
  for (int hull = 0; hull < 2; hull++) {
    std::vector<BlockCandidate> a = points, b = points;
    uint32_t n = (uint32_t)points.size();
    uint32_t got = hull ? KeepLowerHull(a.data(), n) : KeepParetoFront(a.data(), n);
    uint32_t want = hull ? PlainKeepLowerHull(b.data(), n) : PlainKeepParetoFront(b.data(), n);
    ASSERT_EQ(got, want) << what << (hull ? " hull" : " front");
    for (uint32_t i = 0; i < want; i++) {
      ASSERT_EQ(a[i].bits, b[i].bits) << what << " point " << i;
      ASSERT_EQ(a[i].error, b[i].error) << what << " point " << i;
      ASSERT_EQ(a[i].parameter, b[i].parameter) << what << " point " << i;
      ASSERT_EQ(a[i].type, b[i].type) << what << " point " << i;
    }
  }
  // The front built point by point, as the run candidates build it.
  std::vector<BlockCandidate> a = points, b = points;
  uint32_t n = (uint32_t)points.size();
  ParetoFront front;
  ParetoFrontStart(&front);
  for (const BlockCandidate& c : a) ParetoFrontAdd(&front, c);
  uint32_t got = ParetoFrontFinish(&front, a.data(), n), want = PlainKeepParetoFront(b.data(), n);
  ASSERT_EQ(got, want) << what << " built front";
  for (uint32_t i = 0; i < want; i++) {
    ASSERT_EQ(a[i].bits, b[i].bits) << what << " built front point " << i;
    ASSERT_EQ(a[i].error, b[i].error) << what << " built front point " << i;
    ASSERT_EQ(a[i].parameter, b[i].parameter) << what << " built front point " << i;
    ASSERT_EQ(a[i].type, b[i].type) << what << " built front point " << i;
  }
}

}  // namespace

// Random lists: wide and narrow ranges (narrow ones are full of collinear points and of twins
// with the same bits and error, which only the plain walk's order tells apart), negative bits,
// errors past what the sorted keys hold, and the front's bound.
TEST(Candidates, SortedHullAndFrontAgreeWithThePlainWalks) {
  FixtureRng rng{33};
  for (int trial = 0; trial < 20000; trial++) {
    uint32_t n = 1 + rng.Below(trial % 7 == 0 ? 300 : 70);
    uint32_t bitsRange = trial % 3 == 0 ? 8 : trial % 3 == 1 ? 60 : 200000;
    uint32_t errorRange = trial % 4 == 0 ? 6 : trial % 4 == 1 ? 40 : 70000;
    std::vector<BlockCandidate> points(n);
    for (uint32_t i = 0; i < n; i++) {
      int32_t bits = (int32_t)rng.Below(bitsRange) - (trial % 11 == 0 ? (int32_t)bitsRange / 2 : 0);
      uint32_t error = rng.Below(errorRange);
      if (trial % 13 == 0 && rng.Below(20) == 0) error = (1u << 22) + rng.Below(1u << 24);
      if (trial % 17 == 0 && rng.Below(4) == 0) {  // at and around the front's bound
        bits = 1048576 + rng.Range(-1, 1);
        error = 134217727 + rng.Range(-1, 1);
      }
      if (i > 0 && rng.Below(6) == 0) {  // a twin of an earlier point
        const BlockCandidate& o = points[rng.Below(i)];
        bits = o.bits;
        error = o.error;
      }
      points[i] = BlockCandidate{bits, error, (int16_t)i, (uint8_t)rng.Below(10)};
    }
    ExpectSameReductions(points, ("trial " + std::to_string(trial)).c_str());
  }
}

// Lists made of stretches as the families of a block's candidates come: bits rising or falling
// (with steps of 0 now and then), errors along a front, against it, or rough, single points
// between, and twins of points of other stretches or of the same one. The sorted forms cut such
// lists into stretches and drop points beaten within one, so each shape is one case here.
TEST(Candidates, SortedHullAndFrontAgreeOnListsOfStretches) {
  struct Shape {
    uint32_t stretches, longest;
    bool falling;        // bits fall along a stretch (true) or rise
    uint32_t errorKind;  // 0 falling as the bits grow, 1 rising, 2 rough
    uint32_t twinOneIn;  // a twin of an earlier point one time in this many (0: none)
  };
  static const Shape kShapes[] = {
      {1, 40, false, 0, 0}, {1, 128, false, 2, 0}, {3, 20, true, 0, 0},  {6, 16, false, 2, 0},
      {6, 16, true, 1, 0},  {8, 3, false, 2, 5},   {5, 30, true, 2, 4},  {4, 12, false, 0, 3},
      {12, 2, true, 0, 2},  {20, 1, false, 2, 0},  {7, 24, true, 2, 7},  {2, 60, false, 2, 9},
  };
  FixtureRng rng{36};
  for (int trial = 0; trial < 12000; trial++) {
    const Shape& shape = kShapes[trial % (sizeof kShapes / sizeof kShapes[0])];
    uint32_t scale = trial % 3 == 0 ? 3 : trial % 3 == 1 ? 40 : 3000;
    std::vector<BlockCandidate> points;
    for (uint32_t s = 0; s < shape.stretches && points.size() < 400; s++) {
      uint32_t length = 1 + rng.Below(shape.longest);
      bool falling = shape.falling != (rng.Below(4) == 0);
      int32_t bits = (int32_t)rng.Below(20 * scale);
      uint32_t error = shape.errorKind == 1 ? rng.Below(scale) : 20 * scale + rng.Below(scale);
      for (uint32_t i = 0; i < length; i++) {
        int32_t b = bits, e = (int32_t)error;
        if (shape.twinOneIn && !points.empty() && rng.Below(shape.twinOneIn) == 0) {
          const BlockCandidate& o = points[rng.Below((uint32_t)points.size())];
          b = o.bits;
          e = (int32_t)o.error;
        }
        points.push_back(BlockCandidate{b, (uint32_t)e, (int16_t)points.size(),
                                        (uint8_t)rng.Below(10)});
        int32_t step = (int32_t)rng.Below(scale) + (rng.Below(8) != 0);
        bits += falling ? -step : step;
        int32_t change = (int32_t)rng.Below(scale);
        if (shape.errorKind == 2) change -= (int32_t)rng.Below(2 * scale);
        if (shape.errorKind == 0 && falling) change = -change;
        if (shape.errorKind == 1 && !falling) change = -change;
        int64_t next = (int64_t)error - change;
        error = next < 0 ? 0 : next > 100000 ? 100000 : (uint32_t)next;
      }
    }
    ExpectSameReductions(points, ("stretches " + std::to_string(trial)).c_str());
  }
}

// The plain front against the walk it stands for, done the obvious way: the cheapest point under
// the bound first, then, over and over, the cheapest of the points left that lowers the error
// (the first of equals in the list as it stands), a point that no longer can be placed dropped
// with the last point put in its place. Lists full of twins of the same bits and error, where
// only that order tells which twin is placed.
TEST(Candidates, PlainFrontPlacesTheTwinsTheWalkPlaces) {
  auto cheaper = [](const BlockCandidate& a, const BlockCandidate& b) {
    return a.bits < b.bits || (a.bits == b.bits && a.error < b.error);
  };
  auto walk = [&](std::vector<BlockCandidate>& list) -> uint32_t {
    uint32_t n = (uint32_t)list.size();
    BlockCandidate bound = {1048576, 134217727, 0, 0};
    int best = -1;
    for (uint32_t i = 0; i < n; i++)
      if (cheaper(list[i], best >= 0 ? list[best] : bound)) best = (int)i;
    if (best < 0) return 0;
    std::swap(list[0], list[best]);
    uint32_t placed = 1;
    while (list[placed - 1].error != 0) {
      BlockCandidate last = list[placed - 1];
      int chosen = -1;
      for (uint32_t i = placed; i < n;) {
        if (list[i].bits < last.bits || list[i].error > last.error) {
          list[i] = list[--n];
          continue;
        }
        if (list[i].bits > last.bits && list[i].error < last.error &&
            (chosen < 0 || cheaper(list[i], list[chosen])))
          chosen = (int)i;
        i++;
      }
      if (chosen < 0) break;
      std::swap(list[placed], list[chosen]);
      placed++;
    }
    return placed;
  };
  struct Shape {
    uint32_t longest, bitsRange, errorRange;
    int32_t bitsFrom;
  };
  static const Shape kShapes[] = {
      {12, 4, 4, 0},      {40, 8, 6, 0},        {90, 30, 30, 0},        {300, 60, 40, -30},
      {20, 3, 200000, 0}, {20, 200000, 3, 0},   {60, 5, 5, 1048574},    {8, 2, 2, INT32_MAX - 1},
  };
  FixtureRng rng{38};
  for (const Shape& shape : kShapes)
    for (int trial = 0; trial < 400; trial++) {
      uint32_t n = 1 + rng.Below(shape.longest);
      std::vector<BlockCandidate> points(n);
      for (uint32_t i = 0; i < n; i++) {
        int32_t bits = (int32_t)((int64_t)shape.bitsFrom + rng.Below(shape.bitsRange));
        uint32_t error = rng.Below(shape.errorRange);
        if (shape.bitsFrom == 1048574) error += 134217725;  // around the bound
        points[i] = BlockCandidate{bits, error, (int16_t)i, (uint8_t)rng.Below(10)};
      }
      std::vector<BlockCandidate> a = points, b = points;
      uint32_t got = PlainKeepParetoFront(a.data(), n), want = walk(b);
      ASSERT_EQ(got, want) << "range " << shape.bitsRange << " trial " << trial;
      for (uint32_t i = 0; i < want; i++)
        ASSERT_EQ(a[i].parameter, b[i].parameter) << "range " << shape.bitsRange << " trial " << trial
                                                  << " point " << i;
    }
}

// The sorted keys' edges: lists as long as a list can be and one shorter, whose points have the
// largest bits and error a key holds (so a key can be all ones but for the place), in stretches
// that rise, fall or alternate, with the last point the one of all ones where the list is full.
TEST(Candidates, SortedHullAndFrontAgreeAtTheKeysEdges) {
  struct Case {
    uint32_t n, stretch;  // points, and the length of each stretch
    uint32_t topOneIn;    // a point at the largest bits and error one time in this many (0: none)
    bool lastAtTop;       // the last point too
  };
  static const Case kCases[] = {
      {kCandidateListSize, 1024, 0, true}, {kCandidateListSize, 128, 0, true},
      {kCandidateListSize, 64, 0, false},  {kCandidateListSize - 1, 100, 0, true},
      {kCandidateListSize, 64, 3, true},   {kCandidateListSize, 7, 5, true},
      {65, 64, 0, true},                   {129, 64, 0, false},
      {64, 63, 0, true},                   {200, 13, 9, true},
  };
  FixtureRng rng{37};
  const uint32_t topError = kKeyErrorLimit - 1;
  for (const Case& c : kCases)
    for (int trial = 0; trial < 6; trial++) {
      std::vector<BlockCandidate> points(c.n);
      bool falling = false;
      for (uint32_t i = 0; i < c.n; i++) {
        uint32_t at = i % c.stretch;
        if (at == 0) falling = rng.Below(2) == 1;  // two rising stretches meet in a descent
        int32_t bits = INT32_MAX - 4 * (int32_t)(falling ? at : c.stretch - at) - (int32_t)rng.Below(3);
        uint32_t error = topError - (uint32_t)rng.Below(8 * c.stretch);
        if ((c.topOneIn && rng.Below(c.topOneIn) == 0) || (c.lastAtTop && i + 1 == c.n)) {
          bits = INT32_MAX;
          error = topError;
        }
        points[i] = BlockCandidate{bits, error, (int16_t)i, (uint8_t)(i % 10)};
      }
      ExpectSameReductions(points, ("edge n " + std::to_string(c.n) + " stretch " +
                                    std::to_string(c.stretch) + " trial " + std::to_string(trial))
                                       .c_str());
    }
}

// The lists the analysis makes: the families of a block's candidates, with the model's costs.
TEST(Candidates, SortedHullAndFrontAgreeOnBlockCandidates) {
  PlaneModel m = LumaModel();
  FixtureRng rng{34};
  for (int trial = 0; trial < 3000; trial++) {
    std::vector<uint8_t> plane = MakePlane(rng, (uint32_t)trial, 8, 8);
    uint8_t block[64], sorted[64];
    memcpy(block, plane.data(), 64);
    memcpy(sorted, block, 64);
    std::sort(sorted, sorted + 64);
    m.ColourCost = 200 + rng.Below(3000);
    BlockCandidate list[kCandidateListSize];
    uint32_t n = PatternCandidate(list, block, sorted, m, [](const uint8_t* b, const void* s) {
      return Sad8x8(b, (const uint8_t*)s);
    }, block);
    n += RunCandidates(list + n, block, m, nullptr);
    n += IntraCandidates(list + n, block, m, [](const uint8_t* b, const void* s) {
      return Sad8x8(b, (const uint8_t*)s);
    }, block);
    list[n++] = BlockCandidate{64 * (int32_t)m.ColourCost, 0, 0, RawBlock};
    std::vector<BlockCandidate> points(list, list + n);
    ExpectSameReductions(points, ("block " + std::to_string(trial)).c_str());
  }
}

// The series of fills the run candidates make, step by step, and the fill made on its own by the
// series' step, against the walk value by value at each tolerance: blocks of noise, ramps, few levels, long flat stretches and steps (runs that reach
// 16 values, runs cut at the block's end and runs ending it), with the kernels of every variant.
TEST(RunFill, SeriesAgreesWithEachFillAlone) {
  const EncoderDsp* variants[8];
  uint32_t variantCount = EncoderDspVariants(variants);
  FixtureRng rng{35};
  for (int trial = 0; trial < 20000; trial++) {
    uint8_t values[64];
    uint32_t base = rng.Below(256), step = 1 + rng.Below(trial % 2 ? 4 : 40);
    for (uint32_t i = 0; i < 64; i++) {
      switch (trial % 6) {
        case 0: values[i] = (uint8_t)rng.Next(); break;
        case 1: values[i] = (uint8_t)(base + i * step / 8 + rng.Below(4)); break;
        case 2: values[i] = (uint8_t)(base + step * rng.Below(3)); break;
        case 3: values[i] = (uint8_t)(i / (1 + trial % 23) % 2 ? base : base + step); break;
        case 4: values[i] = (uint8_t)(rng.Below(8) ? base : rng.Next()); break;
        default: values[i] = (uint8_t)(trial % 12 == 5 ? (i < 63 ? 0 : 255) : base + rng.Below(step)); break;
      }
    }
    // A tail of values near 0 after a step down: runs that start past 48 and end the block
    // (the bytes behind the block, which are 0, must not join them).
    if (trial % 5 == 4)
      for (uint32_t i = 63 - rng.Below(15); i < 64; i++) values[i] = (uint8_t)rng.Below(trial % 3 + 1);
    for (uint32_t v = 0; v < variantCount; v++) {
      RunFillSeries series;
      uint32_t t = 0, next = RunFillSeriesStart(&series, values, variants[v]), fills = 0;
      for (;;) {
        uint8_t alone[64];
        ASSERT_EQ(PlainMedianRunFill(values, t, alone), next)
            << variants[v]->name << " trial " << trial << " tolerance " << t;
        ASSERT_EQ(0, memcmp(series.filled, alone, 64))
            << variants[v]->name << " trial " << trial << " tolerance " << t;
        ASSERT_EQ(series.equal, PlainEqualNeighbours(alone)) << variants[v]->name << " trial " << trial;
        ASSERT_GT(next, t);
        fills++;
        // One fill made on its own at a tolerance of the series, or between two of them (where
        // it is the fill below), and past the ranges.
        uint32_t at = trial % 3 == 0 ? t : trial % 3 == 1 ? t + rng.Below(next - t) : 255 + rng.Below(3);
        uint8_t one[64];
        uint32_t oneNext = RunFillAt(values, at, one, variants[v]);
        ASSERT_EQ(oneNext, PlainMedianRunFill(values, at, alone))
            << variants[v]->name << " trial " << trial << " tolerance " << at;
        ASSERT_EQ(0, memcmp(one, alone, 64)) << variants[v]->name << " trial " << trial << " tolerance " << at;
        if (next >= 256) break;
        t = next;
        next = RunFillSeriesNext(&series);
      }
      ASSERT_LE(fills, 256u);
    }
  }
}

// The run fills' kernels of every variant against the plain ones.
TEST(BlockOps, EveryVariantGivesTheSameRunRanges) {
  const EncoderDsp* variants[8];
  uint32_t n = EncoderDspVariants(variants);
  ASSERT_GE(n, 2u);
  FixtureRng rng{36};
  for (int trial = 0; trial < 5000; trial++) {
    uint8_t v[64];
    for (auto& x : v) {
      uint32_t r = rng.Below(5);
      x = (uint8_t)(trial % 2 ? rng.Next() : r == 0 ? 0 : r == 1 ? 255 : 100 + rng.Below(3));
    }
    uint32_t least;
    uint64_t mask = variants[0]->leastBytes(v, &least);
    uint32_t want = *std::min_element(v, v + 64);
    ASSERT_EQ(least, want);
    for (uint32_t i = 0; i < 64; i++) ASSERT_EQ(mask >> i & 1, v[i] == want ? 1u : 0u);
    uint8_t padded[80], columns[64][16];
    memcpy(padded, v, 64);
    for (uint32_t i = 64; i < 80; i++) padded[i] = (uint8_t)rng.Next();
    variants[0]->rangeColumns(padded, columns);
    for (uint32_t s = 0; s < 64; s++)
      for (uint32_t k = 0; k < 16; k++) {
        const uint8_t* p = padded + s;
        ASSERT_EQ(columns[s][k], *std::max_element(p, p + k + 1) - *std::min_element(p, p + k + 1));
      }
    uint8_t quads[256];
    for (auto& x : quads) x = (uint8_t)(trial % 3 ? rng.Next() : v[rng.Below(64)] + rng.Below(3));
    uint32_t quadSum = variants[0]->sadQuads(v, quads), quadWant = 0;
    for (uint32_t i = 0; i < 256; i++) quadWant += (uint32_t)abs(v[i / 4] - quads[i]);
    ASSERT_EQ(quadSum, quadWant);
    // The scan choice where neighbours differ by 255 (a pair's score then passes a byte) and
    // by less, with ties between scans everywhere.
    uint8_t extremes[64];
    for (uint32_t i = 0; i < 64; i++) {
      uint32_t r = rng.Below(trial % 4 + 2);
      extremes[i] = (uint8_t)(r == 0 ? 0 : r == 1 ? 255 : r == 2 ? 1 : r == 3 ? 254 : rng.Next());
    }
    // The 64-value sort against std::sort: noise, few values, 0 and 255, sorted and reversed.
    uint8_t want64[64];
    memcpy(want64, trial % 3 ? v : extremes, 64);
    if (trial % 5 == 0) std::sort(want64, want64 + 64, [&](uint8_t a, uint8_t b) { return trial % 2 ? a < b : a > b; });
    uint8_t input64[64];
    memcpy(input64, want64, 64);
    std::sort(want64, want64 + 64);
    for (uint32_t j = 0; j < n; j++) {
      uint8_t got64[64];
      memcpy(got64, input64, 64);
      variants[j]->sort64(got64);
      ASSERT_EQ(0, memcmp(got64, want64, 64)) << variants[j]->name;
    }
    uint32_t scan = variants[0]->chooseRunScan(extremes);
    for (uint32_t j = 1; j < n; j++) {
      uint32_t other;
      ASSERT_EQ(variants[j]->chooseRunScan(extremes), scan) << variants[j]->name;
      ASSERT_EQ(variants[j]->sadQuads(v, quads), quadSum) << variants[j]->name;
      ASSERT_EQ(variants[j]->leastBytes(v, &other), mask) << variants[j]->name;
      ASSERT_EQ(other, least) << variants[j]->name;
      uint8_t got[64][16];
      variants[j]->rangeColumns(padded, got);
      ASSERT_EQ(0, memcmp(got, columns, sizeof got)) << variants[j]->name;
    }
  }
}

// The run scans of every variant: a block read in each scan's order, put back, and an area's
// quads in the scan's order, against the scans' table read directly.
TEST(BlockOps, EveryVariantScansAlike) {
  const EncoderDsp* variants[8];
  uint32_t n = EncoderDspVariants(variants);
  ASSERT_GE(n, 2u);
  FixtureRng rng{40};
  for (int trial = 0; trial < 300; trial++) {
    uint8_t block[64], area[256];
    for (auto& x : block) x = (uint8_t)(trial % 2 ? rng.Next() : rng.Below(3) * 127);
    for (auto& x : area) x = (uint8_t)rng.Next();
    for (uint32_t scan = 0; scan < 16; scan++) {
      const uint8_t* order = RunBlockScans[scan];
      uint8_t want[64], wantBack[64], wantQuads[256];
      for (uint32_t p = 0; p < 64; p++) {
        want[p] = block[order[p]];
        wantBack[order[p]] = block[p];
        for (uint32_t k = 0; k < 4; k++)
          wantQuads[4 * p + k] = area[32 * (order[p] / 8) + 16 * (k / 2) + 2 * (order[p] % 8) + k % 2];
      }
      for (uint32_t v = 0; v < n; v++) {
        uint8_t got[64], back[64];
        alignas(16) uint8_t quads[256];
        variants[v]->scanBlock(block, scan, got);
        ASSERT_EQ(0, memcmp(got, want, 64)) << variants[v]->name << " scan " << scan;
        variants[v]->unscanBlock(block, scan, back);
        ASSERT_EQ(0, memcmp(back, wantBack, 64)) << variants[v]->name << " scan " << scan;
        variants[v]->scanQuads(area, scan, quads);
        ASSERT_EQ(0, memcmp(quads, wantQuads, 256)) << variants[v]->name << " scan " << scan;
      }
    }
  }
}

// Run candidates of a half-resolution block claim the error of their fill doubled onto the area,
// as the plain measure of the raster block gives it.
TEST(RunFill, AreaErrorsInScanOrder) {
  PlaneModel m = LumaModel();
  FixtureRng rng{37};
  for (int trial = 0; trial < 2000; trial++) {
    std::vector<uint8_t> plane = MakePlane(rng, (uint32_t)trial, 16, 16);
    uint8_t area[256], half[64];
    memcpy(area, plane.data(), 256);
    Downscale2x(area, half);
    BlockCandidate list[kCandidateListSize];
    uint32_t n = RunCandidates(list, half, m, area);
    ASSERT_GE(n, 1u);
    for (uint32_t i = 0; i < n; i++) {
      uint8_t filled[64];
      RunCandidateBlock(half, (uint16_t)list[i].parameter, filled);
      ASSERT_EQ(list[i].error, UpscaledSad(filled, area)) << "trial " << trial << " point " << i;
    }
  }
}

// The run cost from the counts of groups and singles, with the kernels of every variant, against
// the walk over the runs: blocks of few values in runs of every length (groups and stretches of
// singles past 16, 32 and 48, ending at 62 and 63), and the fills the run candidates make.
TEST(RunFill, CostFromCountsAgreesWithTheWalk) {
  const EncoderDsp* variants[8];
  uint32_t variantCount = EncoderDspVariants(variants);
  static const uint32_t kLongest[] = {40, 20, 4, 64};
  FixtureRng rng{38};
  // The kernels take the blocks' masks in batches of 1 to 9 (any masks past the count), each
  // batch at costs of its own.
  uint64_t batch[12];
  uint32_t wants[12], batchSize = 0, batchLength = 1;
  uint32_t colourCost = rng.Below(4000), runCost = rng.Below(2000);
  auto checkBatch = [&]() {
    for (uint32_t j = batchSize; j % 4; j++) batch[j] = rng.Next() ^ (uint64_t)rng.Next() << 32;
    for (uint32_t k = 0; k < variantCount; k++) {
      uint32_t costs[12];
      variants[k]->runBlockCosts(batch, batchSize, colourCost, runCost, costs);
      for (uint32_t j = 0; j < batchSize; j++) ASSERT_EQ(costs[j], wants[j]) << variants[k]->name << " " << j;
    }
  };
  for (int trial = 0; trial < 68000; trial++) {
    uint8_t v[64];
    uint32_t i = 0;
    while (i < 64) {
      uint32_t length = 1 + rng.Below(kLongest[trial % 4]);
      bool singles = rng.Below(2) != 0;
      for (uint32_t j = 0; j < length && i < 64; j++, i++)
        v[i] = singles ? (uint8_t)(i & 1 ? 7 : 9 + i % 3) : (uint8_t)(i == 0 ? 1 : v[i - 1]);
      if (i < 64) {  // the next stretch starts with a new value
        v[i] = (uint8_t)(v[i - 1] + 100);
        i++;
      }
    }
    if (trial % 7 == 0) v[63] = (uint8_t)(v[62] + rng.Below(2));
    if (trial % 11 == 0) v[62] = (uint8_t)(v[61] + rng.Below(2));
    uint32_t want = PlainRunBlockCost(colourCost, v, runCost);
    ASSERT_EQ(RunBlockCost(colourCost, v, runCost), want) << trial;
    batch[batchSize] = PlainEqualNeighbours(v);
    wants[batchSize++] = want;
    if (batchSize == batchLength) {
      checkBatch();
      batchSize = 0;
      batchLength = 1 + rng.Below(9);
      colourCost = rng.Below(4000);
      runCost = rng.Below(2000);
    }
  }
  // Each block's fills in one batch, as the run candidates take them.
  PlaneModel m = LumaModel();
  for (int trial = 0; trial < 3000; trial++) {
    std::vector<uint8_t> block = MakePlane(rng, (uint32_t)trial, 8, 8);
    RunFillSeries series;
    uint32_t next = RunFillSeriesStart(&series, block.data()), fills = 0;
    uint64_t equal[260] = {};
    uint32_t want[256];
    for (;;) {
      want[fills] = PlainRunBlockCost(m.ColourCost, series.filled, m.RunCost);
      equal[fills++] = PlainEqualNeighbours(series.filled);
      if (next >= 256) break;
      next = RunFillSeriesNext(&series);
    }
    for (uint32_t k = 0; k < variantCount; k++) {
      uint32_t costs[260];
      variants[k]->runBlockCosts(equal, fills, m.ColourCost, m.RunCost, costs);
      ASSERT_EQ(0, memcmp(costs, want, fills * sizeof want[0])) << variants[k]->name;
    }
  }
}

// The area's fill of every variant against the middle of its values sorted: noise, few values,
// one value, values piled at the middle ranks and at the ends of the range.
TEST(Candidates, AreaMedianFromCounts) {
  const EncoderDsp* variants[8];
  uint32_t n = EncoderDspVariants(variants);
  FixtureRng rng{39};
  for (int trial = 0; trial < 20000; trial++) {
    uint8_t area[256];
    uint32_t kinds = 1 + trial % 5, base = rng.Below(256);
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t r = rng.Below(kinds + 1);
      area[i] = (uint8_t)(trial % 4 == 0 ? rng.Next() : r == 0 ? 0 : r == 1 ? 255 : base + r);
    }
    if (trial % 7 == 0)
      for (uint32_t i = 0; i < 128; i++) area[i] = (uint8_t)base;
    uint8_t sorted[256];
    memcpy(sorted, area, 256);
    std::sort(sorted, sorted + 256);
    uint32_t want = ((uint32_t)sorted[127] + sorted[128]) >> 1;
    ASSERT_EQ(AreaMedian(area), want) << trial;
    for (uint32_t v = 0; v < n; v++) ASSERT_EQ(variants[v]->areaMedian(area), want) << variants[v]->name << " " << trial;
  }
}

// The pattern's colours with the medians' places walked, and every variant's, against the binary
// searches: noise, few levels (long stretches of one value, where the split jumps), two values
// with a lone one at either end, values at 0 and 255, a block of one value, and stretches of
// any length, lowest values above 0, with a stray value or two (the first split after a long
// stretch, and none before the first value).
TEST(Candidates, PatternColoursByWalkAgreeWithTheSearches) {
  const EncoderDsp* variants[8];
  uint32_t variantCount = EncoderDspVariants(variants);
  FixtureRng rng{40};
  for (int trial = 0; trial < 40000; trial++) {
    uint8_t v[64];
    if (trial < 20000) {
      uint32_t kinds = 1 + trial % 6, base = rng.Below(256);
      for (uint32_t i = 0; i < 64; i++) {
        uint32_t r = rng.Below(kinds + 1);
        v[i] = (uint8_t)(trial % 5 == 0 ? rng.Next() : r == 0 ? 0 : r == 1 ? 255 : base + 7 * r);
      }
      if (trial % 9 == 0) {
        memset(v, (int)base, 64);
        if (trial % 2) v[rng.Below(64)] = (uint8_t)rng.Next();
      }
    } else {
      uint32_t stretches = 2 + trial % 5, value = 1 + rng.Below(64);
      for (uint32_t i = 0, s = 0; i < 64; i++) {
        if (s < stretches && rng.Below(64 / stretches) == 0) {
          s++;
          value = (value + 1 + rng.Below(60)) % 256;
        }
        v[i] = (uint8_t)value;
      }
      for (uint32_t k = trial % 3; k > 0; k--) v[rng.Below(64)] = (uint8_t)rng.Next();
    }
    std::sort(v, v + 64);
    uint32_t lo = 999, hi = 999, plainLo = 999, plainHi = 999;
    bool two = WalkPatternColours(v, &lo, &hi);
    ASSERT_EQ(two, PlainPatternColours(v, &plainLo, &plainHi)) << trial;
    ASSERT_EQ(lo, plainLo) << trial;
    ASSERT_EQ(hi, plainHi) << trial;
    for (uint32_t d = 0; d < variantCount; d++) {
      uint32_t variantLo = 999, variantHi = 999;
      ASSERT_EQ(variants[d]->patternColours(v, &variantLo, &variantHi), two) << variants[d]->name << " " << trial;
      if (!two) continue;
      ASSERT_EQ(variantLo, plainLo) << variants[d]->name << " " << trial;
      ASSERT_EQ(variantHi, plainHi) << variants[d]->name << " " << trial;
    }
  }
}

// The pattern's painting by the midpoint against the distances to both colours: every pair of
// colours (either one the larger, and the two equal) over every pixel value, so that each
// midpoint, odd and even sums, and 0 and 255 are met.
TEST(Candidates, PatternPaintingTakesTheNearerColour) {
  for (uint32_t lo = 0; lo < 256; lo++)
    for (uint32_t hi = 0; hi < 256; hi++)
      for (uint32_t from = 0; from < 256; from += 64) {
        uint8_t block[64], out[64];
        for (uint32_t i = 0; i < 64; i++) block[i] = (uint8_t)(from + i);
        PaintPattern(block, lo, hi, out);
        for (uint32_t i = 0; i < 64; i++) {
          int32_t x = block[i], dl = abs(x - (int32_t)lo), dh = abs(x - (int32_t)hi);
          ASSERT_EQ(out[i], dl < dh ? lo : hi) << lo << " " << hi << " " << x;
        }
      }
}

// The residue candidates from the code's walk against the code written and read back: residues of
// noise (the event limit), small and sparse ones (the error reaching 0 early), large ones at
// both signs' ends (-128 and 127 wrap), and none at all.
TEST(Candidates, ResidueEventsAgreeWithTheReadBack) {
  PlaneModel m = LumaModel();
  FixtureRng rng{41};
  for (int trial = 0; trial < 20000; trial++) {
    uint8_t source[64], prediction[64], residue[64];
    uint32_t spread = trial % 4 == 0 ? 256 : trial % 4 == 1 ? 9 : trial % 4 == 2 ? 40 : 3;
    for (uint32_t i = 0; i < 64; i++) {
      source[i] = (uint8_t)rng.Next();
      int32_t d = rng.Below(trial % 3 == 0 ? 8 : 1) == 0 ? rng.Range(-(int32_t)spread / 2, (int32_t)spread / 2) : 0;
      prediction[i] = (uint8_t)(source[i] - d);
    }
    if (trial % 11 == 0) memcpy(prediction, source, 64);
    DiffBlock8x8(source, prediction, residue);
    BlockInputs in = {source, prediction, residue, prediction, false};
    m.MotionCost = 300 + rng.Below(2000);
    BlockCandidate fast[128], plain[128];
    uint32_t n = ResidueCandidates(fast, in, m);
    ASSERT_EQ(n, PlainResidueCandidates(plain, in, m)) << trial;
    for (uint32_t i = 0; i < n; i++) {
      ASSERT_EQ(fast[i].bits, plain[i].bits) << trial << " event " << i;
      ASSERT_EQ(fast[i].error, plain[i].error) << trial << " event " << i;
      ASSERT_EQ(fast[i].parameter, plain[i].parameter) << trial << " event " << i;
      ASSERT_EQ(fast[i].type, plain[i].type) << trial << " event " << i;
    }
  }
}

// A block's hull with the candidates left out that have more bits than a candidate of error 0
// against the hull of every candidate measured: blocks of noise, ramps, few levels and near-flat
// ones (whose lossless run fills are cheap, so most DCT and residue candidates are left out) and
// flat ones (whose Fill is made without the sort), predictions close to the source, equal to it
// or apart, on keyframes and not, with the masks that take away the Raw, Run, Pattern or Motion
// candidates a bound may come from. The costs are whole bits from a narrow range now and then,
// so that candidates of different kinds meet at the same bits and error (twins, where the hull's
// walk decides by the order of the list).
TEST(Candidates, LeftOutCandidatesLeaveTheWholeListsHull) {
  static const uint32_t kMasks[] = {
      kAllBlockTypes,
      kAllBlockTypes & ~(1u << RawBlock),
      kAllBlockTypes & ~(1u << RunBlock),
      kAllBlockTypes & ~((1u << RawBlock) | (1u << RunBlock) | (1u << PatternBlock)),
      kAllBlockTypes & ~((1u << MotionBlock) | (1u << SkipBlock)),
      (1u << IntraBlock) | (1u << InterBlock) | (1u << ResidueBlock) | (1u << RawBlock),
      (1u << IntraBlock) | (1u << InterBlock) | (1u << ResidueBlock) | (1u << MotionBlock),
  };
  const uint32_t masks = sizeof kMasks / sizeof kMasks[0];
  PlaneModel m = LumaModel();
  FixtureRng rng{43};
  uint32_t beyond = 0;  // blocks with an intra candidate past the hull's point of error 0
  for (int trial = 0; trial < 30000; trial++) {
    std::vector<uint8_t> plane = MakePlane(rng, (uint32_t)trial / masks, 8, 8);
    uint8_t s[64], p[64], z[64], residue[64];
    memcpy(s, plane.data(), 64);
    if (trial % 4 == 3) {
      // Two levels a step or two apart, split at a column: a lossless run fill of a few bits,
      // and DCT candidates of one or two small AC values at the coarse quantisers.
      uint32_t split = 1 + rng.Below(7), low = rng.Below(250), step = 1 + rng.Below(3);
      for (uint32_t i = 0; i < 64; i++) s[i] = (uint8_t)(low + (i % 8 >= split ? step : 0));
    }
    if (trial % 23 == 0) memset(s, (int)rng.Below(256), 64);  // flat: the Fill ends the list
    uint32_t how = rng.Below(4);
    for (uint32_t i = 0; i < 64; i++) {
      int32_t noise = how == 0 ? 0 : how == 1 ? rng.Range(-2, 2) : rng.Range(-40, 40);
      p[i] = how == 3 ? (uint8_t)rng.Next() : (uint8_t)(s[i] + noise);
      z[i] = rng.Below(3) ? p[i] : (uint8_t)(s[i] + rng.Range(-9, 9));
    }
    DiffBlock8x8(s, p, residue);
    BlockInputs in = {s, p, residue, z, trial % 5 == 0};
    bool whole = trial % 3 == 0;
    auto cost = [&](uint32_t low, uint32_t high) {
      return whole ? 256 * (low / 256 + rng.Below(4)) : low + rng.Below(high - low);
    };
    m.ColourCost = cost(256, 4000);
    m.MotionCost = cost(256, 3000);
    m.PatternCost = cost(1024, 6000);
    m.IntraDcCost = cost(256, 3000);
    m.InterDcCost = cost(256, 3000);
    m.RunCost = cost(256, 2000);
    if (trial % 5 == 2) {
      // Colours so cheap that Raw undercuts the residue code's end: its candidates are cut short
      // just past the last within the bound, where they lead down to Raw.
      m.ColourCost = 64 + rng.Below(200);
      for (uint32_t i = 0; i < 64; i++) p[i] = (uint8_t)(s[i] + rng.Range(-12, 12));
      DiffBlock8x8(s, p, residue);
    }
    if (trial % masks == 5 && 64 * m.ColourCost >= m.MotionCost + 2048) {
      // Where the prediction is the source, the inter candidate at quantiser 0 has error 0 and
      // here as many bits as Raw: a twin at the bound itself.
      m.InterDcCost = 64 * m.ColourCost - m.MotionCost - 2048;
      memcpy(p, s, 64);
      DiffBlock8x8(s, p, residue);
    }
    CandidateMask mask = {kMasks[trial % masks], kAllAreaTypes};
    BlockCandidate got[kCandidateListSize], want[kCandidateListSize];
    uint32_t n = BuildBlockCandidates(got, in, m, mask);
    ASSERT_EQ(n, PlainBuildBlockCandidates(want, in, m, mask)) << "trial " << trial;
    for (uint32_t i = 0; i < n; i++) {
      ASSERT_EQ(got[i].bits, want[i].bits) << "trial " << trial << " point " << i;
      ASSERT_EQ(got[i].error, want[i].error) << "trial " << trial << " point " << i;
      ASSERT_EQ(got[i].parameter, want[i].parameter) << "trial " << trial << " point " << i;
      ASSERT_EQ(got[i].type, want[i].type) << "trial " << trial << " point " << i;
    }
    BlockCandidate intra[16];
    uint32_t k = IntraCandidates(intra, s, m, nullptr, nullptr);
    bool past = false;
    for (uint32_t i = 0; i < k; i++) past |= want[n - 1].error == 0 && intra[i].bits > want[n - 1].bits;
    beyond += past;
  }
  EXPECT_GT(beyond, 3000u);
}

// The colour cost's count over a stretch of a plane, every variant against a count made here:
// noise, few levels (long stretches of one value), values around a reference within 1 and just
// past it, 0 and 255 beside each other, and one value with a few others among it, in stretches
// from the plane's start (whose first byte has none before it) or from further on, of every
// length up to 200 and a few longer ones, each plane (and reference) in a buffer that ends where
// the stretch does, so that a read past it is caught.
TEST(BlockOps, EveryVariantCountsColoursAlike) {
  const EncoderDsp* variants[8];
  uint32_t n = EncoderDspVariants(variants);
  FixtureRng rng{48};
  for (int trial = 0; trial < 6000; trial++) {
    size_t from = trial % 3 == 0 ? 0 : trial % 3 == 1 ? 1 : rng.Below(100);
    size_t to = from + (trial % 40 == 0 ? 1000 + rng.Below(300) : (size_t)(trial % 201));
    std::vector<uint8_t> plane(to), reference(to);
    uint32_t base = rng.Below(256), kind = (uint32_t)trial / 3 % 4;
    for (size_t i = 0; i < to; i++) {
      plane[i] = (uint8_t)(kind == 0   ? rng.Next()
                           : kind == 1 ? base + rng.Below(3)
                           : kind == 2 ? 255 * rng.Below(2)
                                       : (rng.Below(16) ? base : rng.Next()));
      reference[i] = (uint8_t)(plane[i] + rng.Range(-2, 2));
    }
    for (int withReference = 0; withReference < 2; withReference++) {
      const uint8_t* r = withReference ? reference.data() : nullptr;
      uint32_t want[256] = {}, wantCounted = 0;
      for (size_t i = from; i < to; i++) {
        int32_t d = r ? (int32_t)plane[i] - r[i] : 2;
        if ((i == 0 || plane[i] != plane[i - 1]) && (d > 1 || d < -1)) {
          want[plane[i]]++;
          wantCounted++;
        }
      }
      for (uint32_t v = 0; v < n; v++) {
        uint32_t got[256];
        for (uint32_t k = 0; k < 256; k++) got[k] = k;  // added to, not overwritten
        uint32_t counted = variants[v]->countColours(plane.data(), r, from, to, got);
        ASSERT_EQ(counted, wantCounted) << variants[v]->name << " " << trial;
        for (uint32_t k = 0; k < 256; k++)
          ASSERT_EQ(got[k], want[k] + k) << variants[v]->name << " " << trial << " value " << k;
      }
    }
  }
}

// The halving of an area, every variant against the plain one: noise, values at 0 and 255 (the
// mean of 255 and 254 rounds down), and squares of equal values.
TEST(BlockOps, EveryVariantHalvesAlike) {
  const EncoderDsp* variants[8];
  uint32_t n = EncoderDspVariants(variants);
  FixtureRng rng{43};
  for (int trial = 0; trial < 20000; trial++) {
    uint8_t area[256], want[64], got[64];
    uint32_t base = rng.Below(256);
    for (uint32_t i = 0; i < 256; i++)
      area[i] = (uint8_t)(trial % 3 == 0 ? rng.Next() : trial % 3 == 1 ? 254 + rng.Below(2) * (rng.Below(2) ? 1 : -254) : base);
    PlainDownscale2x(area, want);
    for (uint32_t v = 0; v < n; v++) {
      memset(got, 0xAA, sizeof got);
      variants[v]->downscale2x(area, got);
      ASSERT_EQ(0, memcmp(got, want, 64)) << variants[v]->name << " " << trial;
    }
  }
}

// The sum against one value through the table's block and area sums, against the sum made here:
// a block, an area and another count, with values inside a byte and past it.
TEST(BlockOps, SumAgainstOneValue) {
  FixtureRng rng{44};
  for (int trial = 0; trial < 3000; trial++) {
    uint8_t p[256];
    for (auto& v : p) v = (uint8_t)(trial % 2 ? rng.Next() : 250 + rng.Below(6));
    const uint32_t counts[3] = {64, 256, 1 + rng.Below(255)};
    uint32_t value = trial % 4 == 0 ? 256 + rng.Below(100) : rng.Below(256);
    for (uint32_t n : counts) {
      uint32_t want = 0;
      for (uint32_t i = 0; i < n; i++) want += (uint32_t)abs((int32_t)p[i] - (int32_t)value);
      ASSERT_EQ(SadToValue(p, n, value), want) << n << " " << value;
    }
  }
}

// The conversion's rows, every variant against the plain ones: luminance for every colour
// (blue, green and red all 256 values), chroma for every colour as a group of four equal pixels
// and for groups of noise, of 0 and 255 side by side and of values around a channel's middle;
// rows of every width up to 100 (a last odd column counts twice; shorter than a step of the
// widest kernels, a few whole steps, and steps with some pixels over), each in buffers of
// exactly its size, so that a read or write past the row is caught.
TEST(BlockOps, EveryVariantConvertsRowsAlike) {
  const EncoderDsp* variants[8];
  uint32_t n = EncoderDspVariants(variants);
  {
    const uint32_t w = 65536;
    std::vector<uint8_t> row(4 * (size_t)w), want(w), got(w);
    std::vector<uint8_t> pairs(8 * (size_t)w), crWant(w), cbWant(w), crGot(w), cbGot(w);
    for (uint32_t red = 0; red < 256; red++) {
      for (uint32_t i = 0; i < w; i++) {
        uint8_t px[4] = {(uint8_t)i, (uint8_t)(i >> 8), (uint8_t)red, (uint8_t)(i * 7 + red)};
        memcpy(&row[4 * (size_t)i], px, 4);
        memcpy(&pairs[8 * (size_t)i], px, 4);
        memcpy(&pairs[8 * (size_t)i + 4], px, 4);
      }
      PlainLumaRow(row.data(), w, want.data());
      PlainChromaRow(pairs.data(), pairs.data(), 2 * w, crWant.data(), cbWant.data());
      for (uint32_t v = 0; v < n; v++) {
        variants[v]->lumaRow(row.data(), w, got.data());
        ASSERT_EQ(want, got) << variants[v]->name << " red " << red;
        variants[v]->chromaRow(pairs.data(), pairs.data(), 2 * w, crGot.data(), cbGot.data());
        ASSERT_EQ(crWant, crGot) << variants[v]->name << " red " << red;
        ASSERT_EQ(cbWant, cbGot) << variants[v]->name << " red " << red;
      }
    }
  }
  FixtureRng rng{45};
  for (int trial = 0; trial < 6000; trial++) {
    uint32_t w = 1 + (uint32_t)trial % 100, groups = (w + 1) / 2;
    std::vector<uint8_t> top(4 * (size_t)w), bottom(4 * (size_t)w);
    uint32_t middle = rng.Below(256);
    for (uint32_t i = 0; i < 4 * w; i++) {
      top[i] = (uint8_t)(trial % 3 == 0 ? rng.Next() : trial % 3 == 1 ? 255 * rng.Below(2) : middle + rng.Range(-2, 2));
      bottom[i] = (uint8_t)(trial % 3 == 0 ? rng.Next() : trial % 3 == 1 ? 255 * rng.Below(2) : middle + rng.Range(-2, 2));
    }
    std::vector<uint8_t> yWant(w), aWant(w), crWant(groups), cbWant(groups);
    PlainLumaRow(top.data(), w, yWant.data());
    PlainAlphaRow(top.data(), w, aWant.data());
    PlainChromaRow(top.data(), bottom.data(), w, crWant.data(), cbWant.data());
    for (uint32_t v = 0; v < n; v++) {
      std::vector<uint8_t> y(w), a(w), cr(groups), cb(groups);
      variants[v]->lumaRow(top.data(), w, y.data());
      variants[v]->alphaRow(top.data(), w, a.data());
      variants[v]->chromaRow(top.data(), bottom.data(), w, cr.data(), cb.data());
      ASSERT_EQ(yWant, y) << variants[v]->name << " " << trial;
      ASSERT_EQ(aWant, a) << variants[v]->name << " " << trial;
      ASSERT_EQ(crWant, cr) << variants[v]->name << " " << trial;
      ASSERT_EQ(cbWant, cb) << variants[v]->name << " " << trial;
    }
  }
}

// The complexity count of changed bytes, every variant against the plain one: noise, changes
// around the threshold (within it, at it and one past it), 0 against 255 (the largest change),
// one changed byte among bytes that stay, every length up to 140 (up to two steps of 64 and a
// tail) and thresholds from 0 to past any byte difference.
TEST(BlockOps, EveryVariantCountsChangesAlike) {
  const EncoderDsp* variants[8];
  uint32_t n = EncoderDspVariants(variants);
  FixtureRng rng{46};
  const uint32_t thresholds[] = {0, 1, 2, 3, 127, 254, 255, 256, 100000};
  for (int trial = 0; trial < 8000; trial++) {
    size_t bytes = trial % 50 == 0 ? 1000 + rng.Below(100) : (size_t)(trial % 141);
    uint32_t threshold = thresholds[rng.Below(sizeof thresholds / sizeof thresholds[0])];
    std::vector<uint8_t> p(bytes), previous(bytes);
    for (size_t i = 0; i < bytes; i++) {
      p[i] = (uint8_t)rng.Next();
      switch (trial % 3) {
        case 0: previous[i] = (uint8_t)rng.Next(); break;
        case 1: previous[i] = (uint8_t)(p[i] + (int32_t)threshold + rng.Range(-1, 1) * (rng.Below(2) ? 1 : -1)); break;
        default: p[i] = (uint8_t)(255 * rng.Below(2)); previous[i] = (uint8_t)(255 * rng.Below(2)); break;
      }
      if (rng.Below(4) == 0) previous[i] = p[i];
    }
    // Or every byte changed past the threshold (whole steps where all count), or one byte
    // alone changed, anywhere in a stretch that stays.
    if (trial % 4 == 2 && threshold < 128) {
      for (size_t i = 0; i < bytes; i++) {
        uint32_t by = threshold + 1 + rng.Below(128 - threshold);
        previous[i] = (uint8_t)(p[i] >= 128 ? p[i] - by : p[i] + by);
      }
    }
    if (trial % 4 == 3 && bytes > 0) {
      previous = p;
      size_t at = rng.Below((uint32_t)bytes);
      previous[at] = (uint8_t)(p[at] + 128);
    }
    uint32_t want[256] = {};
    uint32_t wantTotal = PlainCountChanged(p.data(), previous.data(), bytes, threshold, want);
    for (uint32_t v = 0; v < n; v++) {
      uint32_t got[256];
      for (uint32_t k = 0; k < 256; k++) got[k] = k;  // added to, not overwritten
      uint32_t total = variants[v]->countChanged(p.data(), previous.data(), bytes, threshold, got);
      ASSERT_EQ(total, wantTotal) << variants[v]->name << " " << trial;
      for (uint32_t k = 0; k < 256; k++)
        ASSERT_EQ(got[k], want[k] + k) << variants[v]->name << " " << trial << " value " << k;
    }
  }
}

// A plane's error, taken in 256-byte stretches, against the byte-by-byte sum: planes whose size
// is a multiple of 256 and others that leave stretches of 8 at the end, with noise and with 0
// against 255 everywhere (the largest differences).
TEST(BlockOps, PlaneErrorIsTheSumOverEveryByte) {
  FixtureRng rng{47};
  const uint32_t sizes[][2] = {{8, 8}, {16, 16}, {24, 8}, {40, 24}, {64, 48}, {328, 8}, {96, 200}};
  for (const auto& size : sizes)
    for (int kind = 0; kind < 2; kind++) {
      size_t n = (size_t)size[0] * size[1];
      std::vector<uint8_t> a(n), b(n);
      for (size_t i = 0; i < n; i++) {
        a[i] = (uint8_t)(kind ? 255 * (i % 2) : rng.Next());
        b[i] = (uint8_t)(kind ? 255 - a[i] : rng.Next());
      }
      uint32_t want = 0;
      for (size_t i = 0; i < n; i++) want += (uint32_t)abs((int32_t)a[i] - (int32_t)b[i]);
      EXPECT_EQ(PlaneError(a.data(), b.data(), size[0], size[1]), want) << size[0] << "x" << size[1];
    }
}
