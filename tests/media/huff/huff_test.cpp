// The Huffman coder: the stated cases bit for bit, the tie order against a plain sorted list built
// by the rule as written, and trees with coded symbols read back by the older format's readers
// (8-bit trees and the four 16-bit video trees with their escapes).
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "include/qelutil.h"
#include "codec/video/bitreader.h"
#include "oldformat/kestr_trees.h"

namespace {

// The process id keeps test processes running at the same time apart. Within one process the same
// leaf gives the same path again.
std::string TempName(const char* leaf) {
  return "/tmp/qel_huff_" + std::to_string((long)getpid()) + "_" + leaf;
}

// Runs `write` on a fresh file and returns its bytes.
template <class F>
std::vector<uint8_t> Written(F write) {
  // Each call uses this one path and removes the file at the end, so calls may follow one another
  // but must not nest.
  std::string name = TempName("bits");
  QelFileHandle* f = QelFileCreate(4096, name.c_str());
  EXPECT_TRUE(f);
  write(f);
  QelFileClose(f);
  std::vector<uint8_t> bytes;
  FILE* in = fopen(name.c_str(), "rb");
  // `c` is an int so that a 0xFF byte is not taken for EOF. If the file can't be opened the result
  // is empty, and the callers' size or bit checks then fail.
  for (int c; in && (c = fgetc(in)) != EOF;) bytes.push_back((uint8_t)c);
  if (in) fclose(in);
  remove(name.c_str());
  return bytes;
}

// The first n bits as text, lowest bit of each byte first: the byte 0x05 gives "10100000". The
// caller must ask for no more than 8 x bytes.size() bits, as there is no range check.
std::string Bits(const std::vector<uint8_t>& bytes, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; i++) s += (bytes[i / 8] >> (i % 8)) & 1 ? '1' : '0';
  return s;
}
// The low n bits of v in the same order as Bits, so the two can be compared directly: Field(10, 8)
// is "01010000".
std::string Field(uint32_t v, int n) {
  std::string s;
  for (int i = 0; i < n; i++) s += (v >> i) & 1 ? '1' : '0';
  return s;
}
// Valid only after HuffStartEncode: until then `codes` holds the symbol counts, not codes. Bit 0
// of a code is the branch taken at the root and is written first.
std::string Code(const HuffTree* t, uint32_t v) { return Field(t->codes[v], t->lengths[v]); }

TEST(HuffCases, AbsentOneSymbolAndSmallTree) {
  int32_t result = 0;
  std::vector<uint8_t> b = Written([&](QelFileHandle* f) {
    HuffTree* t = HuffOpen(1);
    HuffSetOutput(t, f);
    HuffInitStats(t);
    result = HuffStartEncode(t);
    HuffClose(t);
    HuffTree* w = HuffOpen(0);  // 16-bit, no counts: no byte trees, no escapes
    HuffSetOutput(w, f);
    HuffInitStats(w);
    EXPECT_EQ(HuffStartEncode(w), 12);
    HuffClose(w);
  });
  EXPECT_EQ(result, 12);
  // Both empty trees fit in this one byte, so an absent tree is not padded to a byte of its own.
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0], 0);

  // One symbol: 1, 0, the value, 0; encoding it writes nothing.
  b = Written([&](QelFileHandle* f) {
    HuffTree* t = HuffOpen(1);
    HuffSetOutput(t, f);
    HuffInitStats(t);
    for (int i = 0; i < 5; i++) HuffAddStat(t, 0xA5);
    // A lone symbol has its own size, 20. From two symbols on the size is 8 for each inner node
    // plus 16.
    EXPECT_EQ(HuffStartEncode(t), 20);
    for (int i = 0; i < 5; i++) HuffEncode(t, 0xA5);
    EXPECT_EQ(t->bitsWritten, 0u);
    EXPECT_EQ(t->symbolsWritten, 5u);
    HuffClose(t);
  });
  EXPECT_EQ(Bits(b, 11), "10" + Field(0xA5, 8) + "0");
  EXPECT_EQ(b.size(), 2u);

  // Counts 5, 2, 1 for 10, 20, 30: codes 0, 10, 11.
  HuffTree* kept = nullptr;
  b = Written([&](QelFileHandle* f) {
    HuffTree* t = HuffOpen(1);
    HuffSetOutput(t, f);
    HuffInitStats(t);
    for (auto [v, n] : {std::pair<int, int>{10, 5}, {20, 2}, {30, 1}})
      for (int i = 0; i < n; i++) HuffAddStat(t, v);
    // Three leaves need two inner nodes, hence 8 x 2.
    EXPECT_EQ(HuffStartEncode(t), 8 * 2 + 16);
    EXPECT_EQ(Code(t, 10), "0");
    EXPECT_EQ(Code(t, 20), "10");
    EXPECT_EQ(Code(t, 30), "11");
    HuffEncode(t, 30);
    HuffEncode(t, 10);
    EXPECT_EQ(t->bitsWritten, 3u);
    kept = t;
  });
  // The tree is written parent first, left before right: 1 for present, 1 for the root, 0 and the
  // value 10, 1 for the inner node, 0 and 20, 0 and 30, then a closing 0. The symbols follow at
  // once without alignment: 11 for 30 and 0 for 10, 34 bits in all.
  EXPECT_EQ(Bits(b, 1 + 1 + 9 + 1 + 9 + 9 + 1 + 3),
            "1" "1" "0" + Field(10, 8) + "1" "0" + Field(20, 8) + "0" + Field(30, 8) + "0" "11" "0");
  HuffClose(kept);
}

