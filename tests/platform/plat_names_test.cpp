// Erase and rename by name keep Windows semantics in both builds: the same table runs against
// the POSIX stand-in natively and against the system under Wine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/plat.h"
#include "tests/platform/test_support.h"

namespace {

using qeltest::ScratchFolder;

class PlatNames : public ::testing::Test {
 protected:
  PlatNames() : dir_("platnames") {}
  void SetUp() override {
    ASSERT_TRUE(qeltest::WriteFileText(dir_ / "a.txt", "alpha"));
    ASSERT_TRUE(qeltest::WriteFileText(dir_ / "b.txt", "beta"));
    ASSERT_TRUE(qeltest::MakeFolder(dir_ / "sub"));
  }
  std::string Text(const std::string& name) {
    std::vector<uint8_t> bytes;
    if (!qeltest::ReadFileBytes(dir_ / name, &bytes)) return "(missing)";
    return std::string(bytes.begin(), bytes.end());
  }
  ScratchFolder dir_;
};

TEST_F(PlatNames, RenameNeverReplacesAnExistingFile) {
  EXPECT_EQ(PlatFileRename((dir_ / "b.txt").c_str(), (dir_ / "a.txt").c_str()), 2);
  EXPECT_EQ(Text("a.txt"), "alpha");
  EXPECT_EQ(Text("b.txt"), "beta");
  EXPECT_EQ(PlatFileRename((dir_ / "sub").c_str(), (dir_ / "a.txt").c_str()), 2);
  EXPECT_EQ(Text("a.txt"), "alpha");
}

TEST_F(PlatNames, RenameResults) {
  struct Case {
    const char* newName;
    const char* oldName;
    int result;
  };
  static const Case kCases[] = {
      {"c.txt", "missing.txt", 1},         // only a missing file in an existing folder is 1
      {"c.txt", "nofolder\\x.txt", 2},     // a missing folder is another failure
      {"c.txt", "a.txt\\x.txt", 2},        // a file used as a folder
      {"nofolder\\c.txt", "a.txt", 2},     // the new name's folder is missing
      {"a.txt", "a.txt", 0},               // onto itself: nothing to do
      {"sub\\moved.txt", "a.txt", 0},
      {"sub2", "sub", 0},                  // folders move too
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(PlatFileRename((dir_ / c.newName).c_str(), (dir_ / c.oldName).c_str()), c.result)
        << c.oldName << " -> " << c.newName;
  }
  EXPECT_EQ(Text("sub2\\moved.txt"), "alpha");
  EXPECT_EQ(Text("a.txt"), "(missing)");
}

TEST_F(PlatNames, EraseResults) {
  struct Case {
    const char* name;
    int result;
  };
  static const Case kCases[] = {
      {"a.txt", 0},
      {"a.txt", 1},               // now gone
      {"nofolder\\x.txt", 2},     // a missing folder is not "file not found"
      {"b.txt\\x.txt", 2},
      {"sub", 2},                 // a folder is not erased as a file
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(PlatFileErase((dir_ / c.name).c_str()), c.result) << c.name;
  }
  EXPECT_EQ(Text("b.txt"), "beta");
  EXPECT_TRUE(qeltest::FileExists(dir_ / "sub"));
}

}  // namespace
