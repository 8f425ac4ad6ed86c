// The motion search: its window at the plane's edges, its tie rule, and known shifts of a real
// photograph.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "encoder/video/block_ops.h"
#include "encoder/video/motion_search.h"
#include "tests/encoder/video/video_encode_fixture.h"

namespace {

struct Searched {
  int8_t x, y;
};

Searched Search(const std::vector<uint8_t>& ref, const std::vector<uint8_t>& src, uint32_t w,
                uint32_t h, uint32_t k) {
  Searched s;
  std::vector<uint16_t> sums = MotionRowSumsOf(ref, src, w, h);
  MotionSearchBlock(ref.data(), sums.data(), src.data(), w, h, k, kMotionRange, &s.x, &s.y);
  return s;
}

// The photograph's luminance at (x0, y0), w x h.
std::vector<uint8_t> PhotoLuma(const Photo& p, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) {
  std::vector<uint8_t> out((size_t)w * h);
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++) {
      const uint8_t* c = &p.rgb[((size_t)(y0 + y) * p.width + x0 + x) * 3];
      out[(size_t)y * w + x] = (uint8_t)(((100 * c[2] + 516 * c[1] + 263 * c[0]) >> 10) + 16);
    }
  return out;
}

}  // namespace

TEST(MotionSearch, WindowStaysInsideThePlane) {
  const uint32_t w = 64, h = 48;
  FixtureRng rng{21};
  std::vector<uint8_t> src(w * h), ref(w * h);
  for (auto& v : src) v = (uint8_t)rng.Next();
  // The reference has the source block of the top-left corner only at (15, 15) away, of the
  // bottom-right corner at (-15, -15): reachable, and nothing outside the plane is read.
  for (uint32_t k : {0u, w / 8 * (h / 8) - 1}) {
    uint32_t x0 = (k % (w / 8)) * 8, y0 = (k / (w / 8)) * 8;
    int32_t d = k == 0 ? 15 : -15;
    for (auto& v : ref) v = (uint8_t)rng.Next();
    for (uint32_t r = 0; r < 8; r++)
      memcpy(&ref[(y0 + d + r) * w + x0 + d], &src[(y0 + r) * w + x0], 8);
    Searched s = Search(ref, src, w, h, k);
    EXPECT_EQ(s.x, d);
    EXPECT_EQ(s.y, d);
  }
  // A plane 8 pixels high: only horizontal offsets.
  std::vector<uint8_t> flatSrc(64 * 8), flatRef(64 * 8);
  for (auto& v : flatSrc) v = (uint8_t)rng.Next();
  for (uint32_t r = 0; r < 8; r++)
    for (uint32_t x = 0; x < 64; x++) flatRef[r * 64 + x] = flatSrc[r * 64 + (x + 61) % 64];
  Searched s = Search(flatRef, flatSrc, 64, 8, 2);  // block at x 16 now lies at x 19
  EXPECT_EQ(s.x, 3);
  EXPECT_EQ(s.y, 0);
}

TEST(MotionSearch, TiesKeepThePositionVisitedFirst) {
  const uint32_t w = 48, h = 48;
  std::vector<uint8_t> flat(w * h, 90);
  Searched s = Search(flat, flat, w, h, 7);
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.y, 0);
  // Equal errors at (6, 0) and (-6, 0): positive offsets are visited first.
  std::vector<uint8_t> src(w * h, 0), ref(w * h, 200);
  for (uint32_t r = 0; r < 8; r++)
    for (uint32_t c = 0; c < 8; c++) src[(16 + r) * w + 16 + c] = (uint8_t)(r * 8 + c + 1);
  auto put = [&](int dx, int dy) {
    for (uint32_t r = 0; r < 8; r++)
      for (uint32_t c = 0; c < 8; c++) ref[(16 + dy + r) * w + 16 + dx + c] = (uint8_t)(r * 8 + c + 2);
  };
  put(-6, 0);
  put(6, 0);
  s = Search(ref, src, w, h, 2 * 6 + 2);
  EXPECT_EQ(s.x, 6);
  EXPECT_EQ(s.y, 0);
}

TEST(MotionSearch, FindsKnownShiftsOfAPhotograph) {
  Photo photo;
  ASSERT_TRUE(ReadPpm(MaterialPath("astronaut.ppm").c_str(), &photo));
  const uint32_t w = 176, h = 144;
  FixtureRng rng{22};
  for (int trial = 0; trial < 12; trial++) {
    int32_t dx = rng.Range(-15, 15), dy = rng.Range(-15, 15);
    uint32_t x0 = 40 + rng.Below(200), y0 = 40 + rng.Below(200);
    std::vector<uint8_t> src = PhotoLuma(photo, x0, y0, w, h);
    std::vector<uint8_t> ref = PhotoLuma(photo, x0 + dx, y0 + dy, w, h);
    uint32_t found = 0, interior = 0;
    for (uint32_t k = 0; k < (w / 8) * (h / 8); k++) {
      int32_t bx = (int32_t)(k % (w / 8)) * 8, by = (int32_t)(k / (w / 8)) * 8;
      // The source block lies in the reference at (-dx, -dy).
      if (bx - dx < 0 || by - dy < 0 || bx - dx + 8 > (int32_t)w || by - dy + 8 > (int32_t)h) continue;
      interior++;
      Searched s = Search(ref, src, w, h, k);
      uint8_t block[64];
      GetBlock8x8(&src[(size_t)by * w + bx], w, block);
      // Whatever it found matches exactly; on textured blocks that is the true shift.
      ASSERT_EQ(Dsp().sadBounded(&ref[(size_t)(by + s.y) * w + bx + s.x], w, block, 1 << 20), 0u);
      found += s.x == -dx && s.y == -dy;
    }
    EXPECT_GE(found, interior * 95 / 100) << "shift " << dx << ", " << dy;
  }
}

// The row sums are made for the strips within two of a strip where source and reference differ
// (every position, the last ones of a row that is no multiple of 32 wide too), and only there:
// a search elsewhere finds an exact match at the zero offset and reads none of them.
TEST(MotionSearch, RowSumsCoverTheStripsInReachOfAChange) {
  const uint32_t w = 72, h = 64, strips = h / 8, pitch = MotionRowSumsPitch(w);
  struct Case {
    uint32_t changedStrip, firstMade, lastMade;
  };
  const Case cases[] = {{0, 0, 2}, {1, 0, 3}, {5, 3, 7}, {7, 5, 7}};
  FixtureRng rng{44};
  for (const Case& c : cases) {
    std::vector<uint8_t> src(w * h), ref;
    for (auto& v : src) v = (uint8_t)rng.Next();
    ref = src;
    ref[(8 * c.changedStrip + rng.Below(8)) * w + rng.Below(w)] ^= 1;
    std::vector<uint16_t> sums = MotionRowSumsOf(ref, src, w, h);
    for (uint32_t strip = 0; strip < strips; strip++) {
      bool made = strip >= c.firstMade && strip <= c.lastMade;
      for (uint32_t y = 8 * strip; y < 8 * strip + 8; y++)
        for (uint32_t x = 0; x + 8 <= w; x++) {
          uint32_t want = 0;
          for (uint32_t i = 0; i < 8; i++) want += ref[y * w + x + i];
          ASSERT_EQ(sums[y * pitch + x], made ? want : 2040u)
              << "changed strip " << c.changedStrip << " row " << y << " x " << x;
        }
    }
  }
}
