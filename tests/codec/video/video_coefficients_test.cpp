// The coefficient and residue codes on hand-built streams, and the inverse DCT's exact cases.
#include <gtest/gtest.h>

#include <string.h>

#include "codec/video/coefficients.h"
#include "codec/video/idct.h"
#include "codec/video/tables.h"
#include "tests/codec/video/bit_fixture.h"

namespace {

BitReader ReaderOf(const std::vector<uint8_t>& bytes) {
  BitReader r;
  BitReaderInit(&r, bytes.data(), bytes.data() + bytes.size());
  return r;
}

}  // namespace

TEST(Coefficients, HandCodes) {
  struct Case {
    const char* name;
    BitFixture bits;
    std::vector<std::pair<int, int>> values;  // block entry, value
  };
  const Case cases[] = {
    {"no bit planes: 4 bits, no AC", BitFixture().U(0, 4), {}},
    // One pass at plane 0: pair groups 4, 24, 44 and singles 1, 2, 3 each get a bit; a
    // significant value reads only its sign.
    // Code position 2 is block entry 8.
    {"one plane: values are +1 or -1",
     BitFixture().U(1, 4).S("000").S("1").S("1").S("1").S("0").S("0"), {{1, -1}, {8, 1}}},
    // A pair group's quad reads its four position bits (all 1: later) before its sixteen's bit;
    // the sixteen becomes quad 8 (bit 1): position 8 is significant, 9 to 11 wait. Then the
    // other entries and the appended quads 12, 16, 20 get their bits.
    {"a pair group with an empty quad",
     BitFixture().U(1, 4).S("1").S("1111").S("1").S("1").S("0").S("0").S("111").S("00").S("000")
         .S("000"),
     {{CoefficientOrder[8], 1}}},
    // Value 5 at code position 1: significant at plane 2 with the 2 lower magnitude bits 01.
    {"magnitude bits below the top bit",
     BitFixture().U(3, 4).S("000").S("1").U(1, 2).S("0").S("00").S("000").S("00").S("000").S("00"),
     {{1, 5}}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> w = BitFixture(c.bits).S("10110111").Words();
    BitReader r = ReaderOf(w);
    int16_t block[64];
    for (auto& v : block) v = 99;
    ReadCoefficients(r, block);
    EXPECT_EQ(block[0], 99) << c.name;  // the DC entry is left alone
    int16_t expected[64] = {};
    expected[0] = 99;
    for (auto& v : c.values) expected[v.first] = (int16_t)v.second;
    EXPECT_EQ(0, memcmp(block, expected, sizeof block)) << c.name;
    EXPECT_EQ(BitsConsumed(r), c.bits.count) << c.name;
  }
}

TEST(Coefficients, HandResidues) {
  struct Case {
    const char* name;
    uint32_t limit;
    BitFixture bits;
    std::vector<std::pair<int, int>> values;
  };
  const Case cases[] = {
    // c = 0, limit 0: the first event ends the residue.
    {"one event", 0, BitFixture().U(0, 3).S("000").S("1").S("0").S("1"), {{0, -1}}},
    // c = 7: -128 is complete without refinement; the residue ends in the middle of its quad.
    {"-128 needs no refinement", 0, BitFixture().U(7, 3).S("000").S("1").S("0").S("1"),
     {{0, -128}}},
    // c = 1: +2 at plane 1 (positions 1 to 3 wait), then the refinement at plane 0 makes it 3
    // and is the second and last event.
    {"a refinement event", 1, BitFixture().U(1, 3).S("000").S("1").S("0").S("0").S("111").S("1"),
     {{0, 3}}},
    // The code ends with its planes when the limit is never reached.
    // Pair group 4: its quad waits, its sixteen becomes quad 8 whose positions 8 and 9 are
    // significant (+1, -1); then pair groups 24 and 44, quad 0 and the appended quads.
    {"planes run out first", 127,
     BitFixture().U(0, 3).S("1").S("1111").S("1").S("1").S("00").S("01").S("11").S("00").S("0")
         .S("000"),
     {{CoefficientOrder[8], 1}, {CoefficientOrder[9], -1}}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> w = BitFixture(c.bits).S("11111111").Words();
    BitReader r = ReaderOf(w);
    int8_t residue[64];
    memset(residue, 55, sizeof residue);
    ReadResidue(r, residue, c.limit);
    int8_t expected[64] = {};
    for (auto& v : c.values) expected[v.first] = (int8_t)v.second;
    EXPECT_EQ(0, memcmp(residue, expected, sizeof residue)) << c.name;
    EXPECT_EQ(BitsConsumed(r), c.bits.count) << c.name;
  }
}

// Whatever the bits, the readers stay in their blocks and their lists (the sanitizers watch).
TEST(Coefficients, RandomBitsStayInside) {
  uint64_t s = 99;
  for (int i = 0; i < 2000; i++) {
    std::vector<uint8_t> bytes(64);
    for (auto& b : bytes) {
      s ^= s << 13;
      s ^= s >> 7;
      s ^= s << 17;
      b = (uint8_t)s;
    }
    BitReader r = ReaderOf(bytes);
    int16_t block[64] = {};
    ReadCoefficients(r, block);
    int8_t residue[64];
    ReadResidue(r, residue, (uint32_t)(s % 128));
    EXPECT_LE(BitReaderNextWord(r), bytes.data() + bytes.size());
  }
}

TEST(Idct, ExactCases) {
  int16_t block[64] = {};
  uint8_t out[64];
  // DC only: flat, with the rounding term 127.
  struct Flat {
    int16_t dc;
    uint8_t pixel;
  };
  const Flat flats[] = {{800, 100}, {8, 1},  {4, 0},  {2080, 4},
                        {-24, 253}, {0, 0}, {-1, 0}, {-5, 255}};
  for (const Flat& f : flats) {
    block[0] = f.dc;
    InverseDctPixels(block, IntraDequant.d[0], out);
    for (int i = 0; i < 64; i++) ASSERT_EQ(out[i], f.pixel) << f.dc;
  }
  // Add wraps modulo 256 as well.
  uint8_t prediction[64], dst[64];
  memset(prediction, 250, sizeof prediction);
  block[0] = 80;  // +10 at quantiser 0
  InverseDctAdd(block, 0, dst, 8, prediction, 8);
  for (int i = 0; i < 64; i++) ASSERT_EQ(dst[i], 4);
  // The doubled variant writes result pixel (i, j) to the 2x2 square at (2i, 2j).
  block[0] = 500;
  block[1] = -200;
  block[9] = 77;
  block[63] = 31;
  InverseDctPixels(block, IntraDequant.d[6], out);
  uint8_t big[16 * 20];
  memset(big, 0xCC, sizeof big);
  InverseDctDoubled(block, 6, big, 20);
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 20; x++)
      EXPECT_EQ(big[y * 20 + x], x < 16 ? out[8 * (y / 2) + x / 2] : 0xCC) << x << "," << y;
  uint8_t written[8 * 12];
  memset(written, 0xCC, sizeof written);
  InverseDctWrite(block, 6, written, 12);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 12; x++) EXPECT_EQ(written[y * 12 + x], x < 8 ? out[8 * y + x] : 0xCC);
}

// Coefficients far beyond what 8-bit pixels produce overflow 32 bits; the transform wraps
// instead of being undefined (the sanitizer's overflow check watches).
TEST(Idct, ExtremeCoefficientsWrap) {
  int16_t block[64];
  for (int i = 0; i < 64; i++) block[i] = (int16_t)(i % 2 ? 32767 : -32768);
  uint8_t out[64];
  for (uint32_t q = 0; q < 16; q++) {
    InverseDctPixels(block, IntraDequant.d[q], out);
    InverseDctPixels(block, InterDequant.d[q], out);
  }
}
