// The checks before an output is written, on Wine's own file system: the overwrite question
// through both the status window and the dialog shell, and the refusal of an output that is
// the input under another name.
#include <gtest/gtest.h>

#include "include/qelutil.h"
#include "tests/util_gui/gui_support.h"

namespace {

const char kTitle[] = "Output checks";
const char kSameFile[] = "Output filename must be different than the input filename.";

// A failed ASSERT_NE returns from this helper alone; the caller goes on with the failure recorded.
// CREATE_ALWAYS empties a file that already exists.
void MakeFile(const std::string& name, const char* content = "data") {
  HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << name;
  DWORD put;
  WriteFile(h, content, (DWORD)strlen(content), &put, nullptr);
  CloseHandle(h);
}

// Each test runs with a fresh folder as the current directory, so bare names like "other.avi"
// resolve there, and with a status window open whose title, kTitle, is how the tests find its
// boxes.
class OutputChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = FreshFolder("checks_tmp");
    GetCurrentDirectoryA(sizeof kept_, kept_);
    SetCurrentDirectoryA(folder_.c_str());
    MakeFile("source_clip_long.avi");
    MakeFile("other.avi");
    StatusInit(GetModuleHandleA(nullptr), nullptr, 0);
    ASSERT_EQ(StatusOpen(kTitle, "checks", nullptr), 1);
    StatusSet("Checking");
  }
  void TearDown() override {
    StatusClose(0);
    SetCurrentDirectoryA(kept_);
  }

  // CheckForDup refuses, with its error box over the status window.
  void ExpectRefused(const std::string& input, const std::string& output) {
    SCOPED_TRACE(input + " / " + output);
    BoxIconSpy spy;
    // Set up before the call, because CheckForDup does not return until its box has been answered.
    BoxAnswer answer(kTitle, "OK");
    EXPECT_EQ(CheckForDup(input.c_str(), output.c_str()), 0);
    BoxReport r = answer.Finish();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, kSameFile);
    EXPECT_EQ(spy.LastIcon(), "error");
  }

  std::string folder_;
  char kept_[MAX_PATH];
};

TEST_F(OutputChecks, OverwriteAsksOnlyForAnExistingFile) {
  EXPECT_TRUE(NoBoxDuring(kTitle, "No", [] {
    EXPECT_EQ(overwrite("new_output.avi", 0), 1);
    EXPECT_EQ(overwrite("new_output.avi", 1), 1);
  }));
  std::string question = "File other.avi exists, overwrite?";
  struct Case {
    const char* press;
    int result;
  };
  static const Case kCases[] = {{"Yes", 1}, {"No", 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.press);
    BoxIconSpy spy;
    BoxAnswer answer(kTitle, c.press);
    EXPECT_EQ(overwrite("other.avi", 0), c.result);
    BoxReport r = answer.Finish();
    EXPECT_EQ(r.text, question);
    EXPECT_EQ(r.defaultButton, "No");
    EXPECT_EQ(spy.LastIcon(), "question");
  }
}

// Under the dialog shell the question belongs to the dialog, asked from the work thread.
struct DialogAnswers {
  BoxReport yes, no;
  // -1 is neither answer of overwrite, so work that never ran fails the checks.
  int yesResult = -1, noResult = -1;
};

// Runs on the work thread and leaves its results in the argument for the test to compare
// afterwards. Each question has its own block, so one BoxAnswer is gone before the next looks for
// a box of the same title.
int32_t QELAPI OverwriteWork(void* argument, void* dialog) {
  DialogAnswers* a = (DialogAnswers*)argument;
  {
    BoxAnswer answer("Shell Test", "Yes");
    a->yesResult = overwrite("other.avi", 1);
    a->yes = answer.Finish();
  }
  {
    BoxAnswer answer("Shell Test", "No");
    // 0x101 has the same low byte as the 1 above, and the dialog is still expected to ask.
    a->noResult = overwrite("other.avi", 0x101);
    a->no = answer.Finish();
  }
  // Nonzero closes the dialog at once; zero would leave it open, waiting for someone to press
  // Done.
  return 1;
}

