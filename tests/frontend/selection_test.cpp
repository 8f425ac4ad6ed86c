// The selection's text form and the name routines, as tables of exact byte strings.
#include <gtest/gtest.h>

#include "frontend/output_name.h"
#include "frontend/selection.h"

namespace {

// Bytes such as 0x01, 0x80 and 0xFF count as blanks only between names; inside quotes they belong
// to the name, as the row with 0xE9 and a leading 0xFF shows. That row splits its literal after
// \xff because the b that follows would otherwise be read as another hex digit.
TEST(Selection, WalkTable) {
  struct Case {
    const char* text;
    std::vector<std::string> names;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"a b.ziv", {"a b.ziv"}},                                  // unquoted: the whole text
      {"\"a.ziv\" \"b c.ksx\" ", {"a.ziv", "b c.ksx"}},
      {"\"a.ziv\"\"b.ziv\"", {"a.ziv", "b.ziv"}},
      {"\"open", {"open"}},                                      // no closing quote: to the end
      {"\"a.ziv\" tail name", {"a.ziv", "tail name"}},
      {"\x01\x20\x80\xff\"x.ziv\"", {"x.ziv"}},                  // every byte of a blank skipped
      {"\"caf\xe9.avi\" \"\xff" "b.bmp\"", {"caf\xe9.avi", "\xff" "b.bmp"}},
      {"\"\" \"b\"", {"b"}},                                     // an empty quoted name
  };
  for (const Case& c : cases) EXPECT_EQ(SelectionNames(c.text), c.names) << c.text;
}

TEST(Selection, NextNameReturnsFollowingPosition) {
  std::string name;
  const char* text = "  \"a\"   \"b\"  ";
  // The returned pointer has already passed the blanks behind the name, so it stands on the next
  // opening quote.
  const char* next = NextSelectionName(text, &name);
  EXPECT_EQ(name, "a");
  ASSERT_NE(next, nullptr);
  EXPECT_STREQ(next, "\"b\"  ");
  // Null means that nothing follows, not that no name was found: this call still yields "b". A
  // caller therefore has to use the name before it tests the pointer.
  EXPECT_EQ(NextSelectionName(next, &name), nullptr);
  EXPECT_EQ(name, "b");
  // With only blanks left the name is emptied, so the "b" of the call before does not linger.
  EXPECT_EQ(NextSelectionName("  ", &name), nullptr);
  EXPECT_EQ(name, "");
}

TEST(Selection, QuotedSelectionAndJoin) {
  EXPECT_EQ(QuotedSelection("a b.ziv"), "\"a b.ziv\"");
  // Text that already holds quotes is not quoted again; it only gets a space in front.
  EXPECT_EQ(QuotedSelection("\"a\" \"b\""), " \"a\" \"b\"");
  EXPECT_EQ(JoinQuotedNames({"a", "b c"}), "\"a\" \"b c\" ");
  // folder, zero, names each closed by a zero, final zero
  const char chosen[] = "C:\\media\0a.ziv\0b c.bmp\0";
  size_t n = sizeof chosen;   // the literal's own terminator is the final zero
  // The folder matches the third argument without regard to case, so the names stay bare; with
  // another folder, as in the next check, each name gets the full path.
  EXPECT_EQ(JoinChosenNames(chosen, n, "c:\\MEDIA"), "\"a.ziv\" \"b c.bmp\" ");
  EXPECT_EQ(JoinChosenNames(chosen, n, "C:\\other"),
            "\"C:\\media\\a.ziv\" \"C:\\media\\b c.bmp\" ");
  // A root already ends in a backslash and gets no second one. A bare "D:" below gets none either,
  // since "D:\x.ziv" would name a file in the root rather than in the drive's current folder.
  const char root[] = "C:\\\0x.ziv\0";
  EXPECT_EQ(JoinChosenNames(root, sizeof root, ""), "\"C:\\x.ziv\" ");
  const char drive[] = "D:\0x.ziv\0";
  EXPECT_EQ(JoinChosenNames(drive, sizeof drive, ""), "\"D:x.ziv\" ");
  // A result cut short (no final zero) ends where the bytes end.
  EXPECT_EQ(JoinChosenNames("C:\\m\0a", 6, ""), "\"C:\\m\\a\" ");
}

