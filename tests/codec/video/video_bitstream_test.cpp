// The plane bitstream's syntax on hand-built streams: bit order, the prefix codes, code tables
// and symbol orders, and the portions of every bundle kind.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "codec/video/bitreader.h"
#include "codec/video/bundles.h"
#include "codec/video/code_tables.h"
#include "codec/video/tables.h"
#include "tests/codec/video/bit_fixture.h"

namespace {

BitReader ReaderOf(const std::vector<uint8_t>& bytes) {
  BitReader r;
  BitReaderInit(&r, bytes.data(), bytes.data() + bytes.size());
  return r;
}

// The code of index i in table t, first-read bit first, built from the code lengths.
std::string CodeString(uint32_t t, uint32_t i) {
  auto field = [](uint32_t v, uint32_t n) {
    std::string s;
    for (uint32_t k = 0; k < n; k++) s += ((v >> k) & 1) ? '1' : '0';
    return s;
  };
  if (t == 0) return field(i, 4);
  if (t == 1) {
    if (i == 0) return "0";
    if (i == 1) return "1000";
    return "1" + field(i <= 8 ? i - 1 : i - 8, 3) + (i <= 8 ? "0" : "1");
  }
  uint32_t code = 0;
  for (uint32_t k = 1; k <= i; k++)
    code = (code + 1) << (CodeLengths[t][k] - CodeLengths[t][k - 1]);
  std::string s;
  for (uint32_t k = CodeLengths[t][i]; k-- > 0;) s += ((code >> k) & 1) ? '1' : '0';
  return s;
}

SymbolCode Identity(uint32_t t) {
  SymbolCode c;
  c.lookup = CodeTable.lookup[t];
  c.maxLength = CodeMaxLength[t];
  for (int i = 0; i < 16; i++) c.order[i] = (uint8_t)i;
  return c;
}

std::vector<uint32_t> Order(const SymbolCode& c) {
  return std::vector<uint32_t>(c.order, c.order + 16);
}

}  // namespace

TEST(BitReader, LeastSignificantBitFirstAcrossWords) {
  const std::vector<uint8_t> bytes = {0x35, 0x12, 0x00, 0x80, 0xFF, 0x00, 0x00, 0x00};
  BitReader r = ReaderOf(bytes);
  EXPECT_EQ(BitRead(r, 4), 0x5u);
  EXPECT_EQ(BitRead1(r), 1u);  // bit 4 of 0x35
  EXPECT_EQ(BitRead(r, 11), 0x35u >> 5 | 0x12u << 3);
  EXPECT_EQ(BitRead(r, 15), 0u);     // bits 16 to 30 of the first word
  EXPECT_EQ(BitRead(r, 9), 0x1FFu);  // its bit 31, then 8 bits of the next word
  EXPECT_EQ(BitsConsumed(r), 40u);
  EXPECT_EQ(BitReaderNextWord(r), bytes.data() + 8);
  EXPECT_FALSE(BitReaderDamaged(r));
}

TEST(BitReader, ZerosPastTheEndAndDamageOnlyWhenTaken) {
  const std::vector<uint8_t> bytes = {0xFF, 0xFF, 0xFF, 0xFF, 0xAB, 0xCD};
  BitReader r = ReaderOf(bytes);
  EXPECT_EQ(BitRead(r, 32), 0xFFFFFFFFu);
  EXPECT_EQ(BitPeek(r, 32), 0xCDABu);  // a short last word reads as zero-padded
  EXPECT_EQ(BitRead(r, 16), 0xCDABu);
  EXPECT_FALSE(BitReaderDamaged(r));
  EXPECT_EQ(BitPeek(r, 7), 0u);  // peeking past the end is allowed
  EXPECT_FALSE(BitReaderDamaged(r));
  EXPECT_EQ(BitReaderNextWord(r), bytes.data() + 6);  // never past the end
  EXPECT_EQ(BitRead(r, 20), 0u);
  EXPECT_TRUE(BitReaderDamaged(r));

  BitReader empty;
  BitReaderInit(&empty, bytes.data(), bytes.data());
  EXPECT_EQ(BitRead1(empty), 0u);
  EXPECT_TRUE(BitReaderDamaged(empty));
}

