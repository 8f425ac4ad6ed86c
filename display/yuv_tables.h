// The process-wide YUV to RGB tables of the frame converters: BT.601 studio range in Q15 fixed
// point, truncated toward zero, clamped by indexing.  The colour part is built once; the 16-bit
// packing part follows the last SurfaceType given to YUV_init.
#pragma once
#include <stdint.h>

// Clamp-style tables are indexed at kClampBase + sum.  Sums of luminance and chroma reach -258
// (U = 0 with luminance 0) and 510, so the margins on both sides are wide enough for any sample.
enum { kClampBase = 512, kClampSize = 512 + 256 + 512 };

enum { kFieldLow = 0, kFieldMid = 1, kFieldHigh = 2 };

struct ChromaSet {
  int32_t cbToBlue[256];
  int32_t crToGreen[256];
  int32_t cbToGreen[256];
  int32_t crToRed[256];
  // The same values AND 0xFFFF in both halves of a word, added four words at a time.
  uint32_t cbToBluePacked[256];
  uint32_t crToGreenPacked[256];
  uint32_t cbToGreenPacked[256];
  uint32_t crToRedPacked[256];
};

struct YuvTables {
  int32_t luma[256];              // LumaTable
  int32_t lumaByteOffset[256];    // LumaByteOffsetTable: 4 x LumaTable, an offset into 32-bit tables
  ChromaSet working;              // what the converters read (straight or exchanged)
  ChromaSet master;               // as built
  uint8_t clamp[kClampSize];      // ClampTable
  const uint8_t* lumaClamp[256];  // LumaClampPointer: &clamp[kClampBase + LumaTable[v]]
  uint16_t alpha4444[256];        // Alpha4444

  // 16-bit packing for builtType: per field (low, middle, high) the plain, the shifted (upper
  // pixel of a 32-bit pair) and the replicated (both pixels) clamp-style tables.
  uint32_t fieldPlain[3][kClampSize];
  uint32_t fieldShifted[3][kClampSize];
  uint32_t fieldReplicated[3][kClampSize];
  uint16_t grey16[256];
  uint32_t grey16Pair[256];
  uint32_t grey32[256];

  // Field widths and shifts of builtType, and the constants of the MMX grey formula.
  uint32_t widthLow, widthMid, widthHigh, shiftMid, shiftHigh;
  int16_t greyMultiplier, greyScale, greyPivot;
  uint16_t mmxShiftRight[3];      // 8 - width, low, middle, high field
  uint16_t mmxShiftLeft[3];       // 0, shiftMid, shiftHigh

  bool colourBuilt;
  int32_t builtType;              // -1: no packing tables yet
  bool exchanged;                 // the working set holds the exchanged chroma tables
};

extern YuvTables g_yuv;

// YUV_init (include/qelutil.h) builds what the conversion to a SurfaceType needs; 0xFFFFFFFF
// builds only the once-only part.
#include "include/qelutil.h"

// The chroma tables follow CopyChromaSwap: copies the exchanged or the straight set from the
// master when the working set is in the other state.
void YuvSelectChromaSet(bool exchanged);

// The luminance of the MMX arithmetic: ((max(Y - 16, 0) x 4) x 19077) >> 16, 0 to 278.
inline int32_t MmxLuma(uint32_t y) {
  int32_t d = (int32_t)y - 16;
  if (d < 0) d = 0;
  return (d * 4 * 19077) >> 16;
}
