// Lists and numbered sequences over raw frame files whose pixels are their frame numbers.
#include <gtest/gtest.h>

#include "tests/media/graphics/gfile_fixture.h"
#include "tests/platform/test_support.h"

using namespace gfiletest;

namespace {

class GFileList : public ::testing::Test {
 protected:
  qeltest::ScratchFolder dir{"gfile-list"};
  std::string Raw(const std::string& name, uint32_t w, uint32_t h, uint32_t frames, uint32_t first) {
    std::string path = dir / name;
    EXPECT_TRUE(qeltest::WriteFileBytes(path, NumberedRawFile(w, h, frames, first)));
    return path;
  }
  std::string List(const std::string& name, const std::string& text) {
    std::string path = dir / name;
    EXPECT_TRUE(qeltest::WriteFileText(path, text));
    return path;
  }
  static std::vector<int> All(GFileRecord* r) {
    std::vector<int> shown;
    for (uint32_t i = 0; i < r->outputFrames; i++) {
      EXPECT_TRUE(Get(r));
      shown.push_back(r->outputBuffer[0]);
    }
    return shown;
  }
};

TEST_F(GFileList, EntriesOneAfterTheOther) {
  std::string a = Raw("a.raw", 4, 2, 3, 10), b = Raw("b.raw", 6, 3, 2, 20), c = Raw("c.raw", 4, 2, 5, 30);
  std::string list = List("clips.LST", "# three clips\n" + a + "\n\n" + b + "\n" + c + " /s2 /e4\n");
  g_reports.texts.clear();
  GFileRecord* r = OpenDefault(list, 0, 0, 0, 0, 0, Record);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, (uint32_t)GFILE_KIND_LIST);
  EXPECT_STREQ(r->kindName, "List");
  EXPECT_EQ(std::string(r->name), list);
  EXPECT_EQ(r->sourceWidth, 6);  // the largest entry
  EXPECT_EQ(r->sourceHeight, 3);
  EXPECT_EQ(r->outputFrames, 8u);
  ASSERT_GE(g_reports.texts.size(), 3u);
  EXPECT_EQ(g_reports.texts[0].second, "Opening " + a + "...");
  std::vector<int> want = {10, 11, 12, 20, 21, 31, 32, 33};
  EXPECT_EQ(All(r), want);
  // A 4 x 2 entry leaves the list's last two columns as they were: black after a rewind.
  GFileReset(r);
  ASSERT_TRUE(Get(r));
  EXPECT_EQ(r->outputBuffer[4 * 3], 10);
  EXPECT_EQ(r->outputBuffer[4 * 5], 0);
  GFileReset(r);
  EXPECT_EQ(All(r), want);
  GFileClose(r);
  // From the list's frame 5 on: the first entry is passed over, the second entered at its 2nd.
  r = GFileOpen(list.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 256, 0, 0, 0, nullptr,
                nullptr, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(All(r), (std::vector<int>{21, 31, 32, 33}));
  GFileClose(r);
}

TEST_F(GFileList, NumberedSequence) {
  for (int k = 3; k <= 6; k++) Raw("shot0" + std::to_string(k) + ".raw", 4, 2, 1, 40 + k);
  GFileRecord* r = OpenDefault(dir / "shot??.raw*3-5");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, (uint32_t)GFILE_KIND_LIST);
  EXPECT_EQ(All(r), (std::vector<int>{43, 44, 45}));
  GFileClose(r);
}

TEST_F(GFileList, Refusals) {
  struct Case {
    std::string text;
    std::string report;
  } cases[] = {
      {"# nothing here\n\n", "No files in the list file."},
      {dir / "missing.raw\n" + dir / "missing2.raw\n", "Error opening: " + dir / "missing.raw"},
  };
  for (const Case& c : cases) {
    g_reports.texts.clear();
    EXPECT_EQ(OpenDefault(List("bad.lst", c.text), 0, 0, 0, 0, 0, Record), nullptr);
    ASSERT_FALSE(g_reports.texts.empty());
    EXPECT_EQ(g_reports.texts.back(), std::make_pair(2, c.report)) << c.text;
  }
  // A list naming itself ends at the nesting limit with an error, not in a stack overflow.
  std::string self = dir / "self.lst";
  List("self.lst", self + "\n");
  g_reports.texts.clear();
  EXPECT_EQ(OpenDefault(self, 0, 0, 0, 0, 0, Record), nullptr);
  EXPECT_FALSE(g_reports.texts.empty());
}

}  // namespace
