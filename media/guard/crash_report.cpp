/*
 * Keeps one process-wide flag for each guarded place, so that repeated crashes there do not repeat
 * the warning. GuardReportReadCrash claims the flag first and then passes the texts to the
 * callback.
 */
#include "media/guard/crash_report.h"

#include <atomic>

namespace {

// Indexed by GuardPlace, so the texts must stay in the order of the enum.
const char* const kWarnings[kGuardPlaceCount] = {
    "Crashed while reading this Kestrix file (possibly corrupted)!!\n\nThe Qelsuite will attempt "
    "to work around the crash.",
    "Crashed while reading this Kestrix file (possibly corrupted)!!\n\nThe Qelsuite will attempt "
    "to work around the crash.",
    "Crashed while reading this Zivo file (possibly corrupted)!!\n\nThe Qelsuite will attempt to "
    "work around the crash.",
    "Crashed while reading this Zivo file (possibly corrupted)!!\n\nThe Qelsuite will attempt to "
    "work around the crash.",
    "Crashed while reading this RLA file (possibly corrupted)!!\n\nThe Qelsuite will attempt to "
    "work around the crash.",
    "Windows crashed while reading this AVI file (possibly corrupted)!!\n\nThe Qelsuite will "
    "attempt to work around the crash.",
    "QuickTime crashed while reading this file (possibly corrupted)!!\n\nThe Qelsuite will "
    "attempt to work around the crash.",
    "Crashed while reading this file (possibly corrupted)!!\n\nThe Qelsuite will attempt to work "
    "around the crash.",
};

std::atomic<bool> gWarned[kGuardPlaceCount];

}  // namespace

const char* GuardWarningText(GuardPlace place) {
  return (unsigned)place < kGuardPlaceCount ? kWarnings[place] : "";
}

// The exchange reads and sets the flag in one step, so two threads crashing together cannot both
// be first. A place out of range gives false.
bool GuardFirstCrash(GuardPlace place) {
  if ((unsigned)place >= kGuardPlaceCount) return false;
  return !gWarned[place].exchange(true);
}

void GuardReportReadCrash(GuardPlace place, StatusCallback callback) {
  // Asked before the callback is checked: a crash without a callback still uses up the place's
  // warning.
  bool first = GuardFirstCrash(place);
  if (!callback) return;
  if (first) callback(GuardWarningText(place), 4);
  if (place != kGuardKestrixRead) callback("Crash while reading input file...", 0);
}

void GuardForgetCrashes() {
  for (auto& w : gWarned) w.store(false);
}
