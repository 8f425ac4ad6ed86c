// Where the graphics input calls into code it does not own (the decoders, the platform's video
// library, the still kit, the movie library): each call goes through GFileGuarded, so that a fault
// there costs a probe or a frame and not the process.
#ifndef MEDIA_GRAPHICS_GFILE_GUARD_H
#define MEDIA_GRAPHICS_GFILE_GUARD_H

#include <stdint.h>

#include "include/qelutil.h"

// The eight places a crash while reading is reported for, once per process each.
enum GFileGuardPlace {
  kGFileGuardKestrixSkip,
  kGFileGuardKestrixRead,
  kGFileGuardMovieSkip,
  kGFileGuardMovieRead,
  kGFileGuardRla,
  kGFileGuardAvi,
  kGFileGuardQuickTime,
  kGFileGuardStill,
  kGFileGuardPlaces
};

// Runs fn(context); 1 when it returned, 0 when it faulted.
int GFileGuardedCall(void (*fn)(void*), void* context);

template <class F>
int GFileGuarded(F&& f) {
  return GFileGuardedCall([](void* p) { (*static_cast<F*>(p))(); }, (void*)&f);
}

// After a fault while reading at a place: the place's warning the first time in the process
// (kind 4), then "Crash while reading input file..." (kind 0) except after a Kestrix frame read.
void GFileReportCrash(GFileGuardPlace place, StatusCallback callback);

#endif
