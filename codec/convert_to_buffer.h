// ConvertToBuffer: the newest decoded frame of a movie, or a rectangle of it, into a caller's
// buffer in one of the SurfaceType layouts.  The player calls it once per shown frame, between
// DecodeFrame and GetDirtyRects, with the locked buffer's pointer, pitch, height and flags word.
//
// Two builds of one source: codec_convert serves every layout and converts only the changed
// blocks when it can; codec_convert_32 (the utility library's) serves only Bgrx32 and Bgra32 and
// always converts the whole area, which is all its 32-bit frame entries need.
#pragma once
#include <stdint.h>

struct MovieHandle;

// 1 when the conversion was skipped because playback is behind, or was done late because of
// CopyNeverSkip; 0 otherwise, also whenever nothing is converted.
int32_t ConvertToBuffer(MovieHandle* m, uint8_t* dst, int32_t pitch, uint32_t dstHeight,
                        uint32_t dx, uint32_t dy, uint32_t sx, uint32_t sy, uint32_t sw,
                        uint32_t sh, uint32_t copyFlags);
