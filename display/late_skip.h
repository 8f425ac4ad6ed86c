// Whether a due frame's conversion is skipped because playback has fallen behind.  A function
// over the movie's timing values and its late-frame record, so the rule is tested without a movie.
#pragma once
#include <stdint.h>

#include "codec/runtime/late_frames.h"

struct LateSkipTiming {
  bool hasSound;              // open sound tracks
  bool paused;
  uint32_t playNumerator, playDenominator;
  uint32_t decodedCount;
  uint32_t skew;
  uint32_t twoFrameThreshold;
  uint32_t clockStart;        // 0: not started (the frame clock then starts now)
  uint32_t countAtClockStart;
};

enum LateSkipDecision {
  kLateConvert = 0,        // on time, or a late frame converted anyway: result 0
  kLateConvertLate = 1,    // late, converted because of CopyNeverSkip: result 1
  kLateSkip = 2,           // late: not converted, result 1
};

// Changes the record through its own functions only.
LateSkipDecision DecideLateSkip(const LateSkipTiming& t, LateFrameRecord* late, uint32_t now,
                                bool neverSkip);
