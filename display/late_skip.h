// Whether a due frame's conversion is skipped because playback has fallen behind.  A pure
// function over the movie's timing fields, so the rule is tested without a movie.
#pragma once
#include <stdint.h>

struct LateSkipState {
  // Read.
  bool hasSound;              // open sound tracks
  bool paused;
  uint32_t playNumerator, playDenominator;
  uint32_t decodedCount;
  uint32_t skew;
  uint32_t twoFrameThreshold;
  // Read and written.
  uint32_t clockStart;        // 0: not started
  uint32_t countAtClockStart;
  uint32_t consecutiveSkips;
  uint32_t skippedBlits;
  bool keepDirtyMap;          // the decoder keeps accumulating changed blocks
};

enum LateSkipDecision {
  kLateConvert = 0,        // on time, or a late frame converted anyway: result 0
  kLateConvertLate = 1,    // late, converted because of CopyNeverSkip: result 1
  kLateSkip = 2,           // late: not converted, result 1
};

LateSkipDecision DecideLateSkip(LateSkipState* s, uint32_t now, bool neverSkip);