TEST(HuffCases, EscapesAndRecentValues) {
  HuffTree* t = HuffOpen(0);
  ASSERT_TRUE(t);
  HuffInitStats(t);
  // The first 7 is counted as a value. The second matches the most recent value and counts as
  // escape 0. 9 is new, and the last 7 is then the second most recent, escape 1. So 7 came three
  // times but its own count stays 1.
  for (uint32_t v : {7, 7, 9, 7}) HuffAddStat(t, v);
  EXPECT_EQ(t->escapes[0], 1u);
  EXPECT_EQ(t->escapes[1], 1u);
  EXPECT_EQ(t->escapes[2], 0u);
  EXPECT_EQ(t->codes[7], 1u);
  EXPECT_EQ(t->codes[9], 1u);
  EXPECT_EQ(t->recent[0], 7);
  EXPECT_EQ(t->recent[1], 9);
  std::vector<uint8_t> b = Written([&](QelFileHandle* f) {
    HuffSetOutput(t, f);
    // Only 7 and 9 become leaves, so there is one inner node. This call also turns `escapes` from
    // use counts into the values that stand for the escapes.
    EXPECT_EQ(HuffStartEncode(t), 8 * 1 + 16);
  });
  // The three smallest unused values; used at most 31 times, they get no code.
  EXPECT_EQ(t->escapes[0], 0u);
  EXPECT_EQ(t->escapes[1], 1u);
  EXPECT_EQ(t->escapes[2], 2u);
  // Length 255 marks an escape value that has no code.
  EXPECT_EQ(t->lengths[0], 255);
  EXPECT_EQ(t->lengths[7], 1);
  // The recent values are cleared again, so encoding doesn't start from what the counting pass
  // left behind.
  EXPECT_EQ(t->recent[0], 0);
  HuffClose(t);
}

// ---- The tie order against the list as written ----------------------------------------------

struct RefResult {
  // Both are indexed by symbol. Bit d of a code is the branch taken at depth d, and symbols with
  // no count keep length 0 and code 0.
  std::vector<uint32_t> length;
  std::vector<uint32_t> code;
};

