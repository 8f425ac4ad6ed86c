// The writing halves against the decoder's readers: bit streams, code tables, portions and the
// coefficient and residue codes, on random and on edge-case input.
#include <gtest/gtest.h>

#include <string.h>

#include "codec/video/bundles.h"
#include "codec/video/code_tables.h"
#include "codec/video/coefficients.h"
#include "codec/video/tables.h"
#include "encoder/video/bitwriter.h"
#include "encoder/video/code_table_writer.h"
#include "encoder/video/coefficient_writer.h"
#include "encoder/video/portion_writer.h"
#include "tests/encoder/video/video_fixture.h"

namespace {

struct Stream {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(1 << 16);
  BitWriter w;
  Stream() { BitWriterInit(&w, bytes.data(), bytes.size()); }
  BitReader Reader() {
    BitWriterFinish(w);
    BitReader r;
    BitReaderInit(&r, bytes.data(), bytes.data() + w.stored);
    return r;
  }
};

}  // namespace

TEST(BitWriter, OrderPaddingAndRoom) {
  Stream s;
  PutBits(s.w, 0x5, 3);
  PutBits(s.w, 0xFFFFFFFF, 32);
  PutBits(s.w, 0x12345, 17);
  EXPECT_EQ(BitWriterBits(s.w), 52u);
  BitReader r = s.Reader();
  EXPECT_EQ(s.w.stored, 8u);  // padded to whole words
  EXPECT_EQ(BitRead(r, 3), 0x5u);
  EXPECT_EQ(BitRead(r, 32), 0xFFFFFFFFu);
  EXPECT_EQ(BitRead(r, 17), 0x12345u & 0x1FFFF);
  EXPECT_EQ(BitRead(r, 12), 0u);

  // Copying keeps the order; a copy may start anywhere in a word.
  Stream t;
  BitReader from = s.Reader();
  BitRead(from, 3);
  CopyBits(t.w, from, 49);
  BitReader back = t.Reader();
  EXPECT_EQ(BitRead(back, 32), 0xFFFFFFFFu);
  EXPECT_EQ(BitRead(back, 17), 0x12345u & 0x1FFFF);

  // A buffer that is too small keeps its bytes and reports the overflow.
  uint8_t small[12];
  memset(small, 0xCC, sizeof small);
  BitWriter w;
  BitWriterInit(&w, small, 8);
  for (int i = 0; i < 5; i++) PutBits(w, 0, 32);
  EXPECT_TRUE(w.overflow);
  EXPECT_EQ(small[8], 0xCC);
  EXPECT_EQ(BitWriterFinish(w), 20u);
}

// The chosen table and order read back as the same symbol-to-code mapping, for histograms of
// every shape; the choice is the cheapest of the format's ways.
TEST(CodeTableWriter, ChoicesReadBack) {
  FixtureRng rng{3};
  for (int i = 0; i < 3000; i++) {
    uint32_t histogram[16] = {};
    uint32_t shape = rng.Below(4);
    for (uint32_t s = 0; s < 16; s++) {
      if (shape == 0) histogram[s] = rng.Below(1000);
      if (shape == 1) histogram[s] = rng.Below(3) == 0 ? rng.Below(100000) : 0;
      if (shape == 2) histogram[s] = 1u << rng.Below(20);
      if (shape == 3 && s == rng.Below(16)) histogram[s] = 500;
    }
    Stream st;
    SymbolCodeWrite codes;
    WriteCodeTable(st.w, histogram, &codes);
    uint64_t tableBits = BitWriterBits(st.w);
    for (uint32_t s = 0; s < 16; s++) PutSymbol(st.w, codes, s);
    BitReader r = st.Reader();
    SymbolCode read;
    ReadCodeTable(r, &read);
    ASSERT_EQ(BitsConsumed(r), tableBits);
    ASSERT_FALSE(r.damaged);
    for (uint32_t s = 0; s < 16; s++) ASSERT_EQ(ReadSymbol(r, read), s);

    // Never worse than table 0 with its 4 bits a symbol, but for the order's flag bit.
    uint64_t total = 0, cost = 0;
    for (uint32_t s = 0; s < 16; s++) {
      total += histogram[s];
      cost += (uint64_t)histogram[s] * codes.length[s];
    }
    EXPECT_LE(cost + tableBits, 4 * total + 5);
  }
}

