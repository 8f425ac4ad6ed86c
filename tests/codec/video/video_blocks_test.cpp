// DecodePlane on hand-built planes: every block type, the ScaledBlock, the changed-block map, and
// damaged planes, which must be reported and never read or write outside their buffers.
#include <gtest/gtest.h>

#include <string.h>

#include "codec/video/plane.h"
#include "codec/video/tables.h"
#include "tests/codec/video/hand_plane.h"

namespace {

const uint32_t kGuard = 8;       // bytes right of every row that a decoder must leave alone
const uint8_t kGuardByte = 0xAB;

struct Decoder {
  uint32_t width, height;
  size_t pitch;
  std::vector<uint8_t> dst, ref, dirty;
  std::vector<uint8_t> storage[kBundleCount];
  BundleBuffers buffers;
  DirtyMap map;
  bool damaged = false;
  size_t consumed = 0;

  Decoder(uint32_t w, uint32_t h, uint32_t dirtyStep = 1) : width(w), height(h), pitch(w + kGuard) {
    dst.assign(pitch * h, kGuardByte);
    ref.assign(pitch * h, kGuardByte);
    for (uint32_t y = 0; y < h; y++)
      for (uint32_t x = 0; x < w; x++) {
        dst[y * pitch + x] = 0x77;
        ref[y * pitch + x] = (uint8_t)(x * 7 + y * 13);
      }
    SetBundleSizes((w + 15) & ~15u, buffers.bytes);
    for (uint32_t i = 0; i < kBundleCount; i++) {
      storage[i].assign(buffers.bytes[i], 0);
      buffers.buffer[i] = storage[i].data();
    }
    uint32_t area = dirtyStep == 1 ? 16 : 8;
    map = {nullptr, (w + area - 1) / area, (h + area - 1) / area};
    dirty.assign((size_t)map.stride * map.rows, 0);
    map.bytes = dirty.data();
    step = dirtyStep;
  }
  uint32_t step;

  void Run(const std::vector<uint8_t>& bits, uint32_t flags = 0) {
    const uint8_t* next = DecodePlane(bits.data(), bits.data() + bits.size(),
                                      PlaneTarget{dst.data(), ref.data(), width, height, pitch},
                                      &map, step, buffers, flags, &damaged);
    consumed = (size_t)(next - bits.data());
    ASSERT_LE(consumed, bits.size());
    for (uint32_t y = 0; y < height; y++)
      for (uint32_t g = 0; g < kGuard; g++) ASSERT_EQ(dst[y * pitch + width + g], kGuardByte);
  }
  uint8_t At(uint32_t x, uint32_t y) const { return dst[y * pitch + x]; }
  uint8_t Ref(uint32_t x, uint32_t y) const { return ref[y * pitch + x]; }
};

std::vector<int32_t> Range(int32_t from, int32_t count) {
  std::vector<int32_t> v;
  for (int32_t i = 0; i < count; i++) v.push_back(from + i);
  return v;
}

}  // namespace

TEST(Blocks, FillPatternRaw) {
  {
    HandPlane p(8);
    p.FirstRow({{HandBlockTypes, {6}}, {HandColours, {0xC4}}});
    Decoder d(8, 8);
    d.Run(p.Words());
    EXPECT_FALSE(d.damaged);
    for (uint32_t i = 0; i < 64; i++) EXPECT_EQ(d.At(i % 8, i / 8), 0xC4);
  }
  {
    // Bit j of a row byte is column j; a set bit takes the second colour.
    HandPlane p(8);
    p.FirstRow({{HandBlockTypes, {8}}, {HandColours, {10, 200}},
                {HandPatterns, {0x01, 0x80, 0xF0, 0x0F, 0x00, 0xFF, 0x55, 0xAA}}});
    Decoder d(8, 8);
    d.Run(p.Words());
    EXPECT_FALSE(d.damaged);
    const uint8_t rows[8] = {0x01, 0x80, 0xF0, 0x0F, 0x00, 0xFF, 0x55, 0xAA};
    for (uint32_t y = 0; y < 8; y++)
      for (uint32_t x = 0; x < 8; x++) EXPECT_EQ(d.At(x, y), (rows[y] >> x) & 1 ? 200 : 10);
  }
  {
    HandPlane p(8);
    p.FirstRow({{HandBlockTypes, {9}}, {HandColours, Range(100, 64)}});
    Decoder d(8, 8);
    d.Run(p.Words());
    EXPECT_FALSE(d.damaged);
    for (uint32_t i = 0; i < 64; i++) EXPECT_EQ(d.At(i % 8, i / 8), 100 + i);
    EXPECT_EQ(d.consumed, p.Words().size());
  }
}

