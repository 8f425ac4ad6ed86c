// Changed blocks as screen rectangles, and the sound back ends' arithmetic.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "codec/runtime/movie_runtime.h"
#include "codec/sound/sound_math.h"

namespace {

// A handle with just what GetDirtyRects reads: a map of rows of '.' and '#'.
struct Map {
  // The handle points into the byte vector beside it, so a copied Map would still refer to the
  // original's bytes.
  MovieHandle m;
  std::vector<uint8_t> bytes;
  explicit Map(const std::vector<std::string>& rows, uint32_t scale = 0) {
    memset((void*)&m, 0, sizeof m);
    // The first row sets the width, so there must be at least one row and all must be equally
    // long.
    m.blocksAcross = (uint32_t)rows[0].size();
    m.blockCount = m.blocksAcross * (uint32_t)rows.size();
    for (const std::string& r : rows)
      for (char c : r) bytes.push_back(c == '#');
    // One unmarked byte follows the map and is not counted in blockCount.
    bytes.push_back(0);
    m.dirtyBytes = bytes.data();
    // Modes 3 to 5 double the width; modes 1, 2, 4 and 5 double the height; above 5 neither is
    // doubled. A map of 4 by 4 blocks in mode 4 thus gets a display of 128 by 128.
    bool wide = scale == 3 || scale == 4 || scale == 5, tall = scale == 1 || scale == 2 || scale >= 4;
    if (scale > 5) wide = tall = false;
    m.displayWidth = 16 * m.blocksAcross * (wide ? 2 : 1);
    m.displayHeight = 16 * (uint32_t)rows.size() * (tall ? 2 : 1);
    // The mode sits in the top four bits of the copy flags: mode 4 becomes 0x40000000.
    m.lastCopyFlags = scale << 28;
    // Minus one cannot be a real count, while the zero left by memset would pass for a finished,
    // empty list.
    m.rectCount = -1;
  }
  std::vector<DirtyRect> Rects(uint32_t flags = 0) {
    int n = GetDirtyRects(&m, flags);
    // The rectangles are copied out, so the result stays valid after a temporary Map is gone.
    return std::vector<DirtyRect>(m.rects, m.rects + n);
  }
};

}  // namespace