TEST_F(OutputChecks, OverwriteThroughTheDialogShell) {
  DialogAnswers a;
  // The shell returns only after the work has ended, so the answers can live on this stack and be
  // read without a lock.
  EXPECT_EQ(QelDialogInit(GetModuleHandleA(nullptr), nullptr, &a, SW_SHOWNORMAL, 0, OverwriteWork,
                          nullptr),
            1);
  EXPECT_EQ(a.yesResult, 1);
  EXPECT_EQ(a.noResult, 0);
  EXPECT_EQ(a.yes.text, "File other.avi exists, overwrite?");
  EXPECT_EQ(a.yes.defaultButton, "No");
  EXPECT_EQ(a.no.status, 0);
}

TEST_F(OutputChecks, TheInputUnderAnotherSpellingIsRefused) {
  const std::string full = folder_ + "source_clip_long.avi";
  // Windows resolves "sub\.." in the path text itself, so no such folder has to exist.
  const std::string same[] = {
      "source_clip_long.avi", ".\\SOURCE_CLIP_LONG.AVI", "Source_Clip_Long.avi",
      "sub\\..\\source_clip_long.avi", full, "../checks_tmp/source_clip_long.avi",
  };
  for (const std::string& output : same) ExpectRefused("source_clip_long.avi", output);
  ExpectRefused(full, "source_clip_long.avi");
  EXPECT_TRUE(NoBoxDuring(kTitle, "OK", [&] {
    EXPECT_EQ(CheckForDup("source_clip_long.avi", "other.avi"), 1);
    EXPECT_EQ(CheckForDup("source_clip_long.avi", "new.avi"), 1);
    // The input's name is only a prefix of this one, which makes it a different file.
    EXPECT_EQ(CheckForDup("source_clip_long.avi", "source_clip_long.avi.bak"), 1);
    // Neither file exists here, and two failed lookups must not count as a match.
    EXPECT_EQ(CheckForDup("missing.avi", "also_missing.avi"), 1);
  }));
}

TEST_F(OutputChecks, AHardLinkOfTheInputIsRefused) {
  // A hard link is a second name for the same file, so comparing paths cannot reveal it; both
  // directions are tried.
  if (!CreateHardLinkA("hard_link.avi", "source_clip_long.avi", nullptr)) {
    GTEST_SKIP() << "this file system makes no hard links (error " << GetLastError() << ")";
  }
  ExpectRefused("source_clip_long.avi", "hard_link.avi");
  ExpectRefused("hard_link.avi", "source_clip_long.avi");
}

TEST_F(OutputChecks, TheShortNameOfTheInputIsRefused) {
  char shortName[MAX_PATH];
  DWORD n = GetShortPathNameA((folder_ + "source_clip_long.avi").c_str(), shortName, sizeof shortName);
  // GetShortPathNameA gives 0 on failure and the size it needs when the buffer is too small.
  if (n == 0 || n >= sizeof shortName) {
    GTEST_SKIP() << "no short name on this drive (error " << GetLastError() << ")";
  }
  const char* file = strrchr(shortName, '\\') + 1;
  HANDLE h = CreateFileA(file, 0, 7, nullptr, OPEN_EXISTING, 0, nullptr);
  // A drive without short names may hand back the long one, which would only repeat the spelling
  // test.
  if (_stricmp(file, "source_clip_long.avi") == 0 || h == INVALID_HANDLE_VALUE) {
    GTEST_SKIP() << "the drive has no usable short name for the input (" << file << ")";
  }
  CloseHandle(h);
  ExpectRefused("source_clip_long.avi", file);
  ExpectRefused(shortName, folder_ + "source_clip_long.avi");
}

}  // namespace
