// Prefix trees: unpacking the four video trees, the lookup tables, the branch marker, the recent
// values, and the 8-bit trees of sound chunks.
#include <gtest/gtest.h>

#include <random>

#include "codec/video/bitreader.h"
#include "oldformat/kestr_trees.h"
#include "tests/oldformat/test_support.h"

using namespace ksx;

namespace {

struct Trees {
  BigTree t[4];
  uint32_t sizes[4];
  std::vector<uint8_t> blob;
  kt::Unpacked u;
  void Pack() {
    blob = kt::TreesBlob(t, sizes);
    u = kt::Unpack(blob, sizes);
  }
};

uint32_t RecentValue(KestrWorkArea* wa, int k, int j) {
  return KestrWorkWords(wa)[wa->trees[k].recent[j] / 4] & 0xFFFF;
}

// Decodes `values` (encoded with the writer's tree k) back with the reader.
std::vector<uint32_t> RoundTrip(Trees& tr, int k, const std::vector<uint32_t>& values,
                                size_t* bitsUsed = nullptr) {
  BitWriter w;
  ResetRecent(tr.t[k]);
  for (uint32_t v : values) EncodeValue(w, tr.t[k], v);
  KestrResetRecentValues(tr.u.wa());
  BitReader br;
  BitReaderInit(&br, w.bytes.data(), w.bytes.data() + w.bytes.size());
  std::vector<uint32_t> out;
  for (size_t i = 0; i < values.size(); i++) out.push_back(KestrDecodeValue(&br, tr.u.wa(), k));
  EXPECT_FALSE(BitReaderDamaged(br));
  if (bitsUsed) *bitsUsed = w.bits;
  return out;
}

TEST(KestrTrees, SingleLeafTreeUsesNoBits) {
  Trees tr;
  tr.t[KestrTypeTree] = MakeBigTree({0x2DFF}, Shape::Balanced);
  tr.Pack();
  ASSERT_TRUE(tr.u.ok);
  KestrWorkArea* wa = tr.u.wa();
  const uint32_t root = KestrWorkHeaderSize() + 4 + 4 + 4;  // after three absent one-word arrays
  for (uint32_t i = 0; i < 1024; i++) ASSERT_EQ(wa->tables[3 * 4096 + i], root << 8) << i;
  size_t bits = 1;
  EXPECT_EQ(RoundTrip(tr, KestrTypeTree, {0x2DFF, 0x2DFF, 0x2DFF}, &bits),
            (std::vector<uint32_t>{0x2DFF, 0x2DFF, 0x2DFF}));
  EXPECT_EQ(bits, 0u);
  // The smallest whole tree blob of a file: three absent trees and this one, 76 bits.
  EXPECT_EQ(tr.blob.size(), 10u);
}

TEST(KestrTrees, BranchMarkerIsTheLowestFreeValue) {
  struct Case {
    std::vector<uint32_t> values[4];
    int escapeLeaves;
    uint32_t marker;
  };
  const Case cases[] = {
      {{{1, 2}, {3}, {4, 5}, {0}}, 0, 6},  // leaves 0 to 5 across the trees
      {{{1, 2}, {}, {}, {7}}, 0, 3},       // spare recent-value leaves hold 0
      {{{2, 3}, {}, {}, {}}, 1, 1},        // a recent-value leaf holds 0
  };
  for (const Case& c : cases) {
    Trees tr;
    for (int k = 0; k < 4; k++) tr.t[k] = MakeBigTree(c.values[k], Shape::Balanced, c.escapeLeaves);
    tr.Pack();
    ASSERT_TRUE(tr.u.ok);
    EXPECT_EQ(tr.u.wa()->branchMarker, c.marker);
  }
}

TEST(KestrTrees, CodesLongerThanTheTableDecodeThroughTheTree) {
  // Comb trees of 24 leaves: codes up to 23 bits, past the 12-bit and 10-bit tables.
  std::vector<uint32_t> leaves;
  for (uint32_t i = 0; i < 24; i++) leaves.push_back(0x100 + 3 * i);
  for (int k : {KestrPatternTree, KestrTypeTree}) {
    Trees tr;
    tr.t[k] = MakeBigTree(leaves, Shape::Comb);
    tr.Pack();
    ASSERT_TRUE(tr.u.ok);
    std::vector<uint32_t> seq = {leaves[23], leaves[0], leaves[22], leaves[12], leaves[11],
                                 leaves[10], leaves[9], leaves[23]};
    EXPECT_EQ(RoundTrip(tr, k, seq), seq) << k;
    // The table entry for all-ones stops at a branch after the table's width.
    uint32_t bits = k == KestrTypeTree ? 10 : 12;
    uint32_t e = tr.u.wa()->tables[k * 4096 + (1u << bits) - 1];
    EXPECT_EQ(e & 0xFF, bits);
    EXPECT_EQ(KestrWorkWords(tr.u.wa())[(e >> 8) / 4] & 0xFFFF, tr.u.wa()->branchMarker);
  }
}

TEST(KestrTrees, RecentValues) {
  Trees tr;
  tr.t[KestrColourTree] = MakeBigTree({4, 5, 7, 8, 9}, Shape::Balanced, 3);
  tr.Pack();
  ASSERT_TRUE(tr.u.ok);
  KestrWorkArea* wa = tr.u.wa();
  auto recent = [&]() {
    return std::vector<uint32_t>{RecentValue(wa, 1, 0), RecentValue(wa, 1, 1), RecentValue(wa, 1, 2)};
  };
  // Decoding 4, 4, 8 leaves 8, 4, 0.
  RoundTrip(tr, KestrColourTree, {4, 4, 8});
  EXPECT_EQ(recent(), (std::vector<uint32_t>{8, 4, 0}));
  // With recent values 5, 7, 9, the leaf of recent value 1 yields 7 and leaves 7, 5, 7.
  BitWriter w;
  BigTree& t = tr.t[KestrColourTree];
  ResetRecent(t);
  for (uint32_t v : {9u, 7u, 5u}) EncodeValue(w, t, v);
  Encode(w, t.tree, t.escape[1]);
  KestrResetRecentValues(wa);
  BitReader br;
  BitReaderInit(&br, w.bytes.data(), w.bytes.data() + w.bytes.size());
  for (uint32_t v : {9u, 7u, 5u}) EXPECT_EQ(KestrDecodeValue(&br, wa, KestrColourTree), v);
  EXPECT_EQ(recent(), (std::vector<uint32_t>{5, 7, 9}));
  EXPECT_EQ(KestrDecodeValue(&br, wa, KestrColourTree), 7u);
  EXPECT_EQ(recent(), (std::vector<uint32_t>{7, 5, 7}));
  // The start of a frame resets them to 0.
  KestrResetRecentValues(wa);
  EXPECT_EQ(recent(), (std::vector<uint32_t>{0, 0, 0}));
}

TEST(KestrTrees, RandomSequencesRoundTrip) {
  std::mt19937 rng(7);
  for (Shape shape : {Shape::Balanced, Shape::Comb}) {
    for (int escapes = 0; escapes <= 3; escapes++) {
      std::vector<uint32_t> pool;
      for (int i = 0; i < (shape == Shape::Comb ? 20 : 300); i++) pool.push_back(rng() & 0xFFFF);
      std::vector<uint32_t> seq;
      for (int i = 0; i < 2000; i++) {
        // Repeats of recent values, so the escapes are taken often.
        if (!seq.empty() && rng() % 3 == 0) {
          seq.push_back(seq[seq.size() - 1 - rng() % std::min<size_t>(3, seq.size())]);
        } else {
          seq.push_back(pool[rng() % pool.size()]);
        }
      }
      Trees tr;
      tr.t[KestrPixelTree] = MakeBigTree(seq, shape, escapes);
      tr.t[KestrTypeTree] = MakeBigTree(seq, shape, escapes);
      tr.Pack();
      ASSERT_TRUE(tr.u.ok);
      EXPECT_EQ(RoundTrip(tr, KestrPixelTree, seq), seq);
      EXPECT_EQ(RoundTrip(tr, KestrTypeTree, seq), seq);
    }
  }
}

TEST(KestrTrees, DamagedOrOversizedTreesAreRefused) {
  Trees base;
  base.t[KestrPatternTree] = MakeBigTree({10, 20, 30, 40, 50}, Shape::Balanced);
  base.t[KestrColourTree] = MakeBigTree({1000, 2000}, Shape::Balanced);
  base.Pack();
  ASSERT_TRUE(base.u.ok);
  // Node arrays: exactly 9 nodes + 3 spare words fit in 48 bytes; 44 do not; more is accepted.
  for (uint32_t size : {44u, 48u, 4096u, 0xFFFFFFFFu}) {
    uint32_t sizes[4] = {size, base.sizes[1], base.sizes[2], base.sizes[3]};
    EXPECT_EQ(kt::Unpack(base.blob, sizes).ok, size >= 48) << size;
  }
  // Every shorter blob is refused (the last tree is absent, so only its bit can go missing).
  for (size_t cut = 0; cut < base.blob.size(); cut++) {
    std::vector<uint8_t> b(base.blob.begin(), base.blob.begin() + cut);
    EXPECT_FALSE(kt::Unpack(b, base.sizes).ok) << cut;
  }
  // A shape that goes on after its root, and an 8-bit subtree of more than 511 nodes.
  BitWriter w;
  w.Bit(1);
  w.Bit(1);
  w.Put(0, 1);
  w.Put(7, 8);
  w.Bit(1);  // must be the end bit
  uint32_t sizes[4] = {4096, 4, 4, 4};
  EXPECT_FALSE(kt::Unpack(w.bytes, sizes).ok);
  BitWriter big;
  big.Bit(1);
  big.Bit(1);
  for (int i = 0; i < 600; i++) big.Bit(1);
  EXPECT_FALSE(kt::Unpack(big.bytes, sizes).ok);
}

TEST(KestrTrees, EveryValueTakenLeavesNoMarker) {
  // 4 x 16384 distinct leaves use all 65536 values: no branch marker can exist.
  Trees tr;
  for (int k = 0; k < 4; k++) {
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < 16384; i++) v.push_back(k * 16384 + i);
    tr.t[k] = MakeBigTree(v, Shape::Balanced);
  }
  tr.Pack();
  EXPECT_FALSE(tr.u.ok);
  // One value fewer and the marker is that value.
  std::vector<uint32_t> v;
  for (uint32_t i = 0; i < 16384; i++) v.push_back(3 * 16384 + i);
  v.erase(v.begin() + 100);
  tr.t[3] = MakeBigTree(v, Shape::Balanced);
  tr.Pack();
  ASSERT_TRUE(tr.u.ok);
  EXPECT_EQ(tr.u.wa()->branchMarker, 3 * 16384 + 100);
}