// Both end-of-data rules against a model that takes the stream bit by bit (bit i is bit i % 8 of
// byte i / 8, zero from the rule's limit on): values of random widths, the damage flag after
// every read, and the position after the words loaded, for every stream length up to 11 bytes.
TEST(BitReader, EveryEndRuleAgainstABitByBitModel) {
  uint32_t seed = 7;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (BitEndRule rule : {kBitsEndAtLastByte, kBitsEndAtLastWord}) {
    for (size_t size = 0; size <= 11; size++) {
      std::vector<uint8_t> bytes(size);
      for (uint8_t& b : bytes) b = (uint8_t)(next() >> 24);
      const uint64_t limit = 8 * (rule == kBitsEndAtLastWord ? size & ~(size_t)3 : size);
      auto model = [&](uint64_t at, uint32_t n) {
        uint32_t v = 0;
        for (uint32_t k = 0; k < n; k++) {
          uint64_t i = at + k;
          if (i < limit) v |= (uint32_t)((bytes[i / 8] >> (i % 8)) & 1) << k;
        }
        return v;
      };
      for (int round = 0; round < 20; round++) {
        BitReader r;
        BitReaderInit(&r, bytes.data(), bytes.data() + size, rule);
        uint64_t at = 0;
        while (at < 8 * size + 40) {
          const uint32_t n = 1 + next() % 32;
          SCOPED_TRACE(testing::Message() << "rule " << rule << ", " << size << " bytes, bit " << at
                                          << ", " << n << " bits");
          if (n == 1) {
            ASSERT_EQ(BitRead1(r), model(at, 1));
          } else {
            ASSERT_EQ(BitPeek(r, n), model(at, n));
            ASSERT_EQ(BitRead(r, n), model(at, n));
          }
          at += n;
          ASSERT_EQ(BitsConsumed(r), at);
          ASSERT_EQ(BitReaderDamaged(r), at > limit);
        }
        // Reading only (no peeks), words are loaded as their bits are needed.
        BitReaderInit(&r, bytes.data(), bytes.data() + size, rule);
        at = 0;
        while (at < 8 * size + 8) {
          const uint32_t n = 1 + next() % 32;
          BitRead(r, n);
          at += n;
          const uint64_t loaded = (at + 31) / 32 * 4, held = limit / 8;
          ASSERT_EQ(BitReaderPosition(r), bytes.data() + (loaded < held ? loaded : held));
        }
      }
    }
  }
  // A cut last word is no data for the whole-word rule, and data for the other.
  const std::vector<uint8_t> cut = {1, 2, 3, 4, 5, 6};
  BitReader byBytes, byWords;
  BitReaderInit(&byBytes, cut.data(), cut.data() + cut.size());
  BitReaderInit(&byWords, cut.data(), cut.data() + cut.size(), kBitsEndAtLastWord);
  BitRead(byBytes, 32);
  BitRead(byWords, 32);
  EXPECT_EQ(BitRead(byBytes, 16), 0x0605u);
  EXPECT_FALSE(BitReaderDamaged(byBytes));
  EXPECT_EQ(BitRead(byWords, 16), 0u);
  EXPECT_TRUE(BitReaderDamaged(byWords));
}

// Every code of every table, built from the code lengths, decodes to its index and takes
// exactly its length.
TEST(CodeTable, EveryCodeOfEveryTableDecodes) {
  EXPECT_EQ(CodeString(2, 0), "00");
  EXPECT_EQ(CodeString(2, 1), "01");
  EXPECT_EQ(CodeString(2, 2), "1000");
  for (uint32_t t = 0; t < 16; t++) {
    for (uint32_t i = 0; i < 16; i++) {
      std::string code = CodeString(t, i);
      ASSERT_EQ(code.size(), CodeLengths[t][i]) << t << " " << i;
      BitFixture f;
      f.S(code).S("1111111");  // whatever follows must not change the result
      std::vector<uint8_t> w = f.Words();
      BitReader r = ReaderOf(w);
      EXPECT_EQ(ReadSymbol(r, Identity(t)), i) << "table " << t;
      EXPECT_EQ(BitsConsumed(r), code.size()) << "table " << t;
    }
  }
}

