// Numbered sequences over a fake file set.
#include <gtest/gtest.h>

#include <set>

#include "frontend/sequence.h"

namespace {

struct Files {
  std::set<std::string> names;
  std::vector<std::string> tried;
  FileExists exists() {
    return [this](const std::string& n) {
      tried.push_back(n);
      return names.count(n) > 0;
    };
  }
};

Files Series(const char* format, int first, int last) {
  Files f;
  char name[64];
  for (int i = first; i <= last; i++) {
    snprintf(name, sizeof name, format, i);
    f.names.insert(name);
  }
  return f;
}

TEST(Sequence, DetectTable) {
  struct Case {
    Files files;
    const char* name;
    const char* pattern;   // null: no sequence
  } cases[] = {
      {Series("img%04d.bmp", 1, 240), "img0005.bmp", "img0???.bmp*1-240"},
      {Series("clip2_%03d.tga", 5, 12), "clip2_007.tga", "clip2_0??.tga*5-12"},
      {Series("img%04d.bmp", 1, 240), "nodigits.bmp", nullptr},
      {Series("solo%d.bmp", 7, 7), "solo7.bmp", nullptr},
      {Series("f%02d.png", 0, 99), "f50.png", "f??.png*0-99"},        // the whole 2-digit range
      {Series("f%d.png", 1, 12), "f5.png", "f?.png*1-9"},             // unpadded: one digit
      {Series("s%02d.png", 10, 12), "s11.png", "s1?.png*0-2"},
      {Series("C:\\d%dx\\a.bmp", 3, 4), "C:\\d3x\\a.bmp", "C:\\d?x\\a.bmp*3-4"},
  };
  for (Case& c : cases) {
    SequenceFound found;
    bool is = DetectSequence(c.name, c.files.exists(), &found);
    EXPECT_EQ(is, c.pattern != nullptr) << c.name;
    if (is && c.pattern) {
      EXPECT_EQ(found.pattern, c.pattern) << c.name;
    }
  }
}

TEST(Sequence, NarrowedNumbersAndLimits) {
  Files f = Series("clip2_%03d.tga", 5, 12);
  SequenceFound found;
  ASSERT_TRUE(DetectSequence("clip2_007.tga", f.exists(), &found));
  EXPECT_EQ(found.first, 5);
  EXPECT_EQ(found.last, 12);
  // Neighbours are tried with all four digits first (clip2 is part of the number): 2006, 2008.
  EXPECT_EQ(f.tried.front(), "clip2_006.tga");

  // Twenty digits: a timestamp and a counter; worked as digit strings, no overflow.
  Files big;
  big.names = {"t20260101120000000001.bmp", "t20260101120000000002.bmp",
               "t20260101120000000003.bmp"};
  ASSERT_TRUE(DetectSequence("t20260101120000000002.bmp", big.exists(), &found));
  EXPECT_EQ(found.pattern, "t2026010112000000000?.bmp*1-3");
  // A series whose narrowed numbers need more than 32 bits is not offered.
  Files wide;
  wide.names = {"w09999999999.bmp", "w10000000000.bmp"};
  EXPECT_FALSE(DetectSequence("w10000000000.bmp", wide.exists(), &found));
  // Bottom of the range: 0 is tried, nothing below it.
  Files low = Series("z%d.bmp", 0, 1);
  ASSERT_TRUE(DetectSequence("z1.bmp", low.exists(), &found));
  EXPECT_EQ(found.pattern, "z?.bmp*0-1");
}

TEST(Sequence, QuestionText) {
  SequenceFound found;
  found.first = 1;
  found.last = 240;
  EXPECT_EQ(SequenceQuestion("img0005.bmp", found),
            "File, \"img0005.bmp\", appears to be part of a sequence of files (1 to 240).\n"
            "Do you want to treat the sequence as a single animation?");
}

TEST(ListSequence, Table) {
  SequenceFound found;
  std::vector<size_t> members;
  Files padded = Series("img%03d.bmp", 1, 30);
  ASSERT_TRUE(DetectListSequence("img005.bmp", padded.exists(), {}, &found, &members));
  EXPECT_EQ(found.pattern, "img???.bmp*1-30");
  // Unpadded: img1 .. img12 stop at img9; the pattern makes exactly one digit.
  Files unpadded = Series("img%d.bmp", 1, 12);
  ASSERT_TRUE(DetectListSequence("img3.bmp", unpadded.exists(), {}, &found, &members));
  EXPECT_EQ(found.pattern, "img?.bmp*1-9");
  // The first run of digits only.
  Files two = Series("a1_%d.bmp", 1, 1);
  two.names.insert("a2_1.bmp");
  ASSERT_TRUE(DetectListSequence("a1_1.bmp", two.exists(), {}, &found, &members));
  EXPECT_EQ(found.pattern, "a?_1.bmp*1-2");
  EXPECT_FALSE(DetectListSequence("plain.bmp", two.exists(), {}, &found, &members));
  Files lone = Series("x%d.bmp", 4, 4);
  EXPECT_FALSE(DetectListSequence("x4.bmp", lone.exists(), {}, &found, &members));
}

TEST(ListSequence, MembersAreWholeExistingNames) {
  // a3.bmp does not exist; "xa3.bmp" and "A2.BMP" are other names of the selection.
  Files f = Series("a%d.bmp", 1, 2);
  f.names.insert("xa3.bmp");
  SequenceFound found;
  std::vector<size_t> members;
  std::vector<std::string> others = {"A2.BMP", "xa3.bmp", "a3.bmp"};
  ASSERT_TRUE(DetectListSequence("a1.bmp", f.exists(), others, &found, &members));
  EXPECT_EQ(found.pattern, "a?.bmp*1-2");
  EXPECT_EQ(members, std::vector<size_t>{0});   // only A2.BMP: a3 was tried but is missing
}

}  // namespace