TEST(KestrTrees, AbsentTreeDecodesZeroWithoutReading) {
  Trees tr;
  tr.Pack();  // all four absent
  ASSERT_TRUE(tr.u.ok);
  uint8_t data[1] = {0xFF};
  BitReader br;
  BitReaderInit(&br, data, data + 1);
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(tr.u.wa()->present[k], 0);
    EXPECT_EQ(KestrDecodeValue(&br, tr.u.wa(), k), 0u);
  }
  EXPECT_EQ(BitRead(br, 8), 0xFFu);  // the lookups only peeked
}

TEST(KestrTrees, ByteTrees) {
  struct Case {
    std::vector<uint32_t> leaves;
    Shape shape;
  };
  std::vector<uint32_t> all;
  for (uint32_t i = 0; i < 256; i++) all.push_back(i);
  const Case cases[] = {{{0x41}, Shape::Balanced},
                        {{1, 2}, Shape::Balanced},
                        {all, Shape::Balanced},
                        {{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 200, 100}, Shape::Comb}};
  for (const Case& c : cases) {
    CodeTree t = MakeTree(c.leaves, c.shape);
    BitWriter w;
    WriteByteTree(w, t);
    for (uint32_t v : c.leaves) Encode(w, t, v);
    BitReader br;
    BitReaderInit(&br, w.bytes.data(), w.bytes.data() + w.bytes.size());
    uint32_t nodes[KestrByteTreeWords];
    ASSERT_TRUE(KestrReadByteTree(&br, nodes));
    for (uint32_t v : c.leaves) EXPECT_EQ(KestrDecodeByte(&br, nodes), v);
    EXPECT_FALSE(BitReaderDamaged(br));
  }
  // A single leaf is 0, eight value bits, 0; two leaves are 1, 0, a, 0, b, 0.
  BitWriter one;
  WriteByteTree(one, MakeTree({0xA5}, Shape::Balanced));
  EXPECT_EQ(one.bits, 10u);
  EXPECT_EQ(one.bytes[0], 0xA5 << 1 & 0xFF);
}

}  // namespace
