// Decoding one plane of a frame: the plane's bitstream, read block row by block row into the
// destination plane, with the previous frame's plane as the reference of the predicted blocks.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "codec/video/bundles.h"

// A plane and its reference: same geometry, width and height multiples of 8, rows pitch bytes
// apart. The reference is only read; it may be the destination itself (a movie of keyframes only
// keeps one frame buffer).
struct PlaneTarget {
  uint8_t* dst;
  const uint8_t* ref;
  uint32_t width, height;
  size_t pitch;
};

// One byte per 16x16 area of the luminance frame, set to 1 when the area changed.
struct DirtyMap {
  uint8_t* bytes;
  uint32_t stride;  // bytes per map row: the luminance frame's width / 16
  uint32_t rows;    // the luminance frame's height / 16
};

// Decodes the plane whose bitstream lies in [start, end). dirtyStep is 1 for the luminance and
// alpha planes (a block marks its 16x16 area) and 2 for the chroma planes (a block's 8x8 chroma
// pixels cover one 16x16 luminance area); the dirty map may be null. Of the flags only 0x8000
// (the older Colours coding) matters. Returns the word after the last word a bit was taken from;
// *damaged (when given) tells whether the stream ended early or broke the writer's rules.
// Whatever a damaged stream makes of the plane, nothing outside the planes, the map and the
// bundle buffers is written and nothing outside [start, end) is read.
const uint8_t* DecodePlane(const uint8_t* start, const uint8_t* end, const PlaneTarget& target,
                           DirtyMap* dirty, uint32_t dirtyStep, const BundleBuffers& buffers,
                           uint32_t flags, bool* damaged);
