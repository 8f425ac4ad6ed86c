// The list reader over small list files written here and over bare sequences: the edge cases of
// the format as tables of what each call delivers, for the graphics and the sound rules.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "media/lists/list_reader.h"

namespace {

struct Got {
  std::string name;
  int member;
  int32_t first, last;
  bool operator==(const Got& o) const {
    return name == o.name && member == o.member && first == o.first && last == o.last;
  }
};
std::ostream& operator<<(std::ostream& os, const Got& g) {
  return os << "{\"" << g.name << "\", " << g.member << ", " << g.first << ", " << g.last << "}";
}

std::string WriteList(const std::string& name, const std::string& text) {
  FILE* f = fopen(name.c_str(), "wb");
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
  return name;
}

// n calls of the reader over a list file (text) or, with text empty and pattern given, a bare name.
std::vector<Got> Read(ListRules rules, const std::string& text, const std::string& ownName, int n,
                     ListReader* out = nullptr, uint32_t size = 256) {
  QelFileHandle* f = nullptr;
  if (!text.empty()) f = QelFileOpen(4096, WriteList("list_test.lst", text).c_str(), QELFILE_READ);
  ListReader r;
  ListReaderStart(&r, f);
  std::vector<Got> got;
  std::vector<char> name(size + 1, 'x');
  for (int i = 0; i < n; i++) {
    int32_t first = -7, last = -7;
    int m = ListNextName(&r, rules, ownName.c_str(), name.data(), size, &first, &last);
    EXPECT_EQ(name[size], 'x') << "wrote past the name buffer";
    got.push_back({name.data(), m, first, last});
  }
  if (out) *out = r;
  if (f) QelFileClose(f);
  return got;
}

std::vector<Got> Members(const char* fmt, int from, int to) {
  std::vector<Got> v;
  for (int i = from; i <= to; i++) {
    char b[64];
    snprintf(b, sizeof b, fmt, i);
    v.push_back({b, 1, 0, 0});
  }
  return v;
}

std::vector<Got> Cat(std::vector<Got> a, const std::vector<Got>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Got kEnd = {"", 0, 0, 0};

TEST(ListSequence, BarePatternRunsThenEndsThenStartsAgain) {
  auto got = Read(kListGraphics, "", "shot??.tga*5-20", 18);
  EXPECT_EQ(got, Cat(Cat(Members("shot%02d.tga", 5, 20), {kEnd}), Members("shot%02d.tga", 5, 5)));
}

TEST(ListSequence, SwitchesCountMembersFromTheFirstNumber) {
  auto got = Read(kListGraphics, "shot??.tga*5-20 /s3 /e6\n", "x.lst", 6);
  EXPECT_EQ(got, Cat(Cat(Members("shot%02d.tga", 7, 10), {kEnd}), Members("shot%02d.tga", 7, 7)));
}

TEST(ListSequence, HigherDigitsAreDropped) {
  auto got = Read(kListGraphics, "", "a??.x*123-124", 3);
  EXPECT_EQ(got, (std::vector<Got>{{"a23.x", 1, 0, 0}, {"a24.x", 1, 0, 0}, kEnd}));
}

TEST(ListSequence, WithoutALastMemberStopsWhereTheDigitsRunOut) {
  // Not a thousand million members that come round again as shot00, shot01, ...
  auto got = Read(kListGraphics, "", "shot??.tga", 101);
  EXPECT_EQ(got, Cat(Cat(Members("shot%02d.tga", 1, 99), {kEnd}), Members("shot%02d.tga", 1, 1)));
  got = Read(kListGraphics, "", "s?.t*4", 8);
  EXPECT_EQ(got, Cat(Cat(Members("s%d.t", 4, 9), {kEnd}), Members("s%d.t", 4, 4)));
  // An explicit last member keeps the writing of the low digits only.
  got = Read(kListGraphics, "", "s?.t /e12", 13);
  EXPECT_EQ(got[11], (Got{"s2.t", 1, 0, 0}));  // member 12
  EXPECT_EQ(got[12], kEnd);
}

TEST(ListSequence, RepeatedSequenceLineRunsAgain) {
  auto got = Read(kListGraphics, "f?.png*1-3 /l2\nend.avi\n", "x.lst", 8);
  EXPECT_EQ(got, Cat(Cat(Members("f%d.png", 1, 3), Members("f%d.png", 1, 3)),
                     {{"end.avi", 0, 0, 0}, kEnd}));
}

TEST(ListFile, PlainLinesRepeatsAndRanges) {
  struct Case {
    const char* text;
    std::vector<Got> want;
  } cases[] = {
      {"movie.ziv /s10 /e20 /l3\n",
       {{"movie.ziv", 0, 10, 20}, {"movie.ziv", 1, 10, 20}, {"movie.ziv", 1, 10, 20}, kEnd}},
      {"movie.ziv /s1\n", {{"movie.ziv", 0, 0, 0}, kEnd}},
      {"movie.ziv\n", {{"movie.ziv", 0, 0, 0}, kEnd}},
      {"movie.ziv /e5\n", {{"movie.ziv", 0, 1, 5}, kEnd}},
      {"  name with blanks.avi  /S2 /E3\n", {{"name with blanks.avi", 0, 2, 3}, kEnd}},
      {"a.avi\n# a comment /l5\n\n   \nb.avi\n# last line a comment\n",
       {{"a.avi", 0, 0, 0}, {"b.avi", 0, 0, 0}, kEnd, {"a.avi", 0, 0, 0}}},
      {"# only\n\n  # comments\n\n", {kEnd, kEnd}},
      {"a.avi\r\nb.avi\r\n", {{"a.avi", 0, 0, 0}, {"b.avi", 0, 0, 0}, kEnd}},
      {"a.avi\nb.avi", {{"a.avi", 0, 0, 0}, {"b.avi", 0, 0, 0}, kEnd, {"a.avi", 0, 0, 0}}},
      {"/s4 /e9\nc.avi\n", {{"c.avi", 0, 0, 0}, kEnd}},  // a line of switches alone is blank
      // Sequences inside a list, then plain entries; the list loops after its end.
      {"first.ziv\ns?.tga*2-3\nlast.ziv /l2\n",
       {{"first.ziv", 0, 0, 0}, {"s2.tga", 1, 0, 0}, {"s3.tga", 1, 0, 0}, {"last.ziv", 0, 0, 0},
        {"last.ziv", 1, 0, 0}, kEnd, {"first.ziv", 0, 0, 0}}},
      // A list naming itself is an entry like any other: the reader does not open it.
      {"list_test.lst\n", {{"list_test.lst", 0, 0, 0}, kEnd}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Read(kListGraphics, c.text, "x.lst", (int)c.want.size()), c.want);
  }
}

TEST(ListFile, SoundRules) {
  struct Case {
    const char* text;
    std::vector<Got> want;
  } cases[] = {
      {"a.wav /s100 /e900\n", {{"a.wav", 0, 100, 900}, kEnd}},
      {"a.wav /s1\n", {{"a.wav", 0, 1, 0}, kEnd}},
      {"a.wav\n", {{"a.wav", 0, 0, 0}, kEnd}},
      {"t?.wav*3\n", {{"t3.wav", 1, 0, 0}, kEnd}},
      {"t?.wav*3-5\n", {{"t3.wav", 1, 0, 0}, {"t4.wav", 1, 0, 0}, {"t5.wav", 1, 0, 0}, kEnd}},
      {"t?.wav /s2 /e4\n", {{"t2.wav", 1, 0, 0}, {"t3.wav", 1, 0, 0}, {"t4.wav", 1, 0, 0}, kEnd}},
      {"t?.wav /s2\n", {{"t2.wav", 1, 0, 0}, kEnd}},
      {"t?.wav*3-5 /s1 /e1\n", {{"t3.wav", 1, 0, 0}, {"t4.wav", 1, 0, 0}, {"t5.wav", 1, 0, 0}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Read(kListSound, c.text, "x.lst", (int)c.want.size()), c.want);
  }
}

TEST(ListFile, LongLinesAreReadWholeOrRefused) {
  std::string name200(200, 'n');
  auto got = Read(kListGraphics, name200 + " /s2 /e3\nb.avi\n", "x.lst", 2);
  EXPECT_EQ(got[0], (Got{name200, 0, 2, 3}));
  EXPECT_EQ(got[1], (Got{"b.avi", 0, 0, 0}));

  // Longer than a line may be: refused, never delivered as two entries.
  ListReader r;
  std::string name1100(1100, 'm');
  got = Read(kListGraphics, "a.avi\n" + name1100 + " /e2\nb.avi\n", "x.lst", 4, &r);
  EXPECT_EQ(got, (std::vector<Got>{{"a.avi", 0, 0, 0}, kEnd, kEnd, kEnd}));
  EXPECT_EQ(r.failed, 1);
  EXPECT_EQ(std::string(r.failedLine), std::string(127, 'm'));

  // A name that does not fit the caller's buffer, or a template past its 128 bytes: refused.
  got = Read(kListGraphics, "abcdefghij.avi\n", "x.lst", 1, &r, 8);
  EXPECT_EQ(got[0], kEnd);
  EXPECT_EQ(r.failed, 1);
  got = Read(kListGraphics, std::string(130, 's') + "??.tga*1-3\n", "x.lst", 1, &r);
  EXPECT_EQ(got[0], kEnd);
  EXPECT_EQ(r.failed, 1);
  got = Read(kListGraphics, "", std::string(126, 's') + "?", 2, &r);  // 127 bytes: fits
  EXPECT_EQ(got[0].name, std::string(126, 's') + "1");
  EXPECT_EQ(r.failed, 0);
  got = Read(kListGraphics, "", std::string(200, 's') + ".avi", 1, &r);  // a plain own name
  EXPECT_EQ(got[0].name, std::string(200, 's') + ".avi");
}

TEST(ListFile, NegativeAndHugeNumbersStayInRange) {
  auto got = Read(kListGraphics, "", "a??.x /s-5 /e-1", 3);
  for (auto& g : got) EXPECT_LE(g.name.size(), 5u);
  got = Read(kListGraphics, "", "a??.x*4294967295-4294967295", 3);
  for (auto& g : got) EXPECT_LE(g.name.size(), 5u);
}

TEST(ListFile, OnlyDotLstIsAList) {
  struct {
    const char* name;
    bool list;
  } cases[] = {{"a.lst", true},  {"A.LST", true},     {"x\\y.Lst", true}, {".lst", true},
               {"a.lstx", false}, {"a.lst.bak", false}, {"a.ls", false},  {"lst", false},
               {"", false},       {"alst", false}};
  for (auto& c : cases) EXPECT_EQ(IsListFileName(c.name), c.list) << c.name;
  EXPECT_FALSE(IsListFileName(nullptr));
}

}  // namespace
