// Video blocks: every block type in every output form on a 14x10 picture (3 x 2 blocks, and two
// columns and two rows that are never written), the change map, and the two versions.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>

#include "oldformat/kestr_video.h"
#include "tests/oldformat/test_support.h"

using namespace ksx;

namespace {

BlockRun MonoRun(std::vector<std::pair<uint32_t, uint32_t>> blocks) {
  BlockRun r;
  r.type = Mono;
  r.runIndex = RunIndexFor((uint32_t)blocks.size());
  for (auto& b : blocks) r.values.insert(r.values.end(), {b.first, b.second});
  return r;
}

BlockRun FullRun(int subMode, std::vector<std::vector<uint32_t>> blocks) {
  BlockRun r;
  r.type = Full;
  r.subMode = subMode;
  r.runIndex = RunIndexFor((uint32_t)blocks.size());
  for (auto& b : blocks) r.values.insert(r.values.end(), b.begin(), b.end());
  return r;
}

BlockRun SolidRun(uint32_t n, int colour) {
  BlockRun r;
  r.type = Solid;
  r.colour = colour;
  r.runIndex = RunIndexFor(n);
  return r;
}

BlockRun SkipRun(uint32_t n) {
  BlockRun r;
  r.type = Skip;
  r.runIndex = RunIndexFor(n);
  return r;
}

// A full block of pixels first, first + 1, ... in row-major order.
std::vector<uint32_t> Counting(uint32_t first) {
  std::vector<uint32_t> v;
  for (uint32_t y = 0; y < 4; y++) {
    uint32_t p = first + 4 * y;
    v.push_back((p + 2) | (p + 3) << 8);  // pixels 2 and 3 come first
    v.push_back(p | (p + 1) << 8);
  }
  return v;
}

// Frames of the 14x10 pictures: version 2 uses mono, full (across the end of a block row),
// solid and skip; version 4 the three full sub-modes as well.
std::vector<std::vector<BlockRun>> Frames(bool version4) {
  if (!version4) {
    return {{MonoRun({{0x0A05, 0x0001}, {0x1211, 0xF0F0}}), FullRun(SubFull, {Counting(0x31), Counting(0x41)}),
             SolidRun(2, 0x2D)},
            {SkipRun(1), SolidRun(1, 0x33), SkipRun(3), MonoRun({{0x6160, 0x8421}})}};
  }
  return {{MonoRun({{0x0A05, 0x0001}}), FullRun(SubDouble, {{0x2221, 0x2423}, {0x2625, 0x2827}}),
           FullRun(SubHalf, {{0x3433, 0x3231, 0x3837, 0x3635}}), FullRun(SubFull, {Counting(0x41)}),
           SolidRun(1, 0x2D)},
          {SkipRun(2), FullRun(SubDouble, {{0x7170, 0x7372}, {0x7574, 0x7776}}), SkipRun(2048)}};
}

std::vector<uint8_t> MakeFile(bool version4) {
  File f;
  f.version4 = version4;
  f.width = 14;
  f.height = 10;
  auto runs = Frames(version4);
  for (size_t i = 0; i < runs.size(); i++) {
    Frame fr;
    fr.palette = kt::FullPaletteChunk(kt::TestPalette((int)i * 5));
    fr.runs = runs[i];
    f.frames.push_back(fr);
  }
  f.escapeLeaves[KestrPixelTree] = 3;
  return Build(f);
}

struct Form {
  const char* name;
  uint32_t openFlags;  // 0, KestrOpenDoubled or KestrOpenInterlaced
  uint32_t format;
};

const Form kForms[] = {
    {"8-bit", 0, KestrOutput8},
    {"8-bit doubled", KestrOpenDoubled, KestrOutput8},
    {"8-bit interlaced", KestrOpenInterlaced, KestrOutput8},
    {"555", 0, KestrOutput555},
    {"565", 0, KestrOutput565},
    {"565 doubled", KestrOpenDoubled, KestrOutput565},
    {"555 interlaced", KestrOpenInterlaced, KestrOutput555},
    {"8-bit bottom-up", 0, KestrOutput8 | KestrOutputBottomUp},
    {"8-bit doubled bottom-up", KestrOpenDoubled, KestrOutput8 | KestrOutputBottomUp},
    {"565 bottom-up", 0, KestrOutput565 | KestrOutputBottomUp},
    {"555 doubled bottom-up", KestrOpenDoubled, KestrOutput555 | KestrOutputBottomUp},
    {"565 interlaced bottom-up", KestrOpenInterlaced, KestrOutput565 | KestrOutputBottomUp},
};

uint16_t HiColour(const Palette& p, int i, bool is565) {
  uint32_t r = p[3 * i], g = p[3 * i + 1], b = p[3 * i + 2];
  return is565 ? (uint16_t)((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3))
               : (uint16_t)((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

// Blocks a frame's runs write (not skip).
std::vector<bool> Written(const std::vector<BlockRun>& runs, int total) {
  std::vector<bool> w(total, false);
  int b = 0;
  for (const BlockRun& r : runs) {
    for (uint32_t i = 0; i < RunLength(r.runIndex) && b < total; i++, b++) w[b] = r.type != Skip;
  }
  return w;
}

// Updates the expected buffer with the blocks a frame wrote, pixel by pixel from the picture.
void ExpectFrame(std::vector<uint8_t>& buf, const Form& form, const Picture& pic,
                 const std::vector<bool>& written, const Palette& pal, int x0, int y0, int pitch,
                 int destHeight) {
  const int b = form.format & 0x80000000u ? 2 : 1;
  const bool is565 = (form.format & ~1u) == KestrOutput565;
  const bool bottomUp = form.format & 1;
  const int bpr = pic.width / 4;
  for (int y = 0; y < pic.height / 4 * 4; y++) {
    for (int x = 0; x < bpr * 4; x++) {
      if (!written[(y / 4) * bpr + x / 4]) continue;
      const bool doubled = form.openFlags == KestrOpenDoubled;
      const int first = form.openFlags ? 2 * y : y;
      for (int l = first; l <= first + (doubled ? 1 : 0); l++) {
        int line = y0 + l;
        int mem = bottomUp ? destHeight - 1 - line : line;
        size_t at = (size_t)mem * pitch + (size_t)(x0 + x) * b;
        uint8_t index = pic.px[(size_t)y * pic.width + x];
        if (b == 1) {
          buf[at] = index;
        } else {
          uint16_t v = HiColour(pal, index, is565);
          buf[at] = (uint8_t)v;
          buf[at + 1] = (uint8_t)(v >> 8);
        }
      }
    }
  }
}

TEST(KestrVideo, PinnedPictureOfTheFirstFrame) {
  // Hand-written: stored rows 0 to 7, columns 0 to 11 (the rest is never written).
  const char* rows[8] = {"0A05050511111111 31323334", "0505050512121212 35363738",
                         "0505050511111111 393A3B3C", "0505050512121212 3D3E3F40",
                         "41424344 2D2D2D2D2D2D2D2D", "45464748 2D2D2D2D2D2D2D2D",
                         "494A4B4C 2D2D2D2D2D2D2D2D", "4D4E4F50 2D2D2D2D2D2D2D2D"};
  const std::vector<uint8_t> file = MakeFile(false);
  KestrHandle* h = kt::OpenBytes(file);
  ASSERT_TRUE(h);
  std::vector<uint8_t> buf(14 * 10, 0xEE);
  ASSERT_TRUE(KestrSetOutput(h, 0, 0, 14, 10, buf.data(), KestrOutput8));
  EXPECT_EQ(KestrDecodeFrame(h), 0u);
  Picture oracle = Render(Frames(false)[0], kt::Blank(14, 10, 0xEE), false);
  for (int y = 0; y < 10; y++) {
    std::string hex;
    for (int x = 0; x < 14; x++) {
      char t[3];
      snprintf(t, sizeof t, "%02X", buf[y * 14 + x]);
      hex += t;
    }
    std::string want = "EEEEEEEEEEEEEEEEEEEEEEEEEEEE";
    if (y < 8) {
      std::string r = rows[y];
      r.erase(std::remove(r.begin(), r.end(), ' '), r.end());
      want = r + "EEEE";
    }
    EXPECT_EQ(hex, want) << "row " << y;
    EXPECT_TRUE(std::equal(buf.begin() + y * 14, buf.begin() + y * 14 + 14, oracle.px.begin() + y * 14));
  }
  KestrClose(h);
}

TEST(KestrVideo, EveryBlockTypeInEveryOutputForm) {
  for (bool version4 : {false, true}) {
    const std::vector<uint8_t> file = MakeFile(version4);
    const auto frames = Frames(version4);
    for (const Form& form : kForms) {
      SCOPED_TRACE(std::string(form.name) + (version4 ? " KSX4" : " KSX2"));
      KestrHandle* h = kt::OpenBytes(file, form.openFlags);
      ASSERT_TRUE(h);
      const int b = form.format & 0x80000000u ? 2 : 1;
      const int lines = form.openFlags ? 20 : 10;
      ASSERT_EQ((int)h->header.height, lines);
      // The picture sits at (3, 2) of a larger buffer; everything else keeps the sentinel.
      const int x0 = 3, y0 = 2, pitch = (3 + 14 + 5) * b + 2, destHeight = y0 + lines + 3;
      std::vector<uint8_t> buf((size_t)pitch * destHeight, 0xEE), want = buf;
      ASSERT_TRUE(KestrSetOutput(h, x0, y0, pitch, destHeight, buf.data(), form.format));
      Picture pic = kt::Blank(14, 10, 0);
      for (size_t i = 0; i < frames.size(); i++) {
        ASSERT_EQ(KestrDecodeFrame(h), 0u);
        pic = Render(frames[i], pic, version4);
        ExpectFrame(want, form, pic, Written(frames[i], 6), kt::TestPalette((int)i * 5), x0, y0,
                    pitch, destHeight);
        ASSERT_EQ(buf, want) << "frame " << i;
        KestrAdvance(h);
      }
      KestrClose(h);
    }
  }
}

// Decodes the single frame of a file made of `runs` on a width x height picture and returns the
// 8-bit picture (sentinel 0xEE) and the change map.
struct Result {
  std::vector<uint8_t> picture, map;
  uint32_t state;
};
Result DecodeRuns(const std::vector<BlockRun>& runs, uint32_t width, uint32_t height, bool version4 = false,
                  uint32_t openFlags = 0, std::vector<uint8_t> rawVideo = {}) {
  File f;
  f.width = width;
  f.height = height;
  f.version4 = version4;
  Frame fr;
  fr.runs = runs;
  fr.rawVideo = rawVideo;
  f.frames.push_back(fr);
  if (!rawVideo.empty()) f.forcePresent[KestrTypeTree] = true;
  const std::vector<uint8_t> bytes = Build(f);
  KestrHandle* h = kt::OpenBytes(bytes, openFlags);
  Result r;
  EXPECT_TRUE(h);
  if (!h) return r;
  r.picture.assign((size_t)width * h->header.height, 0xEE);
  EXPECT_TRUE(KestrSetOutput(h, 0, 0, width, h->header.height, r.picture.data(), KestrOutput8));
  uint8_t* map = KestrChangeMap(h->output);
  memset(map, 0xAA, h->output->mapBytes);
  r.state = KestrDecodeFrame(h);
  r.map.assign(map, map + h->output->mapBytes);
  KestrClose(h);
  return r;
}

TEST(KestrVideo, EdgeCases) {
  {  // A skip run of 2048 on 64x64 leaves the picture untouched and the map all 0.
    Result r = DecodeRuns({SkipRun(2048)}, 64, 64);
    EXPECT_EQ(r.picture, std::vector<uint8_t>(64 * 64, 0xEE));
    EXPECT_EQ(std::vector<uint8_t>(r.map.begin(), r.map.begin() + 17), std::vector<uint8_t>(17, 0));
    EXPECT_EQ(r.map[17], 0xAA);
  }
  {  // Type 3, run index 1, colour 0x2D: two solid blocks.
    ksx::BlockRun solid = SolidRun(2, 0x2D);
    EXPECT_EQ(BlockTypeValue(solid), 0x2D07u);
    Result r = DecodeRuns({solid, SkipRun(2048)}, 16, 4);
    for (int y = 0; y < 4; y++) {
      for (int x = 0; x < 16; x++) EXPECT_EQ(r.picture[y * 16 + x], x < 8 ? 0x2D : 0xEE);
    }
  }
  {  // Mono 0x0A05 with pattern 0x0001: pixel (0, 0) is 0x0A, the others 0x05.
    Result r = DecodeRuns({MonoRun({{0x0A05, 0x0001}})}, 4, 4);
    std::vector<uint8_t> want(16, 0x05);
    want[0] = 0x0A;
    EXPECT_EQ(r.picture, want);
  }
  {  // Doubled output: 16 stored rows fill 32 lines.
    Result r = DecodeRuns({SolidRun(4, 7)}, 4, 16, false, KestrOpenDoubled);
    EXPECT_EQ(r.picture, std::vector<uint8_t>(4 * 32, 7));
  }
  {  // A run across the end of a block row goes on at the first block of the next.
    Result r = DecodeRuns({SkipRun(2), SolidRun(2, 9), SkipRun(1)}, 12, 8);
    for (int y = 0; y < 8; y++) {
      for (int x = 0; x < 12; x++) {
        bool solid = (y < 4 && x >= 8) || (y >= 4 && x < 4);
        EXPECT_EQ(r.picture[y * 12 + x], solid ? 9 : 0xEE) << x << "," << y;
      }
    }
  }
  {  // 70x50: 17 x 12 blocks; the right 2 columns and bottom 2 rows are never written.
    Result r = DecodeRuns({SolidRun(128, 1), SolidRun(59, 2), SolidRun(17, 2)}, 70, 50);
    for (int y = 0; y < 50; y++) {
      for (int x = 0; x < 70; x++) {
        int block = (y / 4) * 17 + x / 4;
        uint8_t want = (x >= 68 || y >= 48) ? 0xEE : block < 128 ? 1 : 2;
        ASSERT_EQ(r.picture[y * 70 + x], want) << x << "," << y;
      }
    }
  }
  {  // A picture narrower than a block has none: nothing is written, the map is just its end.
    Result r = DecodeRuns({SolidRun(1, 5)}, 3, 8);
    EXPECT_EQ(r.picture, std::vector<uint8_t>(3 * 8, 0xEE));
    EXPECT_EQ(r.map[0], 0);
    EXPECT_EQ(r.state, 0u);
  }
}

TEST(KestrVideo, ChangeMap) {
  struct Case {
    uint32_t width, height;
    std::vector<ksx::BlockRun> runs;
    std::vector<uint8_t> map;  // the bytes up to and including the terminator, then 0xAA
  };
  std::vector<uint8_t> mostlySkipped = {1, 1, 1};
  mostlySkipped.resize(17, 0);
  const Case cases[] = {
      // Write 5, skip 20, write 10, skip to the end of 256 blocks.
      {64, 64, {SolidRun(5, 1), SkipRun(20), SolidRun(10, 2), SkipRun(2048)}, mostlySkipped},
      // 25 blocks (two groups): the last group written after skipping the first.
      {20, 20, {SkipRun(20), SolidRun(5, 3)}, {0, 1, 0}},
      // A written group stays 1 when a later skip passes over it.
      {20, 20, {SolidRun(20, 3), SkipRun(5)}, {1, 1, 0}},
      // A skip that ends inside the last group: that group's byte is the one cleared last.
      {20, 20, {SkipRun(25)}, {0, 0}},
      // Groups may continue on the next block row.
      {20, 80, {SkipRun(17), MonoRun({{0x0102, 0x00FF}}), SkipRun(2048)}, {0, 1, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Result r = DecodeRuns(c.runs, c.width, c.height);
    std::vector<uint8_t> want = c.map;
    want.resize(r.map.size(), 0xAA);
    EXPECT_EQ(r.map, want) << c.width << "x" << c.height;
  }
}

TEST(KestrVideo, VersionsDifferOnlyInFullBlocks) {
  // The same bytes after the magic: without full blocks the pictures agree.
  File f;
  f.width = 16;
  f.height = 8;
  Frame fr;
  fr.runs = {MonoRun({{0x0102, 0x1234}, {0x0304, 0xFFFF}}), SolidRun(3, 6), SkipRun(1), MonoRun({{0x0506, 0x8001}})};
  f.frames.push_back(fr);
  auto decode = [](std::vector<uint8_t> bytes, char version) {
    bytes[3] = (uint8_t)version;
    KestrHandle* h = kt::OpenBytes(bytes);
    std::vector<uint8_t> pic(16 * 8, 0xEE);
    KestrSetOutput(h, 0, 0, 16, 8, pic.data(), KestrOutput8);
    KestrDecodeFrame(h);
    KestrClose(h);
    return pic;
  };
  std::vector<uint8_t> plain = Build(f);
  EXPECT_EQ(decode(plain, '2'), decode(plain, '4'));
  // With a full run in place of the last mono block, only that block differs: version 4 takes its first bits as the
  // sub-mode.
  f.frames[0].runs.back() = FullRun(SubFull, {Counting(0x80)});
  std::vector<uint8_t> full = Build(f);
  std::vector<uint8_t> a = decode(full, '2'), b = decode(full, '4');
  for (int y = 0; y < 8; y++) {
    for (int x = 0; x < 16; x++) {
      bool last = y >= 4 && x >= 8 && x < 12;  // block 6, the full one
      if (!last) {
        EXPECT_EQ(a[y * 16 + x], b[y * 16 + x]) << x << "," << y;
      }
    }
  }
  EXPECT_NE(a, b);
}

TEST(KestrVideo, DamagedDataStopsTheFrame) {
  // A frame cut after its first run: the blocks written stay, the rest keep the old picture, and
  // the map clears what the frame did not reach.
  File f;
  f.width = 64;
  f.height = 4;
  Frame fr;
  fr.runs = {FullRun(SubFull, {Counting(0x10), Counting(0x20), Counting(0x30)}), SolidRun(13, 4)};
  f.frames.push_back(fr);
  std::vector<uint8_t> bytes = Build(f);
  const uint32_t frameLength = KestrLoad32(&bytes[104]);
  for (uint32_t cut = 0; cut <= frameLength; cut += 4) {
    std::vector<uint8_t> b = bytes;
    uint32_t trees = KestrLoad32(&b[52]);
    b.resize(104 + 5 + trees + cut);
    for (int i = 0; i < 4; i++) b[104 + i] = (uint8_t)(cut >> (8 * i));  // the frame's length
    KestrHandle* h = kt::OpenBytes(b);
    ASSERT_TRUE(h) << cut;
    std::vector<uint8_t> pic(64 * 4, 0xEE);
    KestrSetOutput(h, 0, 0, 64, 4, pic.data(), KestrOutput8);
    uint32_t state = KestrDecodeFrame(h);
    EXPECT_EQ(state == 0, cut == frameLength) << cut;
    KestrClose(h);
  }
  // Blocks that need a tree the file does not carry: the frame stops, nothing is read wrongly.
  Result r = DecodeRuns({}, 8, 4, false, 0, {0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(r.state, (uint32_t)KestrVideoDamaged);
  EXPECT_EQ(r.picture, std::vector<uint8_t>(8 * 4, 0xEE));
}

TEST(KestrVideo, OutputThatDoesNotFitIsRefused) {
  const std::vector<uint8_t> file = MakeFile(false);
  KestrHandle* h = kt::OpenBytes(file);
  ASSERT_TRUE(h);
  std::vector<uint8_t> buf(64 * 64);
  struct Case {
    int32_t x, y, pitch, height;
    uint32_t format;
    bool ok;
  };
  const Case cases[] = {
      {0, 0, 12, 8, KestrOutput8, true},    // exactly the 3 x 2 blocks
      {0, 0, 11, 8, KestrOutput8, false},   // a line too short
      {0, 0, 12, 7, KestrOutput8, false},   // too few lines
      {1, 0, 12, 8, KestrOutput8, false},
      {0, 1, 12, 8, KestrOutput8 | KestrOutputBottomUp, false},
      {0, 0, 24, 8, KestrOutput565, true},
      {0, 0, 23, 8, KestrOutput555, false},
      {-1, 0, 64, 8, KestrOutput8, false},
      {0, 0, 64, 8, 0x40000000u, false},     // not a format the writers know
      {0, 0, 64, 8, KestrOutput8 | 2, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KestrSetOutput(h, c.x, c.y, c.pitch, c.height, buf.data(), c.format), c.ok)
        << c.x << " " << c.y << " " << c.pitch << " " << c.height << " " << std::hex << c.format;
    EXPECT_EQ(h->output != nullptr, c.ok);
  }
  EXPECT_TRUE(KestrSetOutput(h, 0, 0, 0, 0, nullptr, 0));
  EXPECT_EQ(h->output, nullptr);
  KestrClose(h);
}

}  // namespace
