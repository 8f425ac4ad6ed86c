// The crash guard and its report: a fault inside a guarded call comes back as a failed call with
// its code, as often as it happens, and the code after the guard keeps working; the warning of a
// place is given once per process. Under Wine the real faults (a null write, a divide by zero,
// RaiseException) go through the structured-exception frame.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <string>
#include <vector>

#include "media/guard/crash_report.h"
#include "media/guard/guard.h"

namespace {

struct Said {
  std::string text;
  int32_t kind;
};
std::vector<Said> gSaid;

int32_t QELAPI Record(const char* text, int32_t kind) {
  gSaid.push_back({text, kind});
  return 1;  // a stop request, which a crash report must not look at
}

TEST(Guard, PlainCallRunsAndReturnsOne) {
  int ran = 0;
  uint32_t code = 77;
  EXPECT_EQ(QelGuard([&] { ran = 5; }, &code), 1);
  EXPECT_EQ(ran, 5);
  EXPECT_EQ(code, 77u);  // untouched when nothing went wrong
}

TEST(Guard, TestFaultIsCaughtRepeatedlyAndLaterCallsWork) {
  for (int i = 0; i < 50; i++) {
    int before = 0, after = 0;
    uint32_t code = 0;
    EXPECT_EQ(QelGuard(
                  [&] {
                    before = 1;
                    QelRaiseTestFault(kQelFaultTest + (uint32_t)(i & 1));
                    after = 1;
                  },
                  &code),
              0);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(code, kQelFaultTest + (uint32_t)(i & 1));
    int ok = 0;
    EXPECT_EQ(QelGuard([&] { ok = 1; }), 1);
    EXPECT_EQ(ok, 1);
  }
}

TEST(Guard, NestedGuardsCatchAtTheInnermost) {
  int outerAfter = 0;
  uint32_t inner = 0, outer = 0;
  EXPECT_EQ(QelGuard(
                [&] {
                  EXPECT_EQ(QelGuard([] { QelRaiseTestFault(kQelFaultTest); }, &inner), 0);
                  outerAfter = 1;
                  QelRaiseTestFault(kQelFaultTest + 2);
                },
                &outer),
            0);
  EXPECT_EQ(inner, kQelFaultTest);
  EXPECT_EQ(outer, kQelFaultTest + 2);
  EXPECT_EQ(outerAfter, 1);
}

TEST(GuardReport, WarnsOncePerPlaceAndReportsProgressEveryTime) {
  GuardForgetCrashes();
  gSaid.clear();
  for (int round = 0; round < 3; round++)
    for (int p = 0; p < kGuardPlaceCount; p++) GuardReportReadCrash((GuardPlace)p, Record);
  // Round 1: each place warns (kind 4), and all but Kestrix reading add the progress line.
  size_t i = 0;
  for (int p = 0; p < kGuardPlaceCount; p++) {
    ASSERT_LT(i, gSaid.size());
    EXPECT_EQ(gSaid[i].kind, 4);
    EXPECT_EQ(gSaid[i].text, GuardWarningText((GuardPlace)p));
    i++;
    if (p != kGuardKestrixRead) {
      EXPECT_EQ(gSaid[i].text, "Crash while reading input file...");
      EXPECT_EQ(gSaid[i].kind, 0);
      i++;
    }
  }
  // Rounds 2 and 3: only the progress lines.
  EXPECT_EQ(gSaid.size() - i, 2u * (kGuardPlaceCount - 1));
  for (; i < gSaid.size(); i++) EXPECT_EQ(gSaid[i].kind, 0);
  // A null callback still counts the place as warned.
  GuardForgetCrashes();
  GuardReportReadCrash(kGuardAvi, nullptr);
  gSaid.clear();
  GuardReportReadCrash(kGuardAvi, Record);
  ASSERT_EQ(gSaid.size(), 1u);
  EXPECT_EQ(gSaid[0].kind, 0);
}

TEST(GuardReport, WarningTexts) {
  EXPECT_EQ(std::string(GuardWarningText(kGuardAvi)),
            "Windows crashed while reading this AVI file (possibly corrupted)!!\n\nThe Qelsuite "
            "will attempt to work around the crash.");
  EXPECT_EQ(std::string(GuardWarningText(kGuardStill)),
            "Crashed while reading this file (possibly corrupted)!!\n\nThe Qelsuite will attempt "
            "to work around the crash.");
  EXPECT_EQ(std::string(GuardWarningText(kGuardPlaceCount)), "");
}

// A guarded call that crashed at the place it stands for, as a reader would write it.
bool ReadFrameGuarded(GuardPlace place, void (*decode)(int*), int* frame) {
  uint32_t code = 0;
  if (QelGuard([&] { decode(frame); }, &code)) return true;
  GuardReportReadCrash(place, Record);
  return false;
}

TEST(GuardReport, ReaderGoesOnAfterACrash) {
  GuardForgetCrashes();
  gSaid.clear();
  int frame = 0;
  auto crashOnOdd = [](int* f) {
    if (++*f % 2) QelRaiseTestFault(kQelFaultTest);
  };
  int good = 0;
  for (int i = 0; i < 10; i++) good += ReadFrameGuarded(kGuardMovieRead, crashOnOdd, &frame);
  EXPECT_EQ(frame, 10);
  EXPECT_EQ(good, 5);
  ASSERT_EQ(gSaid.size(), 6u);  // one warning, five progress lines
  EXPECT_EQ(gSaid[0].kind, 4);
}

#ifdef _WIN32
// Real structured exceptions, raised where outside code would raise them.
// Both pointer and target volatile, and the quotient stored, or the compiler drops the fault.
volatile int gSink;
void NullWrite() {
  volatile int* volatile p = nullptr;
  *p = 1;
}
void DivideByZero() {
  volatile int zero = 0;
  volatile int one = 1;
  gSink = one / zero;
}

TEST(GuardWin32, NullWriteDivideAndRaiseAreCaughtRepeatedly) {
  for (int i = 0; i < 20; i++) {
    uint32_t code = 0;
    EXPECT_EQ(QelGuard([] { NullWrite(); }, &code), 0);
    EXPECT_EQ(code, kQelFaultAccess);
    code = 0;
    EXPECT_EQ(QelGuard([] { DivideByZero(); }, &code), 0);
    EXPECT_EQ(code, kQelFaultDivide);
    code = 0;
    EXPECT_EQ(QelGuard([] { RaiseException(0xE0001234u, 0, 0, nullptr); }, &code), 0);
    EXPECT_EQ(code, 0xE0001234u);
    int fine = 0;
    EXPECT_EQ(QelGuard([&] { fine = i; }), 1);
    EXPECT_EQ(fine, i);
  }
}

// Small frames, one call each (not inlined into large ones that could step over the guard page).
__attribute__((noinline)) int Deep(int n) {
  volatile char buf[64];
  buf[0] = (char)n;
  gSink = buf[0];
  if (gSink == -12345) return 0;  // never: the recursion ends on the stack's end
  return Deep(n + 1) + buf[0];    // no tail call: every level keeps its frame
}

TEST(GuardWin32, StackOverflowIsCaughtMoreThanOnce) {
  // The stack's guard page is restored after each one, or the second would end the process.
  for (int i = 0; i < 3; i++) {
    uint32_t code = 0;
    EXPECT_EQ(QelGuard([] { gSink = Deep(1); }, &code), 0);
    EXPECT_EQ(code, 0xC00000FDu);
  }
}

TEST(GuardWin32, InnerHandlersOfTheCalleeRunFirst) {
  // A callee that guards itself handles its own fault; ours is not involved.
  uint32_t outer = 0, inner = 0;
  int handledInside = 0;
  EXPECT_EQ(QelGuard(
                [&] {
                  if (!QelGuard([] { NullWrite(); }, &inner)) handledInside = 1;
                },
                &outer),
            1);
  EXPECT_EQ(handledInside, 1);
  EXPECT_EQ(inner, kQelFaultAccess);
  EXPECT_EQ(outer, 0u);
}

TEST(GuardWin32, CrashesAreReportedOncePerPlace) {
  GuardForgetCrashes();
  gSaid.clear();
  for (int i = 0; i < 3; i++) {
    uint32_t code;
    if (!QelGuard([] { NullWrite(); }, &code)) GuardReportReadCrash(kGuardAvi, Record);
    if (!QelGuard([] { DivideByZero(); }, &code)) GuardReportReadCrash(kGuardStill, Record);
    if (!QelGuard([] { RaiseException(0xE0000001u, 0, 0, nullptr); }, &code))
      GuardReportReadCrash(kGuardKestrixRead, Record);
  }
  int warnings = 0, progress = 0;
  for (auto& s : gSaid) (s.kind == 4 ? warnings : progress)++;
  EXPECT_EQ(warnings, 3);
  EXPECT_EQ(progress, 6);  // AVI and stills, three times each; none for Kestrix reading
}
#endif

}  // namespace
