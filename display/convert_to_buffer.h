// ConvertToBuffer: the one way a decoded frame leaves the decoder.  The newest frame of a movie,
// or a rectangle of it, goes into a caller's pixel buffer in one of the SurfaceTypes of the
// CopyFlags word (its low four bits), unless playback has fallen so far behind that this frame's
// conversion is skipped.  The player calls it once per shown frame, between DecodeFrame and
// GetDirtyRects, with the locked BlitBuffer's pointer, pitch and height and its flags word ORed
// with the player's own copy flags.
#pragma once
#include <stdint.h>

struct MovieHandle;

// The source rectangle is in display pixels (the picture after the scale mode); dx and dy in
// destination pixels.  A negative pitch is a bottom-up buffer of dstHeight rows.  The caller
// sizes the destination for the rectangle, the scale mode and the layout.
// Returns 1 when the conversion was skipped because playback is behind, or was done late because
// of CopyNeverSkip; 0 otherwise, also whenever nothing is converted.
int32_t ConvertToBuffer(MovieHandle* m, uint8_t* dst, int32_t pitch, uint32_t dstHeight,
                        uint32_t dx, uint32_t dy, uint32_t sx, uint32_t sy, uint32_t sw,
                        uint32_t sh, uint32_t copyFlags);
