// Trimming, quotes, first words and the bounded variants our own code calls.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "include/qelutil.h"
#include "util/text.h"

namespace {

struct TrimCase {
  const char* text;
  const char* trimmed;  // Trim and TrimAscii
  const char* left;     // TrimL
};

const TrimCase kTrimCases[] = {
    {"  a b  ", "a b", "a b  "},
    {"", "", ""},
    {" \t\r\n ", "", ""},
    {"\x80" "a\xFF", "a", "a\xFF"},  // bytes 0x80-0xFF are blanks
    {"\x01x\x20", "x", "x "},
    {"x", "x", "x"},
    {"!x!", "!x!", "!x!"},
};

TEST(Words, Trim) {
  for (const TrimCase& c : kTrimCases) {
    char a[64], b[64], l[64];
    strcpy(a, c.text);
    strcpy(b, c.text);
    strcpy(l, c.text);
    Trim(a);
    TrimAscii(b);
    TrimL(l);
    EXPECT_STREQ(a, c.trimmed) << "'" << c.text << "'";
    EXPECT_STREQ(b, c.trimmed) << "'" << c.text << "'";
    EXPECT_STREQ(l, c.left) << "'" << c.text << "'";
  }
}

TEST(Words, RemoveQuotes) {
  static const char* const kCases[][2] = {
      {"  \"a b\"  ", "a b"}, {"\"\"", ""},   {"\"", "\""},     {"\"a", "\"a"},
      {"a\"", "a\""},         {" x ", "x"},   {"\"\"\"", "\""}, {"\"a\" \"b\"", "a\" \"b"},
  };
  for (auto& c : kCases) {
    char t[64];
    strcpy(t, c[0]);
    RemoveQuotes(t);
    EXPECT_STREQ(t, c[1]) << "'" << c[0] << "'";
  }
}

struct FirstCase {
  const char* text;
  const char* out;
  const char* rest;
};

const FirstCase kFirstCases[] = {
    {"abc , def", "abc ,", "def"},  // the comma after the blanks is taken
    {"  abc def  ", "abc", "def  "},
    {"abc", "abc", ""},
    {"", "", ""},
    {"   ", "", ""},
    {"abc,def ghi", "abc,def", "ghi"},
    {"abc ,def", "abc ,", "def"},
    {"abc  ,  ,x", "abc  ,", ",x"},  // one comma only
    {"abc\x80" "def", "abc", "def"},
    {"\"a b\" c", "\"a", "b\" c"},   // quotes mean nothing here
};

const FirstCase kQuotedCases[] = {
    {"\"a b\" c", "a b", "c"},
    {"  \" a b \"  c  ", "a b", "c"},  // both sides are trimmed at the end
    {"\"a b", "\"a b", ""},            // no closing quote: the rest is the word
    {"\"\" rest", "", "rest"},
    {"\"a b\",c", "a b", ",c"},        // no comma is taken after a quoted word
    {"x \"y\"", "x", "\"y\""},
    {"abc , def", "abc ,", "def"},
};

void RunFirstWordTable(void(QELAPI* routine)(char*, char*), const FirstCase* cases, size_t count) {
  for (size_t i = 0; i < count; i++) {
    const FirstCase& c = cases[i];
    char text[64], out[64];
    strcpy(text, c.text);
    memset(out, 'x', sizeof out);
    routine(out, text);
    EXPECT_STREQ(out, c.out) << "'" << c.text << "'";
    EXPECT_STREQ(text, c.rest) << "'" << c.text << "'";
  }
}

TEST(Words, GetAndRemoveFirst) {
  RunFirstWordTable(GetAndRemoveFirst, kFirstCases, sizeof kFirstCases / sizeof *kFirstCases);
}

TEST(Words, GetAndRemoveFirstQuoted) {
  RunFirstWordTable(GetAndRemoveFirstQuoted, kQuotedCases, sizeof kQuotedCases / sizeof *kQuotedCases);
}

TEST(Words, FindChar) {
  const char t[] = "ab\xE9" "cb";
  EXPECT_EQ(findchar(t, 'b'), t + 1);
  EXPECT_EQ(findchar(t, 0xE9), t + 2);
  EXPECT_EQ(findchar(t, (signed char)0xE9), t + 2);
  EXPECT_EQ(findchar(t, 'z'), nullptr);
  EXPECT_EQ(findchar("", 'a'), nullptr);
}

// The bounded variants take the same text as the exported forms and cut only what they copy.
TEST(Bounded, SwitchStrCutsTheValueToFit) {
  char text[] = "in /Oabcdef out";
  char out[4];
  EXPECT_EQ(GetSwitchStrN(text, 'O', out, sizeof out, "dflt"), 1);
  EXPECT_STREQ(out, "abc");
  EXPECT_STREQ(text, "in  out");  // the whole switch is taken all the same
  char none[3];
  EXPECT_EQ(GetSwitchStrN(text, 'O', none, sizeof none, "default"), 0);
  EXPECT_STREQ(none, "de");
  char one[1] = {'x'};
  char quoted[] = "/O\"a b\"";
  EXPECT_EQ(GetSwitchStrN(quoted, 'O', one, sizeof one, nullptr), 1);
  EXPECT_EQ(one[0], 0);
  EXPECT_STREQ(quoted, "");
  char untouched[2] = {'u', 'v'};
  char again[] = "/Oxyz";
  EXPECT_EQ(GetSwitchStrN(again, 'O', untouched, 0, nullptr), 1);  // no room at all
  EXPECT_EQ(untouched[0], 'u');
  EXPECT_STREQ(again, "");
}

TEST(Bounded, FirstWordCutsTheWordToFit) {
  struct Case {
    bool quoted;
    const char* text;
    size_t size;
    const char* out;
    const char* rest;
  };
  static const Case kCases[] = {
      {false, "abcdef gh", 3, "ab", "gh"},
      {false, "abc , def", 5, "abc", "def"},  // the cut copy is trimmed too
      {false, "abc def", 1, "", "def"},
      {true, "\"a b c\" d", 4, "a b", "d"},
      {true, "\"a b c", 3, "\"a", ""},
      {true, "plain words", 64, "plain", "words"},
  };
  for (const Case& c : kCases) {
    char text[64];
    strcpy(text, c.text);
    char* out = new char[c.size];  // exactly the size given, for the sanitizers
    if (c.quoted) GetAndRemoveFirstQuotedN(out, c.size, text);
    else GetAndRemoveFirstN(out, c.size, text);
    EXPECT_STREQ(out, c.out) << "'" << c.text << "' size " << c.size;
    EXPECT_STREQ(text, c.rest) << "'" << c.text << "'";
    delete[] out;
  }
}

TEST(Bounded, FirstWordWithNoRoomLeavesTheOutputAlone) {
  char text[] = "word rest";
  char out[4] = {'k', 'e', 'e', 'p'};  // not terminated: nothing may read it
  GetAndRemoveFirstN(out, 0, text);
  EXPECT_EQ(memcmp(out, "keep", 4), 0);
  EXPECT_STREQ(text, "rest");
  char quoted[] = "\"a b\" c";
  GetAndRemoveFirstQuotedN(out, 0, quoted);
  EXPECT_EQ(memcmp(out, "keep", 4), 0);
  EXPECT_STREQ(quoted, "c");
}

TEST(Bounded, CopyAndCut) {
  char buf[8];
  CopyBounded(buf, sizeof buf, "0123456789", 10);
  EXPECT_STREQ(buf, "0123456");
  CopyBounded(buf, sizeof buf, "ab", 1);
  EXPECT_STREQ(buf, "a");
  char overlap[] = "xxhello";
  CopyBounded(overlap, sizeof overlap, overlap + 2, 5);
  EXPECT_STREQ(overlap, "hello");
  char text[] = "abcdef";
  CutText(text + 1, 2);
  EXPECT_STREQ(text, "adef");
  CutText(text + 4, 0);
  EXPECT_STREQ(text, "adef");
}

}  // namespace
