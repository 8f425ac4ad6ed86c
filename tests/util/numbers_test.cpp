// Fractions, frame-rate codes and number formatting. The fraction parser is checked against
// python3's fractions module on random decimal texts small enough that no step wraps.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "include/qelutil.h"
#include "tests/platform/test_support.h"
#include "util/text.h"

namespace {

struct FractionCase {
  const char* text;
  int32_t num, den;
  size_t used;  // bytes taken
};

const FractionCase kFractionCases[] = {
    {"29.97", 2997, 100, 5},
    {"30000;1001", 30000, 1001, 10},
    {"2.5", 5, 2, 3},
    {"1.0", 1, 1, 3},
    {"-15", -15, 1, 3},
    {"29.97;2", 2997, 200, 7},
    {"2.5;0.5", 5, 1, 7},
    {".5", 1, 2, 2},
    {"-", 0, 1, 1},
    {"5;", 5, 1, 2},
    {"5;x", 5, 1, 2},
    {"5;.5", 5, 1, 2},         // a divisor must start with a digit
    {"12abc", 12, 1, 2},
    {"abc", 0, 1, 0},
    {"", 0, 1, 0},
    {"29.97;0", 2997, 1, 7},   // d becomes 0, which is returned as 1
    {"0.000", 0, 1000, 5},     // nothing is reduced when n is 0
    {"-6;4", -3, 2, 4},        // the sign goes on last
};

TEST(Fractions, Table) {
  for (const FractionCase& c : kFractionCases) {
    int32_t n = 99, d = 99;
    char* end = atofr(c.text, &n, &d);
    EXPECT_EQ(n, c.num) << c.text;
    EXPECT_EQ(d, c.den) << c.text;
    EXPECT_EQ((size_t)(end - c.text), c.used) << c.text;
  }
}

// A decimal text of up to 4 integer and 3 fraction digits, optionally divided by one of up to 3
// integer and 1 fraction digit: n stays below 10^7 and d below 10^4 before the divisor, and their
// products with it below 2^31, so the parser's unsigned 32-bit steps never wrap.
// Zero values are left out: the parser does not reduce 0/d (see the table). A divisor must start
// with a digit.
std::string RandomDecimal(std::mt19937& rng, int intDigits, int fracDigits, bool leadingDigit) {
  for (;;) {
    std::string s;
    int ni = (int)(rng() % (intDigits + 1)), nf = (int)(rng() % (fracDigits + 1));
    if (ni == 0 && (nf == 0 || leadingDigit)) ni = 1;
    for (int i = 0; i < ni; i++) s += (char)('0' + rng() % 10);
    if (nf > 0 || rng() % 4 == 0) s += '.';
    for (int i = 0; i < nf; i++) s += (char)('0' + rng() % 10);
    if (s.find_first_of("123456789") != std::string::npos) return s;
  }
}

TEST(Fractions, AgreeWithPythonFractions) {
  if (!qeltest::PythonAvailable()) GTEST_SKIP() << "no /usr/bin/python3";
  std::mt19937 rng(20240501);
  std::vector<std::string> texts;
  for (int i = 0; i < 3000; i++) {
    std::string a = RandomDecimal(rng, 4, 3, false);
    if (rng() % 2) a += ";" + RandomDecimal(rng, 3, 1, true);
    texts.push_back(a);
  }
  qeltest::ScratchFolder dir("fractions");
  std::string list;
  for (const std::string& t : texts) list += t + "\n";
  ASSERT_TRUE(qeltest::WriteFileText(dir / "in.txt", list));
  std::string why;
  ASSERT_TRUE(qeltest::RunPython(qeltest::SourceDirUnix() + "/tests/util/fractions_oracle.py",
                                 {qeltest::UnixPath(dir / "in.txt"), qeltest::UnixPath(dir / "out.txt")},
                                 dir / "out.txt", &why))
      << why;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(qeltest::ReadFileBytes(dir / "out.txt", &bytes));
  std::string out(bytes.begin(), bytes.end());
  size_t at = 0;
  for (size_t i = 0; i < texts.size(); i++) {
    long long wn = 0, wd = 0;
    int used = 0;
    ASSERT_EQ(sscanf(out.c_str() + at, "%lld %lld%n", &wn, &wd, &used), 2) << "line " << i;
    at += (size_t)used;
    for (int negative = 0; negative < 2; negative++) {
      std::string t = (negative ? "-" : "") + texts[i];
      int32_t n = 0, d = 0;
      char* end = atofr(t.c_str(), &n, &d);
      EXPECT_EQ(n, negative ? -wn : wn) << t;
      EXPECT_EQ(d, wd) << t;
      EXPECT_EQ((size_t)(end - t.c_str()), t.size()) << t;
    }
  }
}

TEST(Numbers, GCDNumsKeepsSigns) {
  struct Case {
    int32_t n, d, rn, rd;
  };
  static const Case kCases[] = {
      {12, 18, 2, 3},       {-16, 8, -2, 1},       {16, -8, 2, -1},     {-16, -8, -2, -1},
      {0, 5, 0, 5},         {5, 0, 5, 0},          {7, 7, 1, 1},        {2997, 100, 2997, 100},
      {INT32_MIN, 2, -1073741824, 1},              {INT32_MIN, INT32_MIN, -1, -1},
  };
  for (const Case& c : kCases) {
    int32_t n = c.n, d = c.d;
    GCDNums(&n, &d);
    EXPECT_EQ(n, c.rn) << c.n << "/" << c.d;
    EXPECT_EQ(d, c.rd) << c.n << "/" << c.d;
  }
}

TEST(Numbers, MakeFrameRate) {
  struct Case {
    int32_t code, result;
  };
  static const Case kCases[] = {
      {0, 0},       {30, 3333},    {1, 100000},  {25, 4000},    {100000, 5},   {20001, 5},
      {19999, 5},   {-1, 100},     {-40, 4000},  {-1500, 150000}, {-1501, 1501}, {-3337, 3337},
      {-100000, 100000},
  };
  for (const Case& c : kCases) EXPECT_EQ(MakeFrameRate(c.code), c.result) << c.code;
}

// The formatters write into heap buffers of exactly their documented minimum size, so that the
// sanitizers see any byte written past it.
std::unique_ptr<char[]> Exact(size_t n) {
  std::unique_ptr<char[]> b(new char[n]);
  memset(b.get(), 'x', n);
  return b;
}

TEST(Numbers, U32toaAndAtoU32) {
  struct Case {
    uint32_t value;
    const char* text;
  };
  static const Case kCases[] = {{0, "0"},
                                {7, "7"},
                                {2147483647u, "2147483647"},
                                {2147483648u, "-2147483648"},
                                {0xFFFFFFFFu, "-1"}};
  for (const Case& c : kCases) {
    auto b = Exact(kU32toaSize);
    char* end = U32toa(b.get(), c.value);
    EXPECT_STREQ(b.get(), c.text);
    EXPECT_EQ(end, b.get() + strlen(c.text));
  }
  struct Parse {
    const char* text;
    int32_t value;
  };
  static const Parse kParses[] = {{"  42x", 42},  {"-7", -7},   {"+7", 7},           {"", 0},
                                  {"x1", 0},      {"\x80 5", 5}, {"4294967295", -1}, {"- 5", 0},
                                  {"\t-12 3", -12}};
  for (const Parse& p : kParses) EXPECT_EQ(atoU32(p.text), p.value) << p.text;
}

TEST(Numbers, CommaNum) {
  struct Case {
    uint32_t low, high;
    const char* text;
  };
  static const Case kCases[] = {
      {0, 0, "0"},
      {999, 0, "999"},
      {1000, 0, "1,000"},
      {100000, 0, "100,000"},
      {1234567, 0, "1,234,567"},
      {0, 1, "4,294,967,296"},
      {0xFFFFFFFFu, 0xFFFFFFFFu, "18,446,744,073,709,551,615"},
  };
  for (const Case& c : kCases) {
    auto b = Exact(kCommaNumSize);
    EXPECT_EQ(CommaNum(b.get(), c.low, c.high), b.get());
    EXPECT_STREQ(b.get(), c.text);
  }
}

TEST(Numbers, ElapsedTimeBoundaries) {
  struct Case {
    uint32_t ms;
    const char* text;
  };
  static const Case kCases[] = {
      {0, "0 milliseconds"},
      {1, "1 millisecond"},
      {2, "2 milliseconds"},
      {999, "999 milliseconds"},
      {1000, "1 second"},
      {1999, "1 second"},
      {2000, "2 seconds"},
      {59999, "59 seconds"},
      {60000, "1 minute 0 seconds"},
      {61000, "1 minute 1 second"},
      {120000, "2 minutes 0 seconds"},
      {3599999, "59 minutes 59 seconds"},
      {3600000, "1 hour 0 minutes"},
      {3660000, "1 hour 1 minute"},
      {3720000, "1 hour 2 minutes"},
      {7200000, "2 hours 0 minutes"},
      {0xFFFFFFFFu, "1193 hours 2 minutes"},
  };
  for (const Case& c : kCases) {
    auto b = Exact(kElapsedTimeSize);
    EXPECT_EQ(GetElapsedTime(b.get(), c.ms), b.get());
    EXPECT_STREQ(b.get(), c.text) << c.ms;
  }
}

}  // namespace