TEST(Blocks, RunBlocks) {
  // Four runs of 16 fill the block: no value without a run bit.
  {
    HandPlane p(8);
    p.FirstRow({{HandBlockTypes, {3}}, {HandColours, {1, 2, 3, 4}}, {HandRuns, {15, 15, 15, 15}}});
    p.bits.U(2, 4).S("1111");
    Decoder d(8, 8);
    d.Run(p.Words());
    EXPECT_FALSE(d.damaged);
    for (uint32_t i = 0; i < 64; i++) {
      uint32_t pos = RunBlockScans[2][i];
      EXPECT_EQ(d.At(pos % 8, pos / 8), 1 + i / 16) << i;
    }
  }
  // Runs that reach 63 exactly: position 63 of the scan takes one more value, without a run bit.
  // The second run is a literal run of 16 values.
  {
    HandPlane p(8);
    std::vector<int32_t> colours = {9};
    for (int32_t i = 0; i < 16; i++) colours.push_back(50 + i);
    colours.push_back(7);
    colours.push_back(8);
    colours.push_back(99);
    p.FirstRow({{HandBlockTypes, {3}}, {HandColours, colours}, {HandRuns, {15, 15, 15, 14}}});
    p.bits.U(11, 4).S("1011");
    Decoder d(8, 8);
    d.Run(p.Words());
    EXPECT_FALSE(d.damaged);
    EXPECT_EQ(d.consumed, p.Words().size());
    const uint8_t* scan = RunBlockScans[11];
    for (uint32_t i = 0; i < 64; i++) {
      uint32_t want = i < 16 ? 9 : i < 32 ? 50 + (i - 16) : i < 48 ? 7 : i < 63 ? 8 : 99;
      EXPECT_EQ(d.At(scan[i] % 8, scan[i] / 8), want) << i;
    }
  }
}

TEST(Blocks, PredictedBlocks) {
  // Skip and motion on a 16x16 plane: (8, 0) from (0, 0); (0, 8) from (0, 0) by (0, -8);
  // (8, 8) from (5, 3).
  HandPlane p(16);
  p.FirstRow({{HandBlockTypes, {0, 2, 2, 2}},
              {HandXOffsets, {-8, 0, -3}},
              {HandYOffsets, {0, -8, -5}}});
  Decoder d(16, 16);
  d.Run(p.Words());
  EXPECT_FALSE(d.damaged);
  for (uint32_t y = 0; y < 8; y++)
    for (uint32_t x = 0; x < 8; x++) {
      EXPECT_EQ(d.At(x, y), d.Ref(x, y));
      EXPECT_EQ(d.At(8 + x, y), d.Ref(x, y));
      EXPECT_EQ(d.At(x, 8 + y), d.Ref(x, y));
      EXPECT_EQ(d.At(8 + x, 8 + y), d.Ref(5 + x, 3 + y));
    }
  // The skip block changed nothing; the others mark the single 16x16 area.
  EXPECT_EQ(d.dirty, std::vector<uint8_t>{1});
}