// A plain vector in decreasing order, with the rule applied literally.
RefResult Reference(const std::vector<uint32_t>& counts) {
  struct E {
    uint64_t count;
    // Below `base` this is a symbol; from `base` up it is an inner node, whose children are
    // kids[node - base].
    int node;
  };
  std::vector<E> list;
  // The new entry goes behind those of equal or greater count. If all the entries after that point
  // share one count, it takes the place of the first of them, which moves to the end: with A and B
  // at 2 each, inserting C at 3 into 5, A, B gives 5, C, B, A. Otherwise the rest just shifts
  // down.
  auto insert = [&](E e) {
    size_t p = 0;
    while (p < list.size() && list[p].count >= e.count) p++;
    // With no smaller entry p is the list's size, and the plain insert below appends.
    bool tied = p < list.size();
    for (size_t i = p; i < list.size(); i++) tied = tied && list[i].count == list[p].count;
    if (tied) {
      list.push_back(list[p]);
      list[p] = e;
    } else {
      list.insert(list.begin() + (long)p, e);
    }
  };
  for (size_t v = 0; v < counts.size(); v++)
    if (counts[v]) insert({counts[v], (int)v});
  std::vector<std::pair<int, int>> kids;
  int base = (int)counts.size();
  // The last entry becomes the right child and the one before it the left. Counts 5, 2, 1 first
  // join 2 and 1 into 3, then 5 and 3, which gives the codes 0, 10 and 11. Swapping the two pops
  // would flip every branch bit.
  while (list.size() > 1) {
    E right = list.back();
    list.pop_back();
    E left = list.back();
    list.pop_back();
    kids.push_back({left.node, right.node});
    insert({left.count + right.count, base + (int)kids.size() - 1});
  }
  RefResult r;
  r.length.assign(counts.size(), 0);
  r.code.assign(counts.size(), 0);
  // Reads list[0], so at least one count must be nonzero.
  std::vector<std::tuple<int, uint32_t, uint32_t>> stack = {{list[0].node, 0, 0}};
  while (!stack.empty()) {
    auto [n, d, c] = stack.back();
    stack.pop_back();
    if (n < base) {
      r.length[n] = d;
      r.code[n] = c;
    } else {
      stack.push_back({kids[n - base].first, d + 1, c});
      // Going right sets bit d, going left leaves it clear. The shift is on 32 bits, so a branch
      // may be taken at depth 31 at the latest.
      stack.push_back({kids[n - base].second, d + 1, c | 1u << d});
    }
  }
  return r;
}

TEST(HuffTies, SameTreesAsThePlainList) {
  std::mt19937 rng(7);
  struct Shape {
    uint32_t symbols, used, maxCount;
  } shapes[] = {{256, 256, 3}, {256, 40, 1}, {256, 200, 50}, {256, 12, 1000}, {256, 256, 1}};
  for (const Shape& sh : shapes) {
    for (int round = 0; round < 20; round++) {
      std::vector<uint32_t> counts(256, 0);
      // A symbol may be drawn twice and then keeps its last count, so `used` is an upper limit and
      // the distinct symbols are counted afterwards.
      for (uint32_t i = 0; i < sh.used; i++) counts[rng() % 256] = 1 + rng() % sh.maxCount;
      // Counts with equal tails pin the "moves to the end" rule.
      if (round == 0) counts.assign({5, 2, 2, 3, 2, 2, 2, 1, 1});
      // Pads the nine fixed counts back to 256 entries for the loops below. In that list symbol 3,
      // with count 3, arrives when the tail is two 2s, so symbol 1 moves behind symbol 2.
      counts.resize(256, 0);
      HuffTree* t = HuffOpen(1);
      Written([&](QelFileHandle* f) {
        HuffSetOutput(t, f);
        HuffInitStats(t);
        for (uint32_t v = 0; v < 256; v++)
          for (uint32_t i = 0; i < counts[v]; i++) HuffAddStat(t, v);
        HuffStartEncode(t);
      });
      uint32_t distinct = 0;
      for (uint32_t c : counts) distinct += c != 0;
      if (distinct > 1) {
        RefResult ref = Reference(counts);
        for (uint32_t v = 0; v < 256; v++) {
          if (!counts[v]) continue;
          ASSERT_EQ(t->lengths[v], ref.length[v]) << "symbol " << v;
          ASSERT_EQ(t->codes[v], ref.code[v]) << "symbol " << v;
        }
      }
      HuffClose(t);
    }
  }
}

