// The movie-independent part of the frame conversion: a decoded frame described by plain values
// is converted, whole or by changed blocks, into a caller's buffer of any SurfaceType.  The
// decoder's ConvertToBuffer (convert_to_buffer.h) fills a FrameSource from its MovieHandle and
// goes through these steps around its skip decision and read step.  CloseMovie frees the
// scratch rows (FreeScratchRows, blit_driver.h).
#pragma once
#include <stdint.h>

struct FrameSource {
  uint32_t displayWidth, displayHeight;   // the picture after the scale mode
  uint32_t codedWidth, codedHeight;
  uint32_t planeStride, planeHeight;      // luminance plane; chroma planes follow it
  const uint8_t* luma;                    // newest frame-buffer set: Y, then V, then U
  const uint8_t* alpha;                   // its alpha plane; null when the movie has none
  const uint8_t* dirtyMap;                // one byte per 16x16 block; null: whole area only
  uint32_t blocksAcross, blockCount;
  uint32_t effectiveFlags;                // the movie's OpenFlags
};

// A source rectangle mapped from display pixels onto the coded picture and clipped to it.
struct CodedRect {
  uint32_t x, y, w, h;
};

// False when nothing can be converted: an empty rectangle, or geometry that would divide by zero
// or reach outside the planes (display or coded size 0, coded size larger than the planes).
bool MapSourceRect(const FrameSource& f, uint32_t sx, uint32_t sy, uint32_t sw, uint32_t sh,
                   CodedRect* out);

// The effective CopyFlags: the caller's word with the movie's exchange, grey and scale bits.
uint32_t EffectiveCopyFlags(const FrameSource& f, uint32_t copyFlags);

// Converts a mapped rectangle (steps after the skip decision): bottom-up pitch, path choice and
// dispatch by SurfaceType.  copyFlags must already be effective.
void ConvertMappedRect(const FrameSource& f, uint8_t* dst, int32_t pitch, uint32_t dstHeight,
                       uint32_t dx, uint32_t dy, const CodedRect& r, uint32_t copyFlags);

// The utility library's form of ConvertMappedRect: Bgrx32 and Bgra32 only, through its exports
// YUV_blit_32bpp and YUV_blit_32abpp (Bgra32 without an alpha plane through the first), always
// the whole area; every other SurfaceType converts nothing.
void ConvertMappedRectExports(const FrameSource& f, uint8_t* dst, int32_t pitch,
                              uint32_t dstHeight, uint32_t dx, uint32_t dy, const CodedRect& r,
                              uint32_t copyFlags);

// The whole conversion without skipping: map, YUV_init, convert.  1 when something was converted.
int32_t ConvertFrame(const FrameSource* f, uint8_t* dst, int32_t pitch, uint32_t dstHeight,
                     uint32_t dx, uint32_t dy, uint32_t sx, uint32_t sy, uint32_t sw, uint32_t sh,
                     uint32_t copyFlags);