TEST(CodeTableWriter, ChoiceRules) {
  uint32_t empty[16] = {};
  EXPECT_EQ(ChooseCodeTable(empty).table, 0u);  // nothing to code: the bare 4-bit table
  uint32_t flat[16];
  for (auto& v : flat) v = 10;
  EXPECT_EQ(ChooseCodeTable(flat).table, 0u);
  // One dominant symbol: a 1-bit code for it.
  uint32_t peak[16] = {};
  peak[13] = 1000;
  peak[2] = 3;
  CodeTableChoice c = ChooseCodeTable(peak);
  EXPECT_EQ(CodeLengths[c.table][0], 1u);
  EXPECT_EQ(c.order[0], 13);
  // Symbols ranked in their own order: an explicit list of one symbol gives the identity order
  // for 7 bits, cheaper than the merge coding's 10.
  uint32_t falling[16];
  for (uint32_t s = 0; s < 16; s++) falling[s] = 1000u >> s;
  c = ChooseCodeTable(falling);
  EXPECT_TRUE(c.explicitList);
  EXPECT_EQ(c.listed, 1u);
  for (uint32_t i = 0; i < 16; i++) EXPECT_EQ(c.order[i], i);
  // Ranked with each pair swapped: the pair bits of the merge coding do it for less.
  uint32_t paired[16];
  for (uint32_t s = 0; s < 16; s++) paired[s] = 2000u >> (s ^ 1);
  c = ChooseCodeTable(paired);
  EXPECT_FALSE(c.explicitList);
  EXPECT_EQ(c.order[0], 1);
  EXPECT_EQ(c.order[1], 0);
}

// The choice that skips tables by their floors against the one that prices every table: small
// counts (many tables at the same price, where the smaller table must win), one or two symbols,
// flat and falling counts, and counts near 2^32.
TEST(CodeTableWriter, ChoiceByFloorsIsTheChoiceOfEveryTable) {
  for (uint32_t t = 0; t < kCodeTableCount; t++)
    for (uint32_t i = 1; i < 16; i++) ASSERT_LE(CodeLengths[t][i - 1], CodeLengths[t][i]);
  FixtureRng rng{12};
  for (int trial = 0; trial < 20000; trial++) {
    uint32_t histogram[16] = {};
    uint32_t shape = (uint32_t)trial % 6, one = rng.Below(16), scale = 1 + rng.Below(100);
    for (uint32_t s = 0; s < 16; s++) {
      switch (shape) {
        case 0: histogram[s] = rng.Below(4); break;
        case 1: histogram[s] = s == one ? 1 + rng.Below(50) : rng.Below(8) == 0; break;
        case 2: histogram[s] = rng.Below(3) == 0 ? rng.Below(100000) : 0; break;
        case 3: histogram[s] = scale * (1 + rng.Below(2)); break;
        case 4: histogram[s] = (scale << 10) >> ((s + one) % 16); break;
        default: histogram[s] = rng.Below(2) ? 0xFFFFFFFFu - rng.Below(1000) : rng.Next(); break;
      }
    }
    CodeTableChoice want = ChooseCodeTableByEveryTable(histogram), got = ChooseCodeTable(histogram);
    ASSERT_EQ(got.table, want.table) << trial;
    ASSERT_EQ(got.explicitList, want.explicitList) << trial;
    ASSERT_EQ(got.listed, want.listed) << trial;
    ASSERT_EQ(got.depth, want.depth) << trial;
    ASSERT_EQ(got.pairBits, want.pairBits) << trial;
    ASSERT_EQ(got.mergeBits, want.mergeBits) << trial;
    ASSERT_EQ(got.mergeBitCount, want.mergeBitCount) << trial;
    ASSERT_EQ(0, memcmp(got.order, want.order, 16)) << trial;
  }
}

// The cut residue code against the whole code written, read back with the limit and copied as
// far as read: the same bits and the same residue seen, for noise, sparse blocks, the extremes
// -128 and 127, blocks of zeros (whose zero bits the reader takes anyway) and every limit.
TEST(CoefficientWriter, CutResidueIsTheWholeCodeReadBackAndCopied) {
  FixtureRng rng{13};
  for (int trial = 0; trial < 3000; trial++) {
    int8_t residue[64] = {};
    uint32_t top = rng.Below(8), density = trial % 7 == 0 ? 0 : 1 + rng.Below(8);
    for (auto& v : residue)
      v = rng.Below(8) < density ? (int8_t)rng.Range(-(1 << top), (1 << top) - 1) : 0;
    if (trial % 5 == 1) residue[rng.Below(64)] = rng.Below(2) ? -128 : 127;
    uint32_t limit = trial % 3 == 0 ? rng.Below(128) : rng.Below(12);
    // The long way: the whole code, read back, then as many bits copied as were read.
    Stream whole;
    PutBits(whole.w, limit, 7);
    WriteResidue(residue, whole.w);
    BitReader back = whole.Reader();
    BitRead(back, 7);
    int8_t want[64];
    uint64_t used = 7 + ReadBackResidue(limit, back, want);
    Stream copied;
    back = whole.Reader();
    CopyBits(copied.w, back, used);
    Stream cut;
    PutBits(cut.w, limit, 7);
    int8_t got[64];
    memset(got, 0x55, sizeof got);
    WriteCutResidue(residue, limit, cut.w, got);
    ASSERT_EQ(BitWriterBits(cut.w), used) << trial;
    ASSERT_EQ(0, memcmp(got, want, 64)) << trial;
    size_t bytes = BitWriterFinish(copied.w);
    ASSERT_EQ(BitWriterFinish(cut.w), bytes) << trial;
    ASSERT_EQ(0, memcmp(cut.bytes.data(), copied.bytes.data(), bytes)) << trial;
  }
}

