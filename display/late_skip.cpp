// The skip rule of the frame conversion: at most three late frames in a row go unconverted; the
// fourth is always converted.
#include "display/late_skip.h"

LateSkipDecision DecideLateSkip(const LateSkipTiming& t, LateFrameRecord* late, uint32_t now,
                                bool neverSkip) {
  if (!t.hasSound || t.playNumerator == 0 || t.paused) {
    // Converted, so the blocks gathered over earlier skips are shown now.  Kept, the flag would
    // hide every later frame's rectangles for good once the movie's sound tracks were dropped,
    // and the decoder would never clear its map again.
    LateFrameShown(late);
    return kLateConvert;
  }
  const uint32_t clockStart = t.clockStart ? t.clockStart : now;
  const uint32_t countAtClockStart = t.clockStart ? t.countAtClockStart : t.decodedCount - 1;
  const uint64_t expected = (uint64_t)(t.decodedCount - countAtClockStart) * 1000u *
                            t.playDenominator / t.playNumerator;
  const uint32_t elapsed = now - t.skew - clockStart;
  if ((uint64_t)elapsed < expected) {
    LateFrameShown(late);
    return kLateConvert;
  }
  const uint64_t lateness = elapsed - expected;
  if (lateness <= t.twoFrameThreshold) {
    LateFrameOnTime(late);
    return kLateConvert;
  }
  // The changed blocks gathered over the skipped frames are shown with the fourth late frame, or
  // a picture that keeps falling behind would never be blitted again.
  if (LateFrameRunTooLong(late, 3)) return kLateConvert;
  if (neverSkip) return kLateConvertLate;
  LateFrameSkipped(late);
  return kLateSkip;
}
