// Path helpers: the pure ones by table, and the folder-aware ones on a prepared folder tree,
// including where the process's current drive and folder are afterwards.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "include/qelutil.h"
#include "platform/plat.h"
#include "tests/platform/test_support.h"
#include "util/paths.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

TEST(PathText, AddBackslash) {
  static const char* const kCases[][2] = {
      {"", ""},           {"   ", ""},         {"C:", "C:"},      {"C:\\dir\\", "C:\\dir\\"},
      {"C:\\dir", "C:\\dir\\"}, {"  C:\\dir  ", "C:\\dir\\"}, {"a/b", "a/b\\"},  // '/' is no separator
      {"name", "name\\"},
  };
  for (auto& c : kCases) {
    char p[kPathSize];
    strcpy(p, c[0]);
    AddBackslash(p);
    EXPECT_STREQ(p, c[1]) << "'" << c[0] << "'";
  }
  // 254 characters take the '\'; 255 fill the buffer already.
  char p[kPathSize];
  std::string s(254, 'a');
  strcpy(p, s.c_str());
  AddBackslash(p);
  EXPECT_EQ(std::string(p), s + "\\");
  s.assign(255, 'a');
  strcpy(p, s.c_str());
  AddBackslash(p);
  EXPECT_EQ(std::string(p), s);
}

TEST(PathText, HasExtension) {
  struct Case {
    const char* path;
    int at;  // -1: none
  };
  static const Case kCases[] = {
      {"C:\\a.b\\name", -1}, {"name.tar.gz", 8}, {"C:name.x", 6}, {"C:.x", 2},  {"a:b", -1},
      {"", -1},              {"noext", -1},      {"dir\\.hidden", 4}, {"a.b/c", 1}, {"name.", 4},
  };
  for (const Case& c : kCases) {
    char p[64];
    strcpy(p, c.path);
    char* e = HasExtension(p);
    if (c.at < 0) EXPECT_EQ(e, nullptr) << c.path;
    else EXPECT_EQ(e, p + c.at) << c.path;
  }
}

TEST(PathText, GetTempName) {
  struct Case {
    const char* folder;
    const char* prefix;
    uint32_t number;
    const char* name;
  };
  static const Case kCases[] = {
      {"", "TMP", 0x4321, "TMPEAAAA.AAA"},
      {"", "", 0x12345678, "IHGFEDCB.AAA"},
      {"", "", 0, "AAAAAAAA.AAA"},
      {"", "", 0xFFFFFFFFu, "PPPPPPPP.AAA"},
      {"", "ABCDEFGH", 0xFFFFFFFFu, "ABCDEFGH.AAA"},
      {"", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 1, "ABCDEFGH.AAA"},  // at most 8 prefix characters
      {"C:\\tmp\\", "zv", 0x100, "C:\\tmp\\zvBAAAAA.AAA"},  // the prefix covers the low groups
      {"rel\\", nullptr, 0xF, "rel\\PAAAAAAA.AAA"},
  };
  for (const Case& c : kCases) {
    char out[kPathSize];
    memset(out, 'x', sizeof out);
    EXPECT_EQ(GetTempName(out, c.folder, c.prefix, c.number), out);
    EXPECT_STREQ(out, c.name) << c.prefix;
  }
}

// Where the process is: the current drive's folder in full form.
std::string Here() {
  char f[kPathSize * 2] = "";
  PlatGetDriveFolder(PlatGetCurrentDrive(), f, sizeof f);
  return f;
}

// A tree of folders and files in a scratch folder: tree\sub\file.txt, tree\sub\noext,
// tree\sub.dir\inner.tar.gz and the folder tree\empty. The process sits in the scratch folder during each test and goes back afterwards.
class PathTree : public ::testing::Test {
 protected:
  PathTree() : dir_("paths") {}
  void SetUp() override {
    keptDrive_ = PlatGetCurrentDrive();
    ASSERT_TRUE(PlatGetDriveFolder(keptDrive_, kept_, sizeof kept_));
    ASSERT_TRUE(qeltest::MakeFolder(dir_ / "tree\\sub"));
    ASSERT_TRUE(qeltest::MakeFolder(dir_ / "tree\\sub.dir"));
    ASSERT_TRUE(qeltest::MakeFolder(dir_ / "tree\\empty"));
    ASSERT_TRUE(qeltest::WriteFileText(dir_ / "tree\\sub\\file.txt", "0123456789"));
    ASSERT_TRUE(qeltest::WriteFileText(dir_ / "tree\\sub\\noext", ""));
    ASSERT_TRUE(qeltest::WriteFileText(dir_ / "tree\\sub.dir\\inner.tar.gz", "x"));
    ASSERT_TRUE(PlatChangeFolder(root().c_str()));
    ASSERT_EQ(Here(), root());
  }
  void TearDown() override {
    PlatSetCurrentDrive(keptDrive_);
    PlatChangeFolder(kept_);
  }
  const std::string& root() const { return dir_.path(); }
  std::string rootNoDrive() const { return root().substr(2); }