// The residue events from the writers' own walk against the shared entry list's walk, at every
// limit: blocks whose quads have tops of their own (so that pairs, sixteens and quads open at the
// same plane and at different ones, or never), noise, the extremes -128 and 127, single values
// and blocks of zeros.
TEST(CoefficientWriter, ResidueEventsAreTheSharedWalks) {
  FixtureRng rng{14};
  for (int trial = 0; trial < 6000; trial++) {
    int8_t residue[64] = {};
    uint32_t shape = (uint32_t)trial % 5;
    for (uint32_t q = 0; q < 16; q++) {
      int32_t top = (int32_t)rng.Below(9) - 1, density = 1 + (int32_t)rng.Below(4);
      for (uint32_t j = 0; j < 4; j++) {
        uint32_t pixel = CoefficientOrder[4 * q + j];
        if (shape == 0) residue[pixel] = (int8_t)rng.Next();
        if (shape == 1 && top >= 0 && (int32_t)rng.Below(4) < density)
          residue[pixel] = (int8_t)rng.Range(-(1 << top), (1 << top) - 1);
        if (shape == 2 && rng.Below(3) == 0) residue[pixel] = (int8_t)(rng.Below(2) ? -128 : 127);
      }
    }
    if (shape == 3) residue[rng.Below(64)] = (int8_t)rng.Range(-128, 127);
    uint32_t limit = trial % 3 == 0 ? 128 : rng.Below(129);
    ResidueEvents want, got;
    memset(&got, 0x55, sizeof got);
    uint32_t n = PlainResidueCodeEvents(residue, limit, &want);
    ASSERT_EQ(ResidueCodeEvents(residue, limit, &got), n) << trial;
    ASSERT_EQ(got.count, n) << trial;
    for (uint32_t i = 0; i < n; i++) {
      ASSERT_EQ(got.bits[i], want.bits[i]) << trial << " event " << i;
      ASSERT_EQ(got.entry[i], want.entry[i]) << trial << " event " << i;
      ASSERT_EQ(got.plane[i], want.plane[i]) << trial << " event " << i;
    }
  }
}