TEST(Selection, ExtensionsTable) {
  struct Case {
    const char* name;
    // Index of the last dot behind the final backslash or colon, or the length of the name when
    // there is none: "C:\x.y\a" gives 8, its length, as the dot at 4 belongs to the folder.
    size_t dot;
  } finds[] = {
      {"a.ziv", 1}, {"a", 1}, {"C:\\x.y\\a", 8}, {"C:\\x.y\\a.b.c", 10}, {"c:.x", 2},
      {"x:y", 3},   {"", 0},  {".lst", 0},
  };
  for (const Case& c : finds) EXPECT_EQ(FindExtension(c.name), c.dot) << c.name;
  EXPECT_EQ(SelectionExtension("\"C:\\a.LIST\""), ".LIST");
  EXPECT_EQ(SelectionExtension("\"a.lst\" \"b.qlst\""), ".qlst");
  EXPECT_EQ(SelectionExtension("C:\\dir.x\\name"), "");

  struct Replace {
    const char* in;
    const char* ext;
    const char* out;
  } replaces[] = {
      {"a.avi", "ziv", "a.ziv"}, {"a", "ziv", "a.ziv"}, {"d.x\\a", "ziv", "d.x\\a.ziv"},
      {"a.avi", "", "a."},       {"a.b.c", "z", "a.b.z"},
  };
  for (const Replace& r : replaces) {
    std::string s = r.in;
    ReplaceExtension(s, r.ext);
    EXPECT_EQ(s, r.out) << r.in;
  }
}

TEST(Selection, FolderQuoteAndMarkTable) {
  EXPECT_EQ(StripBaseFolder("C:\\Media\\a.ziv", "c:\\media"), "a.ziv");
  EXPECT_EQ(StripBaseFolder("C:\\Media\\a.ziv", "C:\\Media\\"), "a.ziv");
  // Only a file directly in the folder loses its path; one in a subfolder keeps all of it.
  EXPECT_EQ(StripBaseFolder("C:\\Media\\sub\\a.ziv", "C:\\Media"), "C:\\Media\\sub\\a.ziv");
  EXPECT_EQ(StripBaseFolder("D:a.ziv", "D:"), "a.ziv");
  EXPECT_EQ(StripBaseFolder("a.ziv", "C:\\"), "a.ziv");

  // Each mark goes together with the digits behind it, and the one before "c" goes although no
  // digits follow.
  EXPECT_EQ(StripMarkedNumber("a:12b:c:7", ':'), "abc");
  EXPECT_EQ(StripMarkedNumber(":65536 /f30", ':'), " /f30");

  struct Quote {
    const char* in;
    const char* quoted;
    const char* command;
  } quotes[] = {
      {"a.ziv", "a.ziv", "a.ziv"},
      {"a b.ziv", "\"a b.ziv\"", "\"a b.ziv\""},
      {"a\tb", "\"a\tb\"", "\"a\tb\""},
      {"caf\xe9.avi", "\"caf\xe9.avi\"", "\"caf\xe9.avi\""},   // 0x80-0xFF are blanks too
      {"D:/o/x.ziv", "D:/o/x.ziv", "D:\\o\\x.ziv"},           // a slash would read as a switch
      {"", "", ""},
  };
  for (const Quote& q : quotes) {
    EXPECT_EQ(QuoteIfBlank(q.in), q.quoted) << q.in;
    EXPECT_EQ(CommandName(q.in), q.command) << q.in;
  }
}

TEST(OutputName, DefaultsTable) {
  struct Case {
    const char* in;
    int kind;
    const char* out;
  } cases[] = {
      {"a.ziv", 0, "New_a.ziv"},
      {"A.ZIV", 0, "New_A.ZIV"},
      {"C:\\in\\a.avi", 0, "C:\\in\\a.ziv"},
      {"C:\\in\\a.ziv", 0, "C:\\in\\New_a.ziv"},
      {"img????.bmp*1-30", 3, "img.avi"},
      {"img????.avi*1-30", 3, "img.avi"},
      {"D:clip", 1, "D:clip.ksx"},
      {"a.tiff", 10, "a.tif"},
      {"x.exe", 13, "New_x.exe"},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    EXPECT_TRUE(DefaultOutputName(s, c.kind)) << c.in;
    EXPECT_EQ(s, c.out) << c.in;
  }
  // At the 255-character limit and past it: refused, name kept whole.
  std::string fits = std::string(251, 'a') + ".avi", over = std::string(248, 'a') + ".ziv";
  // 251 characters and ".avi" make 255, and the swap to ".ziv" keeps that length, so the name just
  // fits.
  std::string s = fits;
  EXPECT_TRUE(DefaultOutputName(s, 0));
  EXPECT_EQ(s.size(), 255u);
  s = over;   // becomes New_ + 252 = 256 characters
  EXPECT_FALSE(DefaultOutputName(s, 0));
  EXPECT_EQ(s, over);

  std::string c = "a.ziv";
  EXPECT_TRUE(SaveChooserName(c, 0));
  EXPECT_EQ(c, "New_a.ziv");
  // Unlike DefaultOutputName, which gives "img.avi" here, the question marks stay and only the
  // "*1-30" range is dropped.
  c = "img????.bmp*1-30";
  EXPECT_TRUE(SaveChooserName(c, 3));
  EXPECT_EQ(c, "img????.avi");
  // The explicit count of 54 takes in the embedded zeros and both closing ones; without it the
  // string would end at the first zero.
  EXPECT_EQ(SaveFilter(10), std::string("TIFF files (*.tif*)\0*.tif;*.tiff\0All files (*.*)\0*.*\0\0", 54));
}

}  // namespace
