// The chunks of one stored frame: an optional palette chunk, a sound chunk for each track whose
// type bit is set, and the video data filling the rest of the frame.
#pragma once
#include <stdint.h>

#include "oldformat/kestr_format.h"

struct KestrFrameChunks {
  const uint8_t* palette;  // the palette chunk (its length byte first), or null
  uint32_t paletteBytes;
  const uint8_t* sound[KestrTrackCount];  // each chunk from its length word, or null
  uint32_t soundBytes[KestrTrackCount];
  const uint8_t* video;
  uint32_t videoBytes;
};

// Locates the chunks of a frame of `length` bytes with type byte `type`. A chunk whose length is
// impossible (0, below its own fields, or past the frame) makes the frame damaged: false, with no
// sound and no video located (a palette chunk before the fault stays located).
bool KestrLocateChunks(const uint8_t* frame, uint32_t length, uint8_t type,
                       const uint32_t trackWords[KestrTrackCount], KestrFrameChunks* out);

// Applies a palette chunk to a 256-entry palette (red, green, blue bytes): keeps, copies from the
// palette as it was before the chunk, and literal 6-bit entries. False when the chunk is damaged
// (its codes end before entry 255, or a run or copy leaves the palette); the entries it did not
// reach keep their previous values.
bool KestrApplyPalette(uint8_t* palette, const uint8_t* chunk, uint32_t bytes);
