// The portable full-path normaliser: a table of cases against a made-up drive table (both
// builds), and under Win32 a comparison with the system's own GetFullPathNameA over generated
// paths, which is an implementation of the same rules that we did not write.
#include <gtest/gtest.h>
#include <string.h>

#include <random>
#include <string>

#include "platform/fullpath.h"

#ifdef _WIN32
#include <direct.h>
#include <windows.h>
#endif

namespace {

// C: has the current folder C:\cur\dir and is the current drive; Z: sits at its root; every
// other drive was never visited.
bool FakeDriveFolder(int drive, char* out, size_t outSize) {
  const char* f = drive == 3 ? "C:\\cur\\dir" : drive == 26 ? "Z:\\" : nullptr;
  if (!f || strlen(f) + 1 > outSize) return false;
  strcpy(out, f);
  return true;
}

struct FullPathCase {
  const char* path;
  const char* full;  // null: no full form
};

const FullPathCase kCases[] = {
    {"", nullptr},
    {"a", "C:\\cur\\dir\\a"},
    {".", "C:\\cur\\dir"},
    {"..", "C:\\cur"},
    {"..\\", "C:\\cur\\"},
    {"..\\..\\..\\..\\x", "C:\\x"},
    {"a\\.", "C:\\cur\\dir\\a"},
    {"a\\.\\", "C:\\cur\\dir\\a\\"},
    {"a\\..", "C:\\cur\\dir"},
    {"a/b//c", "C:\\cur\\dir\\a\\b\\c"},
    {"\\", "C:\\"},
    {"\\x\\", "C:\\x\\"},
    {"\\..", "C:\\"},
    {"C:", "C:\\cur\\dir\\"},
    {"C:.", "C:\\cur\\dir"},
    {"C:x", "C:\\cur\\dir\\x"},
    {"C:..\\..\\..", "C:\\"},
    {"Z:", "Z:\\"},
    {"Z:x", "Z:\\x"},
    {"D:x", "D:\\x"},  // a drive never visited starts at its root
    {"d:x", "d:\\x"},
    {"c:x", "C:\\cur\\dir\\x"},
    {"D:\\a\\..\\b", "D:\\b"},
    // Trailing periods and spaces: one period goes from an inner component, all of them and the
    // spaces from the last one unless a separator follows.
    {"a.", "C:\\cur\\dir\\a"},
    {"a. .", "C:\\cur\\dir\\a"},
    {"a..\\b", "C:\\cur\\dir\\a.\\b"},
    {"a.\\b", "C:\\cur\\dir\\a\\b"},
    {"a \\b", "C:\\cur\\dir\\a \\b"},
    {"a \\", "C:\\cur\\dir\\a \\"},
    {"a ", "C:\\cur\\dir\\a"},
    {"....", "C:\\cur\\dir\\"},
    {"a\\...\\b", "C:\\cur\\dir\\a\\..\\b"},  // ".." here is a name, not the parent
    {" a", "C:\\cur\\dir\\ a"},
    {"\\\\srv\\share", "\\\\srv\\share"},
    {"\\\\srv\\share\\", "\\\\srv\\share\\"},
    {"\\\\srv\\share\\a\\..\\..", "\\\\srv\\share\\"},
    {"\\\\srv\\share\\..\\x", "\\\\srv\\share\\x"},
    {"\\\\srv\\", "\\\\srv\\"},
    {"//srv/share/x", "\\\\srv\\share\\x"},
};

TEST(FullPathTable, MadeUpDrives) {
  for (const FullPathCase& c : kCases) {
    char out[300] = "untouched";
    bool ok = FullPathForm(c.path, 3, FakeDriveFolder, out, sizeof out);
    if (!c.full) {
      EXPECT_FALSE(ok) << "'" << c.path << "' gave '" << out << "'";
      EXPECT_STREQ(out, "untouched");
    } else {
      EXPECT_TRUE(ok) << "'" << c.path << "'";
      EXPECT_STREQ(out, c.full) << "'" << c.path << "'";
    }
  }
}

TEST(FullPathTable, ResultMustFitTheBuffer) {
  // "C:\" and 252 letters: 255 characters, the longest full path of a 256-byte buffer.
  std::string fits = "C:\\" + std::string(252, 'a');
  char out[256];
  memset(out, 'x', sizeof out);
  ASSERT_TRUE(FullPathForm(fits.c_str(), 3, FakeDriveFolder, out, sizeof out));
  EXPECT_EQ(out, fits);
  std::string tooLong = fits + "b";
  memset(out, 'x', sizeof out);
  EXPECT_FALSE(FullPathForm(tooLong.c_str(), 3, FakeDriveFolder, out, sizeof out));
  EXPECT_EQ(out[0], 'x');
  // A long name that resolves to a short one fits.
  std::string resolves = "C:\\" + std::string(400, 'q') + "\\..\\k";
  ASSERT_TRUE(FullPathForm(resolves.c_str(), 3, FakeDriveFolder, out, sizeof out));
  EXPECT_STREQ(out, "C:\\k");
  EXPECT_FALSE(FullPathForm("C:\\a", 3, FakeDriveFolder, out, 4));
  EXPECT_TRUE(FullPathForm("C:\\a", 3, FakeDriveFolder, out, 5));
}

#ifdef _WIN32

bool SystemDriveFolder(int drive, char* out, size_t outSize) {
  return _getdcwd(drive, out, (int)outSize) != nullptr;
}

// Paths made of a prefix (drive, root, UNC share or nothing), up to six components and
// separators. Left out on purpose: device names (CON, NUL, ...), which the normaliser does not
// emulate; names that start with a single '/', which Wine reads as POSIX names; UNC forms with
// an empty server or share, and a doubled separator right after a share, which Wine keeps.
std::string GeneratedPath(std::mt19937& rng) {
  static const char* const kPrefixes[] = {"",    "",    "",     "\\",   "\\",   "C:",  "c:",
                                          "C:\\", "Z:",  "Z:\\", "z:/",  "D:",   "D:\\",
                                          "\\\\srv\\share", "\\\\srv\\share\\", "//srv/share/"};
  static const char* const kComponents[] = {"a",  "bc", "x.y", ".",  "..",  "a.", "a..", "a ",
                                            " a", "a. ", "...", "a b", ". .", "Dir", "long_name"};
  static const char* const kSeparators[] = {"\\", "\\", "/", "\\\\"};
  auto pick = [&](size_t n) { return (size_t)(rng() % n); };
  std::string p = kPrefixes[pick(sizeof kPrefixes / sizeof *kPrefixes)];
  size_t count = pick(7);
  // Wine keeps a doubled separator right after a UNC share; elsewhere it collapses.
  bool unc = p.size() > 2 && (p[0] == '\\' || p[0] == '/') && (p[1] == '\\' || p[1] == '/');
  size_t kinds = unc ? 3 : 4;
  for (size_t i = 0; i < count; i++) {
    bool needSep = !p.empty() && p.back() != '\\' && p.back() != '/' && p.back() != ':';
    if (needSep) p += kSeparators[pick(i == 0 ? kinds : 4)];
    p += kComponents[pick(sizeof kComponents / sizeof *kComponents)];
  }
  bool endsInSep = !p.empty() && (p.back() == '\\' || p.back() == '/');
  if (pick(4) == 0 && !endsInSep) p += kSeparators[pick(unc ? kinds : 4)];
  if (p.size() >= 1 && p[0] == '/' && (p.size() == 1 || p[1] != '/')) p[0] = '\\';
  return p;
}

void CompareWithSystem(int rounds, unsigned seed) {
  std::mt19937 rng(seed);
  int differences = 0;
  for (int i = 0; i < rounds && differences < 20; i++) {
    std::string path = GeneratedPath(rng);
    char sys[1024], ours[1024];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof sys, sys, nullptr);
    bool ok = FullPathForm(path.c_str(), _getdrive(), SystemDriveFolder, ours, sizeof ours);
    bool same = (n != 0 && n < sizeof sys) == ok && (!ok || strcmp(sys, ours) == 0);
    if (!same) {
      differences++;
      char cwd[MAX_PATH * 2] = "";
      _getcwd(cwd, sizeof cwd);
      ADD_FAILURE() << "from " << cwd << ": '" << path << "': system '" << (n ? sys : "(none)") << "', ours '"
                    << (ok ? ours : "(none)") << "'";
    }
  }
}

class FullPathSystem : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(_getcwd(kept_, sizeof kept_)); }
  void TearDown() override { _chdir(kept_); }
  char kept_[MAX_PATH * 2];
};

TEST_F(FullPathSystem, GeneratedPathsFromTheTestFolder) { CompareWithSystem(20000, 1); }

TEST_F(FullPathSystem, GeneratedPathsFromAnotherDrive) {
  ASSERT_EQ(_chdir("C:\\windows\\system32"), 0);
  CompareWithSystem(20000, 2);
}

TEST_F(FullPathSystem, GeneratedPathsFromARoot) {
  ASSERT_EQ(_chdir("C:\\"), 0);
  CompareWithSystem(20000, 3);
}

#endif  // _WIN32

}  // namespace