  qeltest::ScratchFolder dir_;
  int keptDrive_ = 0;
  char kept_[kPathSize * 2];
};

TEST_F(PathTree, GetFilePieces) {
  struct Case {
    const char* path;
    int d, f, n, e;
    const char* prefix;  // "R" = the scratch folder, "F" = it without its drive, "" = nothing
    const char* tail;
  };
  static const Case kCases[] = {
      {"tree\\sub\\file.txt", 1, 1, 1, 1, "R", "\\tree\\sub\\file.txt"},
      {"tree\\sub\\file.txt", 1, 0, 0, 0, "", "Z:"},
      {"tree\\sub\\file.txt", 0, 1, 0, 0, "F", "\\tree\\sub\\"},
      {"tree\\sub\\file.txt", 0, 0, 1, 0, "", "file"},
      {"tree\\sub\\file.txt", 0, 0, 0, 1, "", ".txt"},
      {"tree\\sub\\file.txt", 0, 0, 1, 1, "", "file.txt"},
      {"tree\\sub\\file.txt", 0, 0, 0, 0, "", ""},
      {"tree\\sub\\file.txt", 1, 1, 0x100, 1, "R", "\\tree\\sub\\.txt"},  // only the low byte counts
      {"  tree\\sub\\file.txt  ", 1, 1, 1, 1, "R", "\\tree\\sub\\file.txt"},
      {"tree\\sub\\..\\sub\\.\\file.txt", 1, 1, 1, 1, "R", "\\tree\\sub\\file.txt"},
      // A folder splits as a folder, whatever its name looks like.
      {"tree\\sub.dir", 1, 1, 1, 1, "R", "\\tree\\sub.dir\\"},
      {"tree\\sub.dir", 1, 1, 0, 0, "R", "\\tree\\sub.dir\\"},
      {"tree\\sub.dir", 0, 1, 0, 0, "F", "\\tree\\sub.dir\\"},
      {"tree\\sub.dir", 0, 0, 1, 1, "", ""},
      {"tree\\sub\\", 1, 1, 1, 1, "R", "\\tree\\sub\\"},
      {"Z:\\", 1, 1, 1, 1, "", "Z:\\"},
      {"Z:\\", 0, 1, 0, 0, "", "\\"},
      {"Z:\\", 0, 0, 1, 1, "", ""},
      // Names that do not exist split as files.
      {"tree\\missing.tar.gz", 0, 0, 1, 0, "", "missing.tar"},
      {"tree\\missing.tar.gz", 0, 0, 0, 1, "", ".gz"},
      {"tree\\missing.tar.gz", 1, 1, 1, 1, "R", "\\tree\\missing.tar.gz"},
      {"tree\\sub\\noext", 0, 0, 1, 1, "", "noext"},
      {"tree\\sub\\noext", 0, 0, 0, 1, "", ""},
      {"tree\\sub.dir\\inner.tar.gz", 0, 0, 1, 0, "", "inner.tar"},
      {"", 1, 1, 1, 1, "", ""},
      {"   ", 1, 1, 1, 1, "", ""},
  };
  for (const Case& c : kCases) {
    char p[kPathSize];
    strcpy(p, c.path);
    GetFilePieces(p, c.d, c.f, c.n, c.e);
    std::string want = std::string(c.prefix[0] == 'R' ? root() : c.prefix[0] == 'F' ? rootNoDrive() : "") + c.tail;
    EXPECT_EQ(std::string(p), want) << "'" << c.path << "' " << c.d << c.f << c.n << c.e;
    EXPECT_EQ(Here(), root()) << "'" << c.path << "' moved the process";
  }
}

TEST_F(PathTree, IsDirectoryRestoresTheCurrentFolder) {
  struct Case {
    const char* path;
    int result;
    const char* prefix;  // as for GetFilePieces
    const char* full;
  };
  static const Case kCases[] = {
      {"tree\\sub", 1, "R", "\\tree\\sub"},
      {"tree\\sub\\", 1, "R", "\\tree\\sub"},  // no trailing '\' except for a root
      {"  tree\\sub.dir  ", 1, "R", "\\tree\\sub.dir"},
      {"tree\\empty\\..\\sub", 1, "R", "\\tree\\sub"},
      {"tree\\sub\\file.txt", 0, "R", "\\tree\\sub\\file.txt"},
      {"tree\\missing", 0, "R", "\\tree\\missing"},
      {"Z:\\", 1, "", "Z:\\"},
      {"\\", 1, "", "Z:\\"},
  };
  for (const Case& c : kCases) {
    char p[kPathSize];
    strcpy(p, c.path);
    EXPECT_EQ(IsDirectory(p, 0), c.result) << c.path;
    std::string want = std::string(c.prefix[0] == 'R' ? root() : "") + c.full;
    EXPECT_EQ(std::string(p), want) << c.path;
    EXPECT_EQ(Here(), root()) << c.path;
  }
}