TEST(HuffTies, SixteenBitTreeOfManyTiedValues) {
  // 20000 values with counts 1 to 4, never repeated within three: no escape is counted.
  std::mt19937 rng(3);
  std::vector<uint32_t> counts(65536, 0);
  for (uint32_t i = 0; i < 20000; i++) counts[100 + 3 * i] = 1 + rng() % 4;
  HuffTree* t = HuffOpen(0);
  Written([&](QelFileHandle* f) {
    HuffSetOutput(t, f);
    HuffInitStats(t);
    // Each pass takes a value at most once, so thousands of others lie between two uses of it.
    // Adding a value's whole count in a row would turn the repeats into escapes and change the
    // counts that Reference is given.
    for (uint32_t round = 0; round < 4; round++)
      for (uint32_t v = 0; v < 65536; v++)
        if (counts[v] > round) HuffAddStat(t, v);
    ASSERT_EQ(HuffStartEncode(t), 8 * 19999 + 16);
  });
  RefResult ref = Reference(counts);
  for (uint32_t v = 0; v < 65536; v++) {
    if (!counts[v]) continue;
    ASSERT_EQ(t->lengths[v], ref.length[v]) << "value " << v;
    ASSERT_EQ(t->codes[v], ref.code[v]) << "value " << v;
  }
  HuffClose(t);
}

// ---- Read back by the older format's readers -----------------------------------------------------

TEST(HuffReadBack, ByteTrees) {
  std::mt19937 rng(11);
  for (int round = 0; round < 30; round++) {
    std::vector<uint32_t> symbols;
    uint32_t alphabet = 1 + rng() % 256;
    std::geometric_distribution<int> g(0.05 + 0.02 * (round % 10));
    // 37 is odd, so multiplying by it modulo 256 keeps different values different while scattering
    // them: 7 becomes 259 % 256 = 3.
    for (int i = 0; i < 2000; i++) symbols.push_back((uint32_t)g(rng) % alphabet * 37 % 256);
    HuffTree* t = HuffOpen(1);
    std::vector<uint8_t> b = Written([&](QelFileHandle* f) {
      HuffSetOutput(t, f);
      HuffInitStats(t);
      for (uint32_t s : symbols) HuffAddStat(t, s);
      ASSERT_GT(HuffStartEncode(t), 0);
      for (uint32_t s : symbols) HuffEncode(t, s);
    });
    BitReader br;
    BitReaderInit(&br, b.data(), b.data() + b.size());
    // The bit that says a tree is present is taken here; KestrReadByteTree starts at the bit after
    // it.
    ASSERT_EQ(BitRead1(br), 1u);
    uint32_t nodes[KestrByteTreeWords];
    ASSERT_TRUE(KestrReadByteTree(&br, nodes));
    for (size_t i = 0; i < symbols.size(); i++) ASSERT_EQ(KestrDecodeByte(&br, nodes), symbols[i]) << i;
    EXPECT_FALSE(BitReaderDamaged(br));
    HuffClose(t);
  }
}

