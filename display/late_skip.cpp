// The skip rule of the frame conversion: at most three late frames in a row go unconverted; the
// fourth is always converted.
#include "display/late_skip.h"

LateSkipDecision DecideLateSkip(LateSkipState* s, uint32_t now, bool neverSkip) {
  if (!s->hasSound || s->playNumerator == 0 || s->paused) {
    // Converted, so the blocks gathered over earlier skips are shown now.  Kept, the flag would
    // hide every later frame's rectangles for good once the movie's sound tracks were dropped,
    // and the decoder would never clear its map again.
    s->keepDirtyMap = false;
    return kLateConvert;
  }
  if (s->clockStart == 0) {
    s->clockStart = now;
    s->countAtClockStart = s->decodedCount - 1;
  }
  const uint64_t expected = (uint64_t)(s->decodedCount - s->countAtClockStart) * 1000u *
                            s->playDenominator / s->playNumerator;
  const uint32_t elapsed = now - s->skew - s->clockStart;
  if ((uint64_t)elapsed < expected) {
    s->keepDirtyMap = false;
    return kLateConvert;
  }
  const uint64_t lateness = elapsed - expected;
  if (lateness <= s->twoFrameThreshold) {
    s->consecutiveSkips = 0;
    s->keepDirtyMap = false;
    return kLateConvert;
  }
  s->consecutiveSkips += 1;
  if (s->consecutiveSkips > 3) {
    s->consecutiveSkips = 0;
    // The changed blocks gathered over the skipped frames are shown with this frame, or a
    // picture that keeps falling behind would never be blitted again.
    s->keepDirtyMap = false;
    return kLateConvert;
  }
  if (neverSkip) return kLateConvertLate;
  s->keepDirtyMap = true;
  s->skippedBlits += 1;
  return kLateSkip;
}