TEST(Blocks, ResidueIntraInter) {
  {
    // Residue limit 0 at plane 0: one event, -1 at position 0; the rest is the prediction.
    HandPlane p(8);
    p.FirstRow({{HandBlockTypes, {4}}, {HandXOffsets, {0}}, {HandYOffsets, {0}}});
    p.bits.U(0, 7).U(0, 3).S("000").S("1").S("0").S("1");
    Decoder d(8, 8);
    d.Run(p.Words());
    EXPECT_FALSE(d.damaged);
    for (uint32_t i = 0; i < 64; i++)
      EXPECT_EQ(d.At(i % 8, i / 8), (uint8_t)(d.Ref(i % 8, i / 8) - (i == 0 ? 1 : 0)));
  }
  {
    // An intra block of DC 8v at quantiser 0 is flat at v; no AC planes and the 4-bit q.
    HandPlane p(16);
    p.FirstRow({{HandBlockTypes, {5, 5}}, {HandIntraDC, {800, 2040}}});
    p.bits.U(0, 4).U(0, 4);
    p.bits.U(0, 4).U(0, 4);
    Decoder d(16, 8);
    d.Run(p.Words());
    EXPECT_FALSE(d.damaged);
    for (uint32_t y = 0; y < 8; y++)
      for (uint32_t x = 0; x < 8; x++) {
        EXPECT_EQ(d.At(x, y), 100);
        EXPECT_EQ(d.At(8 + x, y), 255);
      }
  }
  {
    // An inter block adds its (flat) result to the prediction, modulo 256.
    HandPlane p(8);
    p.FirstRow({{HandBlockTypes, {7}}, {HandXOffsets, {0}}, {HandYOffsets, {0}},
                {HandInterDC, {80}}});
    p.bits.U(0, 4).U(0, 4);
    Decoder d(8, 8);
    d.Run(p.Words());
    EXPECT_FALSE(d.damaged);
    for (uint32_t i = 0; i < 64; i++)
      EXPECT_EQ(d.At(i % 8, i / 8), (uint8_t)(d.Ref(i % 8, i / 8) + 10));
  }
}

// A ScaledBlock takes one block type for 16 pixels of width on each of its two rows; its
// sub-type's 8x8 pixels become 2x2 squares. A chroma one marks four map bytes.
TEST(Blocks, ScaledBlocks) {
  for (uint32_t step : {1u, 2u}) {
    HandPlane p(24);
    p.FirstRow({{HandBlockTypes, {1, 6, 1, 0}}, {HandSubBlockTypes, {9}},
                {HandColours, [] {
                   std::vector<int32_t> v = Range(0, 64);
                   v.push_back(33);
                   return v;
                 }()}});
    // The second row still has block types; the bundles the first row used up end.
    p.Portion(HandSubBlockTypes, {}).Portion(HandColours, {});
    Decoder d(24, 16, step);
    d.Run(p.Words());
    EXPECT_FALSE(d.damaged);
    EXPECT_EQ(d.consumed, p.Words().size());
    for (uint32_t y = 0; y < 16; y++)
      for (uint32_t x = 0; x < 16; x++) EXPECT_EQ(d.At(x, y), 8 * (y / 2) + x / 2);
    for (uint32_t y = 0; y < 8; y++)
      for (uint32_t x = 16; x < 24; x++) {
        EXPECT_EQ(d.At(x, y), 33);
        EXPECT_EQ(d.At(x, y + 8), d.Ref(x, y + 8));
      }
    std::vector<uint8_t> dirty = step == 1 ? std::vector<uint8_t>{1, 1} :
                                             std::vector<uint8_t>{1, 1, 1, 1, 1, 0};
    EXPECT_EQ(d.dirty, dirty) << step;
  }
}

TEST(Blocks, NothingWrittenOrMarked) {
  {
    // Block types 10 and 11 (and a damaged fill of 13) write and mark nothing.
    HandPlane p(24);
    p.FirstRow({{HandBlockTypes, {10, 11, 0}}});
    Decoder d(24, 8);
    d.Run(p.Words());
    EXPECT_FALSE(d.damaged);
    for (uint32_t x = 0; x < 16; x++) EXPECT_EQ(d.At(x, 3), 0x77);
    EXPECT_EQ(d.dirty, std::vector<uint8_t>(2, 0));
  }
  {
    // A plane of skip blocks: the reference, and an untouched map.
    HandPlane p(32);
    BitFixture& b = p.bits;
    b.U(4, p.CountBits(HandBlockTypes)).S("1").U(0, 4);
    for (uint32_t k = 1; k < 9; k++) b.U(0, p.CountBits(k));
    b.U(4, p.CountBits(HandBlockTypes)).S("1").U(0, 4);
    Decoder d(32, 16);
    d.Run(p.Words());
    EXPECT_FALSE(d.damaged);
    for (uint32_t y = 0; y < 16; y++)
      EXPECT_EQ(0, memcmp(&d.dst[y * d.pitch], &d.ref[y * d.pitch], 32));
    EXPECT_EQ(d.dirty, std::vector<uint8_t>(2, 0));
  }
}

