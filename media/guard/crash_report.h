// What the media layer says after its guard caught a crash: a warning the first time in the
// process at each guarded place, and (except while a Kestrix frame was being read) a progress
// line every time, after which reading goes on.
#ifndef MEDIA_GUARD_CRASH_REPORT_H
#define MEDIA_GUARD_CRASH_REPORT_H

#include "include/qelutil.h"

enum GuardPlace {
  kGuardKestrixSkip,
  kGuardKestrixRead,
  kGuardMovieSkip,
  kGuardMovieRead,
  kGuardRla,
  kGuardAvi,
  kGuardQuickTime,
  kGuardStill,
  kGuardPlaceCount
};

// The warning text of a place (kind 4).
const char* GuardWarningText(GuardPlace place);

// True the first time it is asked for a place in this process (thread-safe), false after.
bool GuardFirstCrash(GuardPlace place);

// Reports a crash caught while reading at a place through the caller's callback (may be null):
// the place's warning once per process (kind 4), then "Crash while reading input file..." (kind 0)
// unless a Kestrix frame was being read. The callback's results are not looked at.
void GuardReportReadCrash(GuardPlace place, StatusCallback callback);

// Tests only: forget which places have warned.
void GuardForgetCrashes();

#endif