TEST_F(PathTree, IsDirectoryWithStayRemainsInTheFolder) {
  char p[kPathSize] = "tree\\sub.dir";
  EXPECT_EQ(IsDirectory(p, 1), 1);
  EXPECT_EQ(Here(), root() + "\\tree\\sub.dir");
  strcpy(p, "..\\sub");  // relative to where the last call left us
  EXPECT_EQ(IsDirectory(p, 0x100), 1);  // only the low byte of stay counts
  EXPECT_EQ(std::string(p), root() + "\\tree\\sub");
  EXPECT_EQ(Here(), root() + "\\tree\\sub.dir");
  strcpy(p, "file.txt");  // not a folder: stay changes nothing
  EXPECT_EQ(IsDirectory(p, 1), 0);
  EXPECT_EQ(Here(), root() + "\\tree\\sub.dir");
  strcpy(p, "Z:\\");
  EXPECT_EQ(IsDirectory(p, 1), 1);
  EXPECT_EQ(Here(), "Z:\\");
}

TEST_F(PathTree, LongPathsNeverOverrunTheBuffers) {
  // Names longer than a full path may be: nothing is written past the buffers, and a name
  // whose full form cannot be made is left as it was.
  for (size_t len : {253u, 254u, 255u, 256u, 257u, 258u, 259u, 300u, 500u}) {
    std::string name = "tree\\" + std::string(len - 5, 'n');
    char p[1024];
    strcpy(p, name.c_str());
    EXPECT_EQ(IsDirectory(p, 0), 0) << len;
    EXPECT_EQ(Here(), root()) << len;
    strcpy(p, name.c_str());
    ExpandFileName(p);
    bool fits = root().size() + 1 + name.size() <= kPathSize - 1;
    if (!fits) {
      EXPECT_EQ(std::string(p), name) << len;
    }
    strcpy(p, name.c_str());
    GetFilePieces(p, 1, 1, 1, 1);
    if (!fits) {
      EXPECT_EQ(std::string(p), name) << len;
    }
    EXPECT_EQ(Here(), root()) << len;
  }
}

TEST_F(PathTree, ExpandFileNameAndGetDrive) {
  struct Case {
    const char* path;
    const char* prefix;
    const char* full;
  };
  static const Case kCases[] = {
      {"x", "R", "\\x"},
      {".", "R", ""},
      {"tree\\.\\sub\\..\\sub\\file.txt", "R", "\\tree\\sub\\file.txt"},
      {"..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..", "", "Z:\\"},
      {"\\top", "", "Z:\\top"},
      {"Z:tree", "R", "\\tree"},  // relative to the drive's current folder
      {"", "", ""},               // an empty name has no full form and stays empty
  };
  for (const Case& c : kCases) {
    char p[kPathSize];
    strcpy(p, c.path);
    ExpandFileName(p);
    std::string want = std::string(c.prefix[0] == 'R' ? root() : "") + c.full;
    EXPECT_EQ(std::string(p), want) << c.path;
  }
  char p[kPathSize] = "tree";
  EXPECT_EQ(GetDrive(p), 'Z');
  EXPECT_EQ(std::string(p), root() + "\\tree");
  strcpy(p, "c:\\x");
  EXPECT_EQ(GetDrive(p), 'C');  // upper-cased
}

#ifdef _WIN32
TEST_F(PathTree, OtherDrives) {
  // Another drive's current folder, as the system keeps it for a drive visited earlier.
  ASSERT_TRUE(SetEnvironmentVariableA("=C:", "C:\\windows"));
  char p[kPathSize] = "C:system32";
  ExpandFileName(p);
  EXPECT_STREQ(p, "C:\\windows\\system32");
  strcpy(p, "C:\\windows");
  EXPECT_EQ(IsDirectory(p, 0), 1);
  EXPECT_EQ(PlatGetCurrentDrive(), 26);
  EXPECT_EQ(Here(), root());
  EXPECT_EQ(IsDirectory(p, 1), 1);
  EXPECT_EQ(PlatGetCurrentDrive(), 3);
  EXPECT_EQ(Here(), "C:\\windows");
  strcpy(p, "Q:\\nowhere");  // a drive that does not exist
  EXPECT_EQ(IsDirectory(p, 0), 0);
  EXPECT_EQ(Here(), "C:\\windows");
}
#endif

TEST_F(PathTree, FileSize) {
  EXPECT_EQ(qelfilesize((root() + "\\tree\\sub\\file.txt").c_str()), 10u);
  EXPECT_EQ(qelfilesize("tree\\sub\\noext"), 0u);
  EXPECT_EQ(qelfilesize("tree\\missing"), 0u);
  EXPECT_EQ(qelfilesize("tree\\sub"), 0u);  // a folder cannot be opened for reading
}

}  // namespace