TEST(PortionWriter, RoundTripsEveryKind) {
  FixtureRng rng{11};
  for (int i = 0; i < 400; i++) {
    uint32_t id = rng.Below(kBundleCount);
    uint32_t width = 8 * (1 + rng.Below(80));
    uint32_t perRow = BundleValuesPerRow(id, width);
    uint32_t n = 1 + rng.Below(perRow + 511);
    std::vector<int16_t> values(n);
    int32_t low = 0, high = 255;
    if (id == BundleBlockTypes || id == BundleSubBlockTypes) high = 11;
    if (id == BundleRuns) high = 15;
    if (id == BundleXOffsets || id == BundleYOffsets) low = -15, high = 15;
    if (id == BundleIntraDC) high = 2047;
    if (id == BundleInterDC) low = -1023, high = 1023;
    bool same = rng.Below(4) == 0;
    int32_t v = rng.Range(low, high);
    for (auto& x : values) {
      if (!same) v = rng.Below(3) ? rng.Range(low, high) : v;
      x = (int16_t)v;
    }
    if (rng.Below(5) == 0 && id != BundleIntraDC)
      for (auto& x : values) x = 0;

    uint32_t histograms[kPortionTables][16] = {};
    uint32_t previous = 0;
    CountPortion(id, values.data(), n, histograms, &previous);
    SymbolCodeWrite codes[kPortionTables];
    Stream st;
    for (uint32_t t = 0; t < kPortionTables; t++) WriteCodeTable(st.w, histograms[t], &codes[t]);
    uint32_t countBits = BundleCountBits(perRow);
    previous = 0;
    ASSERT_TRUE(WritePortion(st.w, id, values.data(), n, countBits, codes, &previous));
    uint64_t written = BitWriterBits(st.w);

    std::vector<uint8_t> storage[kBundleCount];
    BundleBuffers buffers;
    SetBundleSizes(width, buffers.bytes);
    for (uint32_t k = 0; k < kBundleCount; k++) {
      storage[k].assign(buffers.bytes[k], 0);
      buffers.buffer[k] = storage[k].data();
    }
    PlaneBundles p;
    SetUpBundles(&p, width, buffers, false);
    BitReader r = st.Reader();
    SymbolCode tables[kPortionTables];
    for (uint32_t t = 0; t < kPortionTables; t++) ReadCodeTable(r, &tables[t]);
    for (uint32_t t = 0; t < 16; t++) p.colours.context[t] = tables[t];
    Bundle& b = p.bundle[id];
    b.code = id == BundleColours ? tables[kColourLowTable] : tables[0];
    if (id == BundleBlockTypes || id == BundleSubBlockTypes) ReadBlockTypes(b, r);
    if (id == BundleColours) ReadColours(b, p.colours, r);
    if (id == BundlePatterns) ReadPatterns(b, r);
    if (id == BundleXOffsets || id == BundleYOffsets) ReadMotionOffsets(b, r);
    if (id == BundleIntraDC || id == BundleInterDC) ReadDcValues(b, r, id == BundleInterDC);
    if (id == BundleRuns) ReadRuns(b, r);
    ASSERT_EQ(BitsConsumed(r), written) << "bundle " << id;
    ASSERT_FALSE(BitReaderDamaged(r));
    ASSERT_EQ(b.end, n);
    for (uint32_t k = 0; k < n; k++) {
      int32_t got = id == BundleIntraDC || id == BundleInterDC
                        ? ((const int16_t*)(const void*)b.buffer)[k]
                        : id == BundleXOffsets || id == BundleYOffsets ? (int8_t)b.buffer[k]
                                                                       : b.buffer[k];
      ASSERT_EQ(got, values[k]) << "bundle " << id << " value " << k;
    }
  }
}

// The folding of block-type runs into repeat codes, as the format's writer rules give it.
TEST(PortionWriter, BlockTypeRepeatCodes) {
  struct Case {
    std::vector<int16_t> values;
    std::vector<uint32_t> symbols;  // what is coded after the fill bit 0
  };
  std::vector<int16_t> fives(40, 5), mixed = {0, 0, 0, 0, 0, 7, 7};
  const Case cases[] = {
    {fives, {5, 15, 12, 5, 5, 5}},
    {mixed, {12, 0, 7, 7}},
    // The rules take the first repeat that fits, longest first: 12 copies become 8 + 4 plain
    // ones, 32 become 12 + 12 + 4 + 4 plain ones.
    {std::vector<int16_t>(13, 2), {2, 13, 2, 2, 2, 2}},
    {std::vector<int16_t>(33, 3), {3, 14, 14, 12, 3, 3, 3, 3}},
    {std::vector<int16_t>(34, 3), {3, 15, 3}},
  };
  for (const Case& c : cases) {
    uint32_t histograms[kPortionTables][16] = {};
    uint32_t previous = 0;
    CountPortion(BundleBlockTypes, c.values.data(), (uint32_t)c.values.size(), histograms,
                 &previous);
    uint32_t want[16] = {};
    for (uint32_t s : c.symbols) want[s]++;
    EXPECT_EQ(0, memcmp(histograms[0], want, sizeof want));
  }
  // A portion of zeros is a fill: no symbols.
  uint32_t histograms[kPortionTables][16] = {};
  std::vector<int16_t> zeros(40, 0);
  uint32_t previous = 0;
  CountPortion(BundleBlockTypes, zeros.data(), 40, histograms, &previous);
  uint32_t none[16] = {};
  EXPECT_EQ(0, memcmp(histograms[0], none, sizeof none));
}