TEST(CodeTable, OrderCodings) {
  struct Case {
    const char* name;
    std::string bits;
    std::vector<uint32_t> order;
    uint64_t consumed;
    bool damaged;
  };
  auto u = [](uint32_t v, uint32_t n) {
    std::string s;
    for (uint32_t k = 0; k < n; k++) s += ((v >> k) & 1) ? '1' : '0';
    return s;
  };
  std::vector<uint32_t> identity = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  const Case cases[] = {
    {"table 0: no order bits", u(0, 4) + "1111", identity, 4, false},
    {"explicit, one symbol", u(7, 4) + "1" + u(0, 3) + u(9, 4),
     {9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15}, 12, false},
    {"explicit, eight symbols",
     u(3, 4) + "1" + u(7, 3) + u(15, 4) + u(14, 4) + u(1, 4) + u(2, 4) + u(0, 4) + u(8, 4) +
         u(9, 4) + u(4, 4),
     {15, 14, 1, 2, 0, 8, 9, 4, 3, 5, 6, 7, 10, 11, 12, 13}, 40, false},
    {"explicit with a duplicate", u(3, 4) + "1" + u(2, 3) + u(5, 4) + u(5, 4) + u(3, 4),
     {5, 3, 0, 1, 2, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 20, true},
    {"merge depth 0, pairs kept", u(5, 4) + "0" + u(0, 2) + "00000000", identity, 15, false},
    {"merge depth 0, pairs swapped", u(5, 4) + "0" + u(0, 2) + "11111111",
     {1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14}, 15, false},
    // Depth 1: the first merge takes B, A, B, then the rest of A without a bit; the others take
    // A twice and the rest of B follows.
    {"merge depth 1", u(5, 4) + "0" + u(1, 2) + "00000000" + "101" + "00" + "00" + "00",
     {2, 0, 3, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 24, false},
    // Depth 3 alternating A and B in every merge reads the most bits: 12 + 14 + 15.
    {"merge depth 3, longest", u(5, 4) + "0" + u(3, 2) + "00000000" + "010010010010" +
                                   "01010100101010" + "010101010101010",
     {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15}, 56, false},
  };
  for (const Case& c : cases) {
    BitFixture f;
    f.S(c.bits).S("0110");  // trailing bits that no case may take
    std::vector<uint8_t> w = f.Words();
    BitReader r = ReaderOf(w);
    SymbolCode code;
    ReadCodeTable(r, &code);
    EXPECT_EQ(Order(code), c.order) << c.name;
    EXPECT_EQ(BitsConsumed(r), c.consumed) << c.name;
    EXPECT_EQ(r.damaged, c.damaged) << c.name;
  }
}

// ---- Portions ----------------------------------------------------------------------------------

namespace {

struct PortionBench {
  std::vector<uint8_t> storage[kBundleCount];
  BundleBuffers buffers;
  PlaneBundles p;
  explicit PortionBench(uint32_t width, bool old = false) {
    SetBundleSizes(width, buffers.bytes);
    for (uint32_t i = 0; i < kBundleCount; i++) {
      storage[i].assign(buffers.bytes[i], 0xEE);
      buffers.buffer[i] = storage[i].data();
    }
    SetUpBundles(&p, width, buffers, old);
    for (uint32_t i = 0; i < kBundleCount; i++) p.bundle[i].code = Identity(0);
    for (uint32_t i = 0; i < 16; i++) p.colours.context[i] = Identity(0);
  }
  std::vector<int32_t> Values(uint32_t id) const {
    const Bundle& b = p.bundle[id];
    std::vector<int32_t> v;
    for (uint32_t i = b.position; i < b.end; i++) {
      if (id == BundleIntraDC || id == BundleInterDC) {
        v.push_back(((const int16_t*)(const void*)b.buffer)[i]);
      } else if (id == BundleXOffsets || id == BundleYOffsets) {
        v.push_back((int8_t)b.buffer[i]);
      } else {
        v.push_back(b.buffer[i]);
      }
    }
    return v;
  }
};

std::vector<int32_t> Repeated(int32_t v, size_t n) { return std::vector<int32_t>(n, v); }

}  // namespace

TEST(PortionReader, CountWidths) {
  EXPECT_EQ(BundleCountBits(BundleValuesPerRow(BundleSubBlockTypes, 8)), 9u);
  EXPECT_EQ(BundleCountBits(1), 10u);
  EXPECT_EQ(BundleCountBits(512), 10u);
  EXPECT_EQ(BundleCountBits(513), 11u);
  EXPECT_EQ(BundleCountBits(BundleValuesPerRow(BundleColours, 4032)), 15u);
  EXPECT_EQ(BundleCountBits(BundleValuesPerRow(BundleColours, 4096)), 15u);
  uint32_t bytes[kBundleCount];
  SetBundleSizes(640, bytes);
  const uint32_t expected[kBundleCount] = {592, 552, 5632, 1152, 592, 592, 1184, 1184, 4352};
  for (uint32_t i = 0; i < kBundleCount; i++) EXPECT_EQ(bytes[i], expected[i]) << i;
}

TEST(PortionReader, BlockTypes) {
  // A 320-pixel plane: 40 block types per row, count fields of 10 bits.
  struct Case {
    const char* name;
    BitFixture bits;
    std::vector<int32_t> values;
    bool damaged;
  };
  std::vector<int32_t> fives = Repeated(5, 40);
  std::vector<int32_t> lead = {0, 0, 0, 0, 3, 3};
  const Case cases[] = {
    {"40 zeros as a fill", BitFixture().U(40, 10).S("1").U(0, 4), Repeated(0, 40), false},
    {"40 fives with repeats",
     BitFixture().U(40, 10).S("0").U(5, 4).U(15, 4).U(12, 4).U(5, 4).U(5, 4).U(5, 4), fives, false},
    {"a leading repeat code repeats 0", BitFixture().U(6, 10).S("0").U(12, 4).U(3, 4).U(3, 4),
     lead, false},
    {"repeats never pass the count", BitFixture().U(3, 10).S("0").U(15, 4), Repeated(0, 3), true},
    {"a count no writer makes", BitFixture().U(600, 10), {}, true},
  };
  for (const Case& c : cases) {
    PortionBench bench(320);
    std::vector<uint8_t> w = c.bits.Words();
    BitReader r = ReaderOf(w);
    ReadBlockTypes(bench.p.bundle[BundleBlockTypes], r);
    EXPECT_EQ(bench.Values(BundleBlockTypes), c.values) << c.name;
    EXPECT_EQ(BitsConsumed(r), c.bits.count) << c.name;
    EXPECT_EQ(BitReaderDamaged(r), c.damaged) << c.name;
  }
}

// A portion is read only when the previous one is used up; a count of 0 ends the bundle.
TEST(PortionReader, UsedUpAndExhausted) {
  PortionBench bench(16);
  Bundle& b = bench.p.bundle[BundleRuns];
  std::vector<uint8_t> w = BitFixture().U(2, 10).S("1").U(9, 4).U(0, 10).U(1, 10).Words();
  BitReader r = ReaderOf(w);
  ReadRuns(b, r);
  EXPECT_EQ(bench.Values(BundleRuns), Repeated(9, 2));
  ReadRuns(b, r);  // still in use: nothing is read
  EXPECT_EQ(BitsConsumed(r), 15u);
  b.position = b.end;
  ReadRuns(b, r);
  EXPECT_TRUE(b.exhausted);
  EXPECT_EQ(BundleLeft(b), 0u);
  ReadRuns(b, r);  // exhausted: never read again in this plane
  EXPECT_EQ(BitsConsumed(r), 25u);
}

TEST(PortionReader, ValueKinds) {
  // A 16-pixel plane: count fields of 10 bits (SubBlockTypes 10 as well: 1 + 511 = 512).
  struct Case {
    const char* name;
    uint32_t id;
    BitFixture bits;
    std::vector<int32_t> values;
  };
  const Case cases[] = {
    {"runs as a fill", BundleRuns, BitFixture().U(5, 10).S("1").U(15, 4), Repeated(15, 5)},
    {"runs as symbols", BundleRuns, BitFixture().U(3, 10).S("0").U(1, 4).U(12, 4).U(15, 4),
     {1, 12, 15}},
    {"patterns: low nibble first", BundlePatterns,
     BitFixture().U(2, 10).U(0x1, 4).U(0xA, 4).U(0xF, 4).U(0, 4), {0xA1, 0x0F}},
    {"offsets: fill with a sign", BundleXOffsets, BitFixture().U(4, 10).S("1").U(7, 4).S("1"),
     Repeated(-7, 4)},
    {"offsets: fill of 0 has no sign", BundleYOffsets, BitFixture().U(2, 10).S("1").U(0, 4),
     Repeated(0, 2)},
    {"offsets: symbols", BundleXOffsets,
     BitFixture().U(3, 10).S("0").U(15, 4).S("0").U(0, 4).U(3, 4).S("1"), {15, 0, -3}},
    {"intra DC: 11-bit first value, delta groups", BundleIntraDC,
     BitFixture().U(11, 10).U(2000, 11).U(3, 4).U(5, 3).S("1").U(0, 3).U(7, 3).S("0")
         .U(1, 3).S("1").U(1, 3).S("1").U(1, 3).S("0").U(2, 3).S("1").U(4, 3).S("0")
         .U(0, 4),
     {2000, 1995, 1995, 2002, 2001, 2000, 2001, 1999, 2003, 2003, 2003}},
    {"inter DC: first value 0 has no sign; width 0 repeats", BundleInterDC,
     BitFixture().U(10, 10).U(0, 10).U(0, 4).U(2, 4).U(3, 2).S("1"),
     {0, 0, 0, 0, 0, 0, 0, 0, 0, -3}},
    {"inter DC: negative first value", BundleInterDC, BitFixture().U(1, 10).U(1023, 10).S("1"),
     {-1023}},
  };
  for (const Case& c : cases) {
    PortionBench bench(16);
    std::vector<uint8_t> w = c.bits.Words();
    BitReader r = ReaderOf(w);
    Bundle& b = bench.p.bundle[c.id];
    if (c.id == BundleRuns) ReadRuns(b, r);
    if (c.id == BundlePatterns) ReadPatterns(b, r);
    if (c.id == BundleXOffsets || c.id == BundleYOffsets) ReadMotionOffsets(b, r);
    if (c.id == BundleIntraDC || c.id == BundleInterDC) ReadDcValues(b, r, c.id == BundleInterDC);
    EXPECT_EQ(bench.Values(c.id), c.values) << c.name;
    EXPECT_EQ(BitsConsumed(r), c.bits.count) << c.name;
    EXPECT_FALSE(BitReaderDamaged(r)) << c.name;
  }
}

// The high nibble is coded in the context of the previous value's high nibble, across portions;
// revisions "f" to "h" read the code byte as a sign and magnitude around 128.
TEST(PortionReader, ColoursContextAndOldCoding) {
  for (bool old : {false, true}) {
    PortionBench bench(16, old);
    // Context 0 codes with table 0; context 8 with an explicit order that puts 3 at index 0.
    bench.p.colours.context[8].lookup = CodeTable.lookup[1];
    bench.p.colours.context[8].maxLength = CodeMaxLength[1];
    const uint8_t order8[16] = {3, 0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    memcpy(bench.p.colours.context[8].order, order8, 16);
    Bundle& b = bench.p.bundle[BundleColours];
    BitFixture bits;
    bits.U(2, 10).S("0").U(8, 4).U(5, 4);  // 0x85 in context 0
    bits.S("0").U(0, 4);                   // 0x30: high 3 through context 8 is the 1-bit code
    bits.U(3, 10).S("1").U(0, 4).U(7, 4);  // next portion, context 3: a fill of 0x07
    std::vector<uint8_t> w = bits.Words();
    BitReader r = ReaderOf(w);
    if (old) {
      ReadColoursOld(b, bench.p.colours, r);
    } else {
      ReadColours(b, bench.p.colours, r);
    }
    std::vector<int32_t> first = old ? std::vector<int32_t>{123, 176}
                                     : std::vector<int32_t>{0x85, 0x30};
    EXPECT_EQ(bench.Values(BundleColours), first);
    b.position = b.end;
    if (old) {
      ReadColoursOld(b, bench.p.colours, r);
    } else {
      ReadColours(b, bench.p.colours, r);
    }
    EXPECT_EQ(bench.Values(BundleColours), Repeated(old ? 135 : 7, 3));
    EXPECT_EQ(BitsConsumed(r), bits.count);
    EXPECT_EQ(bench.p.colours.previousHigh, 0u);
  }
}