// This must stay outside the unnamed namespace: vector comparison finds it by argument-dependent
// lookup, which searches the global namespace where DirtyRect lives.
static bool operator==(const DirtyRect& a, const DirtyRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(DirtyRects, Table) {
  EXPECT_TRUE(Map({"....", "...."}).Rects().empty());
  EXPECT_EQ(Map({"####", "####"}).Rects(), (std::vector<DirtyRect>{{0, 0, 64, 32}}));
  // The second mark is in column 7, hence x = 112. One bounding box would take in six unchanged
  // blocks between the two.
  EXPECT_EQ(Map({"#......#", "........", "........"}).Rects(),
            (std::vector<DirtyRect>{{0, 0, 16, 16}, {112, 0, 16, 16}}));
  // An L: the cut that saves most area wins.
  EXPECT_EQ(Map({"#...", "#...", "####"}).Rects(),
            (std::vector<DirtyRect>{{0, 0, 16, 32}, {0, 32, 64, 16}}));
  // Scale mode 4: the block at luminance (16, 32) becomes (32, 64, 32, 32).
  EXPECT_EQ(Map({"....", "....", ".#..", "...."}, 4).Rects(),
            (std::vector<DirtyRect>{{32, 64, 32, 32}}));
  // A hardware stretch shows the bounding box whole.
  EXPECT_EQ(Map({"#......#"}).Rects(0x8000000), (std::vector<DirtyRect>{{0, 0, 128, 16}}));
  // Shown without a blit: nothing to blit.
  EXPECT_TRUE(Map({"#"}).Rects(0x4000000).empty());
}

TEST(DirtyRects, ClippedAtTheDisplayAndKeptAfterASkippedConversion) {
  Map a({"..##"});
  // Columns 2 and 3 span x from 32 to 64; cutting at 56 leaves a width of 24.
  a.m.displayWidth = 56;  // the picture ends inside the last block
  EXPECT_EQ(a.Rects(), (std::vector<DirtyRect>{{32, 0, 24, 16}}));
  Map b({"#"});
  // The plain call reports nothing but must keep the marks, since the second call on the same
  // handle still has to find the block.
  b.m.late.keepDirtyMap = true;
  EXPECT_TRUE(b.Rects().empty());
  EXPECT_EQ(b.Rects(OpenNeverSkip).size(), 1u);
}

TEST(DirtyRects, RandomMapsAreCoveredByAtMostEightSortedRectangles) {
  // The fixed seed makes a failing trial repeatable.
  std::mt19937 rng(11);
  for (int trial = 0; trial < 300; trial++) {
    std::vector<std::string> rows(1 + rng() % 8, std::string(1 + rng() % 12, '.'));
    for (auto& r : rows)
      for (auto& c : r)
        if (rng() % 5 == 0) c = '#';
    Map map(rows);
    std::vector<DirtyRect> rects = map.Rects();
    EXPECT_LE(rects.size(), 8u);
    for (size_t i = 1; i < rects.size(); i++)
      EXPECT_TRUE(rects[i - 1].y < rects[i].y || (rects[i - 1].y == rects[i].y && rects[i - 1].x <= rects[i].x));
    // Coverage is checked one way only: the top left pixel of each marked block must lie in some
    // rectangle, while unmarked blocks may be covered as well.
    for (size_t y = 0; y < rows.size(); y++)
      for (size_t x = 0; x < rows[y].size(); x++) {
        if (rows[y][x] != '#') continue;
        bool covered = false;
        for (const DirtyRect& r : rects)
          covered = covered || ((int)x * 16 >= r.x && (int)x * 16 < r.x + r.width &&
                                (int)y * 16 >= r.y && (int)y * 16 < r.y + r.height);
        EXPECT_TRUE(covered) << trial;
      }
  }
}

TEST(SoundMath, DeviceSizesAndLevels) {
  // 22050 Hz, 16-bit stereo.
  EXPECT_EQ(WaveOutBufferBytes(88200), 5536u);
  // With no limit on the sound's length the threshold is half a second, 44100 bytes, rounded up to
  // a multiple of 32: 44128. A shorter sound lowers it to its own size, or playing would never
  // begin.
  EXPECT_EQ(WaveOutStartThreshold(88200, ~0ull), 44128u);
  EXPECT_EQ(WaveOutStartThreshold(88200, 30000), 30000u) << "less than half a second of sound";
  EXPECT_EQ(DirectSoundBufferBytes(88200), 53248u);
  EXPECT_EQ(DirectSoundChunkBytes(88200), 4608u);
  EXPECT_EQ(WholeSoundBytes(88200, 0, 0, 100), ~0ull) << "0/0 has no length";
  // 100 frames at 25 per second last 4 seconds, and 4 times 88200 is 352800. The next case has a
  // product far beyond 32 bits.
  EXPECT_EQ(WholeSoundBytes(88200, 25, 1, 100), 352800u);
  EXPECT_EQ(WholeSoundBytes(176400, 30000, 1001, 200000), 176400ull * 1001 * 200000 / 30000);
  EXPECT_EQ(DirectSoundVolume(0), -10000);
  EXPECT_EQ(DirectSoundVolume(0x3FFF), -1003);
  EXPECT_EQ(DirectSoundVolume(0x7FFF), 0);
  EXPECT_EQ(DirectSoundPan(0), -10000);
  EXPECT_EQ(DirectSoundPan(0x8000), 0);
  EXPECT_EQ(DirectSoundPan(0x10000), 10000);
  EXPECT_EQ(WaveOutStoredVolume(0x10000), 0x7FFFu);
  EXPECT_EQ(WaveOutVolumeWord(0x7FFF, 0x7FFF), 0x7FFF7FFFu);
  EXPECT_EQ(WaveOutVolumeWord(0x7FFF, 0), 0x00007FFFu);
  EXPECT_EQ(WaveOutVolumeWord(0x7FFF, 0x10000) & 0xFFFF, 0u);
  // Room is the distance from the second offset forward to the first, less a margin of 1024: 8000
  // - 1024 = 6976. When the first offset is behind, the distance wraps round the buffer, giving
  // 44224. A gap of 500 is below the margin and must give 0, not a wrapped unsigned number.
  EXPECT_EQ(DirectSoundRoom(10000, 2000, 53248), 8000u - 1024);
  EXPECT_EQ(DirectSoundRoom(2000, 10000, 53248), 53248u - 8000 - 1024);
  EXPECT_EQ(DirectSoundRoom(2500, 2000, 53248), 0u);
}