TEST(HuffReadBack, SixteenBitTreesWithEscapes) {
  std::mt19937 rng(5);
  // Four trees of values with repeats (the escapes) and spread-out values.
  std::vector<uint32_t> values[4];
  for (int k = 0; k < 4; k++) {
    // The largest value comes from k = 2: 7999 x 7 + 3 = 55996.
    uint32_t spread = k == 3 ? 60 : 2000 + 3000 * k;  // values stay below 65536
    for (int i = 0; i < 6000; i++) {
      uint32_t r = rng() % 10;
      if (r < 3 && !values[k].empty()) {
        values[k].push_back(values[k].back());  // the first recent value
      } else if (r < 4 && values[k].size() > 3) {
        // The value two before the last, which is the third recent value when the last three
        // differ.
        values[k].push_back(values[k][values[k].size() - 3]);
      } else {
        values[k].push_back((rng() % spread) * 7 + 3);
      }
    }
  }
  HuffTree* trees[4];
  int32_t sizes[4];
  std::vector<uint8_t> blob = Written([&](QelFileHandle* f) {
    for (int k = 0; k < 4; k++) {
      trees[k] = HuffOpen(0);
      HuffSetOutput(trees[k], f);
      HuffInitStats(trees[k]);
      for (uint32_t v : values[k]) HuffAddStat(trees[k], v);
      sizes[k] = HuffStartEncode(trees[k]);
      ASSERT_GT(sizes[k], 0);
    }
  });
  for (int k = 0; k < 3; k++) EXPECT_GT(trees[k]->escapes[0] + 1, 0u);
  std::vector<uint8_t> data[4];
  uint32_t escapesUsed = 0;
  for (int k = 0; k < 4; k++) {
    data[k] = Written([&](QelFileHandle* f) {
      HuffSetOutput(trees[k], f);
      // Encoder and decoder must start from the same recent values: this call pairs with
      // KestrResetRecentValues before each tree is decoded.
      HuffInitLasts(trees[k]);
      for (uint32_t v : values[k]) {
        uint32_t before = trees[k]->bitsWritten;
        HuffEncode(trees[k], v);
        // Counts a value as escaped when fewer bits were written than its own code has. Escapes
        // that save nothing are missed, so this is a lower bound.
        escapesUsed += trees[k]->bitsWritten - before < trees[k]->lengths[v];
      }
    });
  }
  EXPECT_GT(escapesUsed, 100u);
  uint32_t nodeSizes[4];
  size_t total = sizeof(KestrWorkArea);
  // Stores each tree's node size and adds it to the total in one step. The work area is its fixed
  // header followed by room for the four trees.
  for (int k = 0; k < 4; k++) total += nodeSizes[k] = KestrNormaliseNodeSize((uint32_t)sizes[k]);
  // Words rather than bytes, so that the cast to KestrWorkArea below is aligned; the extra one
  // covers the rounding down.
  std::vector<uint32_t> area(total / 4 + 1);
  std::vector<uint8_t> scratch(4096 + blob.size() + 8192);
  // The trees lie 4096 bytes into the buffer, while the call below gets the buffer's start and
  // only the trees' size.
  memcpy(scratch.data() + 4096, blob.data(), blob.size());
  KestrWorkArea* wa = reinterpret_cast<KestrWorkArea*>(area.data());
  ASSERT_TRUE(KestrUnpackTrees(scratch.data(), (uint32_t)blob.size(), wa, nodeSizes));
  for (int k = 0; k < 4; k++) {
    KestrResetRecentValues(wa);
    BitReader br;
    BitReaderInit(&br, data[k].data(), data[k].data() + data[k].size());
    for (size_t i = 0; i < values[k].size(); i++)
      ASSERT_EQ(KestrDecodeValue(&br, wa, k), values[k][i]) << "tree " << k << " value " << i;
    EXPECT_FALSE(BitReaderDamaged(br));
    HuffClose(trees[k]);
  }
}

TEST(HuffLimits, TooLongAndNoFreeEscape) {
  HuffTree* t = HuffOpen(1);
  Written([&](QelFileHandle* f) {
    HuffSetOutput(t, f);
    HuffInitStats(t);
    // Fibonacci counts make a comb 32 deep: a code of 31 bits.
    uint64_t a = 1, b = 1;
    for (uint32_t v = 0; v < 33; v++) {
      // Sets the counts directly, sparing about nine million HuffAddStat calls. 1 and 1 join to 2,
      // that and 2 to 4, that and 3 to 7: each sum is among the two smallest again, so every join
      // adds a level.
      t->counted = 1;
      t->codes[v] = (uint32_t)a;
      uint64_t c = a + b;
      a = b;
      b = c;
    }
    EXPECT_EQ(HuffStartEncode(t), -1);
    EXPECT_EQ(t->tooLong, 1u);
    // Starting new statistics does not clear `tooLong`, so even two symbols are refused now. A
    // caller needs a new tree after this failure.
    HuffInitStats(t);
    HuffAddStat(t, 1);
    HuffAddStat(t, 2);
    EXPECT_EQ(HuffStartEncode(t), -1);  // once too long, always
  });
  HuffClose(t);
  HuffTree* w = HuffOpen(0);
  Written([&](QelFileHandle* f) {
    HuffSetOutput(w, f);
    HuffInitStats(w);
    // Each 16-bit value is given once, while the escapes need three unused ones.
    for (uint32_t v = 0; v < 65536; v++) HuffAddStat(w, v);
    EXPECT_EQ(HuffStartEncode(w), -1);  // no value is left for the escapes
  });
  HuffClose(w);
}

}  // namespace
