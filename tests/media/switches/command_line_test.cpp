// GFileCommandLine: the switch table's defaults and ranges, the flag word, rates, scale values
// and the read order, as tables of command lines and what they give; null pointers leave their
// switches in the text.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "media/switches/gfile_command_line.h"

namespace {

// Runs GFileCommandLine over sample command lines and compares each output, and the text left
// behind, with expected values. The fields of All start with values that are no switch's default
// (0xDEAD, -9), so an output the parser fails to write shows up as a mismatch. Parse passes a
// writable copy of the line, because switches that are read get cut out of the text in place, and
// returns the outputs together with the remaining text. The last two tests call the parser on
// buffers of their own, to pass null pointers or to fill the settings records.
struct All {
  uint32_t flags = 0xDEAD;
  int32_t fn = -9, fd = -9, an = -9, ad = -9, denoise = -9, smoothing = -9, contrast = -9,
          brightness = -9;
  float gamma = -9;
  int32_t black = -9, wreq = -9, hreq = -9, x = -9, y = -9, w = -9, h = -9, s = -9, e = -9,
          u = -9, i = -9, q = -9, rot = -9, sys = -9, ht = -9;
  char pal[300];
  std::string rest;
};

All Parse(const std::string& line) {
  All a;
  // The fill leaves no terminator in the buffer, so the string checks depend on the one the parser
  // writes, and bytes it must not touch stay recognisable.
  memset(a.pal, 'x', sizeof a.pal);
  std::string buf = line;
  GFileCommandLine(&buf[0], &a.flags, &a.fn, &a.fd, &a.an, &a.ad, &a.denoise, &a.smoothing,
                   &a.contrast, &a.brightness, &a.gamma, &a.black, &a.wreq, &a.hreq, &a.x, &a.y,
                   &a.w, &a.h, &a.s, &a.e, &a.u, &a.i, &a.q, &a.rot, &a.sys, &a.ht, a.pal);
  // Going through c_str() stops at the terminator of the shortened text; buf itself keeps its old
  // length, so copying it whole would bring stale characters along.
  a.rest = buf.c_str();
  return a;
}

// Without switches each output is still written. The neutral values that are not zero are
// brightness 100, gamma 1, u 0x10000 and q 256.
TEST(GFileSwitches, Defaults) {
  All a = Parse("in.avi out.ziv");
  EXPECT_EQ(a.flags, 0u);
  EXPECT_EQ(a.fn, 0);
  EXPECT_EQ(a.fd, 0);
  EXPECT_EQ(a.an, 0);
  EXPECT_EQ(a.ad, 0);
  EXPECT_EQ(a.denoise, 0);
  EXPECT_EQ(a.smoothing, 0);
  EXPECT_EQ(a.contrast, 0);
  EXPECT_EQ(a.brightness, 100);
  EXPECT_EQ(a.gamma, 1.0f);
  EXPECT_EQ(a.black, 0);
  EXPECT_EQ(a.wreq, 0);
  EXPECT_EQ(a.hreq, 0);
  EXPECT_EQ(a.x, 0);
  EXPECT_EQ(a.y, 0);
  EXPECT_EQ(a.w, 0);
  EXPECT_EQ(a.h, 0);
  EXPECT_EQ(a.s, 0);
  EXPECT_EQ(a.e, 0);
  EXPECT_EQ(a.u, 0x10000);
  EXPECT_EQ(a.i, 0);
  EXPECT_EQ(a.q, 256);
  EXPECT_EQ(a.rot, 0);
  EXPECT_EQ(a.sys, 0);
  EXPECT_EQ(a.ht, 0);
  EXPECT_STREQ(a.pal, "");
  EXPECT_EQ(a.rest, "in.avi out.ziv");
}

// The decimal digits of /Z are read separately: the thousands give 0x100, a hundreds digit of 1
// gives 0x4000 and of 2 gives 0x8000, and the last digit is kept as it is. For /; the parts 1, 2
// and 8 give 0x800, 0x1000 and 0x2000, so 9 is 0x800 | 0x2000.
TEST(GFileSwitches, FlagsWord) {
  struct {
    const char* line;
    uint32_t flags;
  } cases[] = {
      {"/z1103", 0x100 | 0x4000 | 3},
      {"/z2 /;9", 2 | 0x800 | 0x2000},
      {"/z0", 0},
      {"/z1", 1},
      {"/z100", 0x4000},
      {"/z203", 0x8000 | 3},
      {"/z1202 /;2", 0x100 | 0x8000 | 2 | 0x1000},
      {"/z1000", 0x100},
      {"/;8", 0x2000},
      {"/;10", 0x1000 | 0x2000},
      {"/;3", 0},  // neither even nor odd
      {"/Z3 /;1", 3 | 0x800},
  };
  for (auto& c : cases) EXPECT_EQ(Parse(c.line).flags, c.flags) << c.line;
}

// Rates come back as reduced fractions. A negative value is a frame time: down to -1500 it divides
// 1000 (-40 gives 25/1), below that it divides 100000 (-3337 gives 100000/3337). The limit looks
// at the whole part only, so -1500.5, which is -3001/2, still gives 2000/3001, and -0.5 has whole
// part 0 and stays a plain -1/2.
TEST(GFileSwitches, RatesAndScaleValues) {
  struct {
    const char* line;
    int32_t fn, fd, an, ad;
  } rates[] = {
      {"/f-40", 25, 1, 0, 0},           {"/f-3337", 100000, 3337, 0, 0},
      {"/f29.97", 2997, 100, 0, 0},     {"/f30000;1001", 30000, 1001, 0, 0},
      {"/a-1500", 0, 0, 2, 3},          {"/a-1501", 0, 0, 100000, 1501},
      {"/f25 /a-1", 25, 1, 1000, 1},    {"/f-0.5", -1, 2, 0, 0},
      {"/f-2000.123456", 1562500000, 31251929, 0, 0},  // -31251929/15625 reduced first
      {"/f-1500.000001", 1000000000, 1500000001, 0, 0},  // -1500 by integer division: ms
      {"/f-1500.5", 2000, 3001, 0, 0},
  };
  for (auto& c : rates) {
    All a = Parse(c.line);
    EXPECT_EQ(a.fn, c.fn) << c.line;
    EXPECT_EQ(a.fd, c.fd) << c.line;
    EXPECT_EQ(a.an, c.an) << c.line;
    EXPECT_EQ(a.ad, c.ad) << c.line;
  }
  // Positive sizes lose their fraction. -1 is kept as it is, while other negative values become
  // value * 1000 - 1000, so -1.5 gives -2500; results too low for 32 bits stop at INT32_MIN.
  struct {
    const char* line;
    int32_t w, h;
  } scales[] = {
      {"/(-1", -1, 0},       {"/(-1.5", -2500, 0},  {"/(0.5", 0, 0},
      {"/(-2 /)-1", -3000, -1}, {"/(320 /)240", 320, 240}, {"/)2.5", 0, 2},
      {"/(-0.5", -1500, 0},  {"/(-2147483647", INT32_MIN, 0}, {"/(-99999999.5", INT32_MIN, 0},
  };
  for (auto& c : scales) {
    All a = Parse(c.line);
    EXPECT_EQ(a.wreq, c.w) << c.line;
    EXPECT_EQ(a.hreq, c.h) << c.line;
  }
  EXPECT_FLOAT_EQ(Parse("/]2.2").gamma, 2.2f);
  EXPECT_FLOAT_EQ(Parse("/]1;2").gamma, 0.5f);
}

TEST(GFileSwitches, PaletteRanges) {
  // q outside its range falls back to 256. Without /I the first index centres the colours, (256 -
  // 100) / 2 = 78; a given one is held to 0 through 256 - q, so 200 becomes 156 in either text
  // order. The rotation is held to half of q rounded up: 50 for 100 colours, 3 for 5.
  struct {
    const char* line;
    int32_t q, i, u, rot;
  } cases[] = {
      {"/q100", 100, 78, 0x10000, 0},      {"/q100 /i200", 100, 156, 0x10000, 0},
      {"/i200 /q100", 100, 156, 0x10000, 0}, {"/q0", 256, 0, 0x10000, 0},
      {"/q300", 256, 0, 0x10000, 0},       {"/q-5", 256, 0, 0x10000, 0},
      {"/q10 /i-5", 10, 0, 0x10000, 0},    {"/u0", 256, 0, 0x10000, 0},
      {"/u70000", 256, 0, 0x10000, 0},     {"/u30", 256, 0, 30, 0},
      {"/u65536", 256, 0, 0x10000, 0},     {"/u-5", 256, 0, 0x10000, 0},
      {"/q100 /$20", 100, 78, 0x10000, 20}, {"/q100 /$999", 100, 78, 0x10000, 50},
      {"/q5 /$999", 5, 125, 0x10000, 3},   {"/$-50", 256, 0, 0x10000, 0},
  };
  for (auto& c : cases) {
    All a = Parse(c.line);
    EXPECT_EQ(a.q, c.q) << c.line;
    EXPECT_EQ(a.i, c.i) << c.line;
    EXPECT_EQ(a.u, c.u) << c.line;
    EXPECT_EQ(a.rot, c.rot) << c.line;
  }
}

// Smoothing is held to 0 through 100, contrast to 0 through 127 and black to 0 through 255, while
// brightness 250 and the negative x and y pass unchanged.
TEST(GFileSwitches, FilterRangesAndPlainNumbers) {
  All a = Parse("/:150 /{200 /}300 /[250 /~1 /x-20 /y-30 /w320 /h240 /s5 /e9 /t2 /d1");
  EXPECT_EQ(a.smoothing, 100);
  EXPECT_EQ(a.contrast, 127);
  EXPECT_EQ(a.black, 255);
  EXPECT_EQ(a.brightness, 250);
  EXPECT_EQ(a.denoise, 1);
  EXPECT_EQ(a.x, -20);
  EXPECT_EQ(a.y, -30);
  EXPECT_EQ(a.w, 320);
  EXPECT_EQ(a.h, 240);
  EXPECT_EQ(a.s, 5);
  EXPECT_EQ(a.e, 9);
  EXPECT_EQ(a.ht, 2);
  EXPECT_EQ(a.sys, 1);
  EXPECT_EQ(a.rest.find_first_not_of(' '), std::string::npos);
  a = Parse("/:-5 /{-1 /}-1");
  EXPECT_EQ(a.smoothing, 0);
  EXPECT_EQ(a.contrast, 0);
  EXPECT_EQ(a.black, 0);
}

TEST(GFileSwitches, PaletteFileIsBounded) {
  All a = Parse("in.avi /&\"c:\\my pal.bmp\" out");
  EXPECT_STREQ(a.pal, "c:\\my pal.bmp");
  // The quotes let the name contain a blank and are dropped from it. Both blanks around the switch
  // stay, hence two in a row.
  EXPECT_EQ(a.rest, "in.avi  out");
  std::string longName(400, 'p');
  a = Parse("/&" + longName + " x");
  EXPECT_EQ(strlen(a.pal), 255u);  // held to the buffer: the open refuses a name this long
  // 255 characters and the terminator fill indexes 0 to 255, so this is the first byte beyond
  // them. The text still loses all 400 characters of the name.
  EXPECT_EQ(a.pal[256], 'x');
  EXPECT_EQ(a.rest, " x");
}

TEST(GFileSwitches, ReadOrderTakesTheLeftmostOfEachKey) {
  // /S is read before /E: each takes its leftmost copy, the others stay.
  All a = Parse("/s1 /s2 /e3 /e4");
  EXPECT_EQ(a.s, 1);
  EXPECT_EQ(a.e, 3);
  EXPECT_EQ(a.rest, " /s2  /e4");
}

TEST(GFileSwitches, NullPointersLeaveTheirSwitches) {
  char text[] = "/z1103 /;9 /q100 /i5 /f25 /&pal.bmp /s3";
  int32_t q = 0, s = 0, i = 0, fn = 0;
  // Arguments are matched by position alone, so the nulls must be counted with care when one is
  // added. Only fn, s and i are passed here; q is not.
  GFileCommandLine(text, nullptr, &fn, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, &s, nullptr, nullptr, &i, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(s, 3);
  EXPECT_EQ(i, 0);   // limited as for 256 colours when /Q is not read
  EXPECT_EQ(fn, 0);  // a rate needs both of its pointers
  EXPECT_STREQ(text, "/z1103 /;9 /q100  /f25 /&pal.bmp ");
  (void)q;
}

TEST(GFileSwitches, SettingsRecords) {
  char text[] = "/z2 /:50 /{10 /]2 /q200 /&x.bmp";
  GFileOpenSettings o;
  GFileFilterSettings f;
  GFileReadSwitches(text, &o, &f);
  EXPECT_EQ(o.flags, 2u);
  EXPECT_EQ(o.colourCount, 200);
  // (256 - 200) / 2, the same centring as in PaletteRanges, since the text has no /I.
  EXPECT_EQ(o.firstPaletteIndex, 28);
  EXPECT_STREQ(o.paletteFile, "x.bmp");
  EXPECT_EQ(f.smoothing, 50u);
  EXPECT_EQ(f.contrast, 10);
  EXPECT_EQ(f.gamma, 2.0f);
  EXPECT_EQ(f.brightness, 100);
}

}  // namespace
