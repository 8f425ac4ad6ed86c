// A fault inside a guarded frame read: frames 1-6 as they are, the place's warning once in the
// process and "Crash while reading input file...", frame 7 black, frames 8-10 as they are. The
// fault is raised inside the guard by the test hook, so the same path runs natively and, through
// the structured exception frame, under Wine.
#include <gtest/gtest.h>

#include "media/graphics/gfile_fault.h"
#include "media/guard/crash_report.h"
#include "tests/media/graphics/gfile_fixture.h"
#include "tests/media/quicktime/qt_builder.h"
#include "tests/platform/test_support.h"

using namespace gfiletest;

namespace {

// Ten 8 x 4 frames of 32-bit pixels, frame k (from 1) all bytes 20 x k.
std::string TenFrameMovie(const qeltest::ScratchFolder& dir) {
  qtbuild::Movie m;
  qtbuild::Track t;
  t.format = qtbuild::Tag("raw ");
  t.width = 8;
  t.height = 4;
  t.depth = 32;
  for (int k = 1; k <= 10; k++) {
    t.samples.push_back(qtbuild::Bytes(8 * 4 * 4, (uint8_t)(20 * k)));
    t.durations.push_back(60);
  }
  m.tracks.push_back(t);
  std::string name = dir / "ten.mov";
  EXPECT_TRUE(qeltest::WriteFileBytes(name, qtbuild::Build(m)));
  return name;
}

TEST(GFileGuard, FaultOnFrameSeven) {
  qeltest::ScratchFolder dir("gfile-guard");
  std::string name = TenFrameMovie(dir);
  GuardForgetCrashes();
  GFileFaultForTests(GFILE_KIND_QUICKTIME, 7);
  const std::string warning = GuardWarningText(kGuardQuickTime);
  for (int input = 0; input < 2; input++) {
    g_reports.texts.clear();
    GFileRecord* r = OpenDefault(name, 0, 0, 0, 0, 0, Record);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->kind, (uint32_t)GFILE_KIND_QUICKTIME);
    ASSERT_EQ(r->outputFrames, 10u);
    for (int k = 1; k <= 10; k++) {
      ASSERT_TRUE(Get(r));
      // Blue, green and red of the first and last pixel; the alpha byte is cleared.
      for (int at : {0, 8 * 4 * 4 - 4}) {
        for (int c = 0; c < 3; c++)
          EXPECT_EQ(r->outputBuffer[at + c], k == 7 ? 0 : 20 * k) << "input " << input << " frame " << k;
      }
    }
    int warnings = 0, crashes = 0;
    for (auto& t : g_reports.texts) {
      if (t.first == 4) {
        warnings++;
        EXPECT_EQ(t.second, warning);
      }
      if (t.first == 0 && t.second == "Crash while reading input file...") crashes++;
    }
    // The warning comes once in the process: with the first input, not the second.
    EXPECT_EQ(warnings, input == 0 ? 1 : 0);
    EXPECT_EQ(crashes, 1);
    GFileClose(r);
  }
  GFileFaultForTests(0, 0);
}

}  // namespace
