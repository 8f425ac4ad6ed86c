// The late-frame rule's record in a movie: how many due frames in a row went unconverted because
// playback was behind, how many in all, and whether the decoder keeps gathering changed blocks for
// the conversion that follows. The conversion's skip rule (display/late_skip.h) changes it only
// through these functions; the decoder, the rectangles and the statistics read it.
#pragma once
#include <stdint.h>

struct LateFrameRecord {
  uint32_t consecutiveSkips;
  uint32_t skippedBlits;
  bool keepDirtyMap;
};

// Converted: the blocks gathered over earlier skips are shown now and the decoder starts a fresh
// map. A frame converted in time also ends a run of late ones.
inline void LateFrameShown(LateFrameRecord* l) { l->keepDirtyMap = false; }
inline void LateFrameOnTime(LateFrameRecord* l) {
  l->consecutiveSkips = 0;
  l->keepDirtyMap = false;
}
// One more late frame in the run; true when the run is too long and this one is converted anyway
// (the run then starts over and the gathered blocks are shown).
inline bool LateFrameRunTooLong(LateFrameRecord* l, uint32_t limit) {
  l->consecutiveSkips += 1;
  if (l->consecutiveSkips <= limit) return false;
  LateFrameOnTime(l);
  return true;
}
// Decoded on the way to another frame (a seek) and never shown: its changed blocks join those of
// the frame that is shown, without counting as a late frame.
inline void LateFrameKeepBlocks(LateFrameRecord* l) { l->keepDirtyMap = true; }
// Not converted: its changed blocks join the next frame's.
inline void LateFrameSkipped(LateFrameRecord* l) {
  l->keepDirtyMap = true;
  l->skippedBlits += 1;
}