TEST(PortionWriter, ValuesOutsideTheirCode) {
  Stream st, scratch;
  SymbolCodeWrite codes[kPortionTables];
  uint32_t zero[16] = {};
  for (auto& c : codes) WriteCodeTable(scratch.w, zero, &c);
  uint32_t previous = 0;
  const int16_t types[1] = {12}, offset[1] = {16}, inter[1] = {-1024}, intra[1] = {2048};
  const int16_t step[2] = {-16384, 16384};
  EXPECT_FALSE(WritePortion(st.w, BundleBlockTypes, types, 1, 10, codes, &previous));
  EXPECT_FALSE(WritePortion(st.w, BundleXOffsets, offset, 1, 10, codes, &previous));
  EXPECT_FALSE(WritePortion(st.w, BundleInterDC, inter, 1, 10, codes, &previous));
  EXPECT_FALSE(WritePortion(st.w, BundleIntraDC, intra, 1, 10, codes, &previous));
  EXPECT_FALSE(WritePortion(st.w, BundleInterDC, step, 2, 10, codes, &previous));
  EXPECT_FALSE(WritePortion(st.w, BundleRuns, types, 1024, 10, codes, &previous));
}

TEST(CoefficientWriter, CoefficientsRoundTrip) {
  FixtureRng rng{5};
  for (int i = 0; i < 5000; i++) {
    int16_t block[64] = {};
    uint32_t count = rng.Below(64), top = rng.Below(16);
    for (uint32_t k = 0; k < count; k++) {
      int32_t m = top == 0 ? 0 : rng.Range(0, (1 << top) - 1);
      block[1 + rng.Below(63)] = (int16_t)(rng.Below(2) ? -m : m);
    }
    if (i % 50 == 0)
      for (int k = 1; k < 64; k++) block[k] = (int16_t)(k % 2 ? 32767 : -32767);
    block[0] = (int16_t)rng.Next();
    Stream st;
    ASSERT_TRUE(WriteCoefficients(block, st.w));
    uint64_t bits = BitWriterBits(st.w);
    EXPECT_EQ(CoefficientBits(block), bits);
    PutBits(st.w, 0xABCD, 16);
    BitReader r = st.Reader();
    int16_t read[64];
    read[0] = block[0];
    ReadCoefficients(r, read);
    ASSERT_EQ(0, memcmp(read, block, sizeof block)) << i;
    ASSERT_EQ(BitsConsumed(r), bits);
    EXPECT_EQ(BitRead(r, 16), 0xABCDu);
  }
  int16_t flat[64] = {};
  EXPECT_EQ(CoefficientBits(flat), 4u);
  int16_t plus[64] = {}, minus[64] = {};
  plus[17] = 1;
  minus[17] = -1;
  EXPECT_EQ(CoefficientBits(plus), CoefficientBits(minus));
  int16_t huge[64] = {};
  huge[5] = -32768;
  Stream st;
  EXPECT_FALSE(WriteCoefficients(huge, st.w));
}

// A residue cut after any number of events reads back, at that limit, as the first events of
// the whole code; the bits taken are a prefix of what was written.
TEST(CoefficientWriter, ResidueCutsReadBack) {
  FixtureRng rng{8};
  for (int i = 0; i < 400; i++) {
    int8_t residue[64] = {};
    uint32_t top = rng.Below(8), density = 1 + rng.Below(8);
    for (auto& v : residue)
      v = rng.Below(8) < density ? (int8_t)rng.Range(-(1 << top), (1 << top) - 1) : 0;
    if (i % 40 == 0) residue[rng.Below(64)] = -128;
    // Events of the whole code: one per value that becomes significant, one per refinement 1.
    uint32_t events = 0;
    for (int8_t v : residue) {
      uint32_t m = (uint32_t)(v < 0 ? -v : v);
      for (uint32_t b = 0; m >> b; b++) events += (m >> b) & 1;
    }
    Stream st;
    int any = WriteResidue(residue, st.w);
    bool allZero = true;
    for (int8_t v : residue) allZero = allZero && v == 0;
    ASSERT_EQ(any == 0, allZero);
    if (allZero) {
      EXPECT_EQ(BitWriterBits(st.w), 0u);
      continue;
    }
    uint64_t whole = BitWriterBits(st.w);
    uint64_t previousBits = 0;
    for (uint32_t limit = 0; limit < 128; limit++) {
      BitReader r = st.Reader();
      int8_t got[64];
      uint64_t used = ReadBackResidue(limit, r, got);
      EXPECT_LE(used, whole);
      EXPECT_GE(used, previousBits);  // more events take more bits
      previousBits = used;
      if (used == whole) {
        ASSERT_EQ(0, memcmp(got, residue, 64)) << i << " limit " << limit;
        break;
      }
    }
    // The limit can keep at most 128 events.
    if (events <= 128) {
      EXPECT_EQ(previousBits, whole) << "the whole code within the limit";
    }
  }
  int8_t one[64] = {};
  one[30] = -1;
  Stream st;
  WriteResidue(one, st.w);
  BitReader r = st.Reader();
  EXPECT_EQ(BitRead(r, 3), 0u);  // largest magnitude 1: a single plane
}