TEST(Blocks, OlderColoursCoding) {
  HandPlane p(8);
  p.FirstRow({{HandBlockTypes, {6}}, {HandColours, {0x85}}});
  Decoder d(8, 8);
  d.Run(p.Words(), 0x8000);
  EXPECT_EQ(d.At(4, 4), 123);
  Decoder e(8, 8);
  e.Run(p.Words(), 0);
  EXPECT_EQ(e.At(4, 4), 133);
}

// Streams that break the writer's rules: reported as damaged, never a read or a write outside
// the stream, the plane, the map or the bundle buffers (the sanitizers and the guard bytes
// watch).
TEST(Blocks, DamagedPlanes) {
  struct Case {
    const char* name;
    uint32_t width, height, step;
    HandPlane plane;
    size_t cut;  // bytes kept of the stream, 0 for all
  };
  std::vector<Case> cases;
  {
    Case c{"scaled block at the right edge", 24, 16, 2, HandPlane(24), 0};
    c.plane.FirstRow({{HandBlockTypes, {0, 0, 1}}, {HandSubBlockTypes, {6}}, {HandColours, {5}}});
    c.plane.Portion(HandBlockTypes, {1});
    cases.push_back(c);
  }
  {
    Case c{"scaled intra block on the last row", 16, 8, 1, HandPlane(16), 0};
    c.plane.FirstRow({{HandBlockTypes, {1}}, {HandSubBlockTypes, {5}}, {HandIntraDC, {600}}});
    c.plane.bits.U(0, 4).U(3, 4);
    cases.push_back(c);
  }
  {
    Case c{"motion leaving the plane", 16, 16, 1, HandPlane(16), 0};
    c.plane.FirstRow({{HandBlockTypes, {2, 2, 7, 4}}, {HandXOffsets, {-15, 15, -9, 9}},
                      {HandYOffsets, {-15, 15, 12, -12}}, {HandInterDC, {3}}});
    c.plane.bits.U(0, 4).U(0, 4);            // the inter block: no AC, q 0
    c.plane.bits.U(5, 7).U(0, 3).S("0001");  // the residue block: then zero bits
    cases.push_back(c);
  }
  {
    Case c{"runs longer than the block", 8, 8, 1, HandPlane(8), 0};
    c.plane.FirstRow({{HandBlockTypes, {3}}, {HandColours, {1, 2, 3, 4, 5}},
                      {HandRuns, {1, 15, 15, 15, 15}}});
    c.plane.bits.U(0, 4).S("11111");
    cases.push_back(c);
  }
  {
    Case c{"a count beyond any portion", 8, 8, 1, HandPlane(8), 0};
    c.plane.bits.U(1000, 10);
    cases.push_back(c);
  }
  {
    Case c{"more values asked than the portion holds", 8, 8, 1, HandPlane(8), 0};
    c.plane.FirstRow({{HandBlockTypes, {9}}, {HandColours, Range(0, 10)}});
    cases.push_back(c);
  }
  {
    Case c{"a plane that ends early", 64, 64, 1, HandPlane(64), 40};
    std::vector<int32_t> raw(64, 9), colours;
    for (int i = 0; i < 64 * 8; i++) colours.push_back(i & 255);
    c.plane.FirstRow({{HandBlockTypes, std::vector<int32_t>(8, 9)}, {HandColours, colours}});
    cases.push_back(c);
  }
  for (Case& c : cases) {
    std::vector<uint8_t> bits = c.plane.Words();
    if (c.cut) bits.resize(c.cut);
    Decoder d(c.width, c.height, c.step);
    d.Run(bits);
    EXPECT_TRUE(d.damaged) << c.name;
  }
}

// Random bytes as planes of several shapes, both Colours codings: whatever they decode to, the
// decoder stays inside its buffers.
TEST(Blocks, RandomBytes) {
  uint64_t s = 12345;
  for (int i = 0; i < 300; i++) {
    uint32_t w = 8 * (1 + i % 7), h = 8 * (1 + (i / 7) % 5);
    std::vector<uint8_t> bits(4 * (1 + i % 40));
    for (auto& b : bits) {
      s ^= s << 13;
      s ^= s >> 7;
      s ^= s << 17;
      b = (uint8_t)(s >> 24);
    }
    // Most random streams start with code tables; zero the first words now and then so that
    // the rows get further.
    if (i % 3 == 0) memset(bits.data(), 0, bits.size() / 2);
    Decoder d(w, h, 1 + i % 2);
    d.Run(bits, i % 2 ? 0x8000 : 0);
  }
}
