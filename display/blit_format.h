// The meeting point of the blit driver and the pixel converters: the per-layout BlitFormat
// descriptor, the shared BlitCursors and the routine contracts.
//
// Plane geometry: luminance L with stride S and height H; the Cr (V) plane follows at L + S x H,
// the Cb (U) plane at L + S x H + (S / 2) x (H / 2), both with stride S / 2; an alpha plane has
// stride S.  Sample (x, y) has its chroma at (x / 2, y / 2).
#pragma once
#include <stdint.h>

// Converts 4 x groups pixels of luminance row 0 into output row 0 and of row 1 into output row 1
// with shared chroma, advancing every cursor past them.  Even phase: the first pixel is an even
// column.  Odd phase: it is an odd column; on return the chroma cursors point at the sample of
// the last pixel converted.
typedef void (*RowPairRoutine)(uint32_t groups);
// Converts count pixels of both rows; chroma advances after every odd column.  Returns
// startColumn + count.
typedef uint32_t (*EdgeRoutine)(uint32_t count, uint32_t startColumn);
// The same for row 0 only.
typedef void (*OneRowRoutine)(uint32_t startColumn, uint32_t count);

struct RowPairEntry {
  uint32_t groupShift;   // 2: any multiple of four pixels; 3: multiples of eight
  RowPairRoutine routine;
};

struct ScalarPair {
  OneRowRoutine oneRow;
  EdgeRoutine edge;
};

enum RowPairSlot {
  kPair1xEven, kPair1xOdd, kPair1xGrey, kPair2xEven, kPair2xOdd, kPair2xGrey, kRowPairSlots
};
enum ScalarSlot {
  kScalar1x, kScalar1xGrey, kScalar2xW, kScalar2xWGrey,
  kScalar2xH, kScalar2xHGrey, kScalar2xBoth, kScalar2xBothGrey, kScalarSlots
};
// Tuning word index: + 1 for MMX, + 2 for grey, + 4 for the second scale (2x both for the pair
// words, 2x width for the lead words).
inline uint32_t TuningIndex(bool mmx, bool grey, bool second) {
  return (mmx ? 1u : 0u) + (grey ? 2u : 0u) + (second ? 4u : 0u);
}

enum RowPairVariant : uint32_t { kVariantNotChosen, kVariantMmx, kVariantSse2 };

struct BlitFormat {
  uint32_t bytesPerPixel;
  RowPairEntry intRoutines[kRowPairSlots];
  // The MMX arithmetic's routines in use, filled at the format's first MMX conversion from one of
  // the two sets below (EnsureRowPairVariant); a slot without an SSE2 routine keeps the MMX one.
  RowPairEntry mmxRoutines[kRowPairSlots];
  RowPairEntry mmxOnlyRoutines[kRowPairSlots];   // MMX instructions alone: the reference
  RowPairEntry sse2Routines[kRowPairSlots];      // the same bytes, more pixels per instruction
  uint32_t rowPairVariant;                       // the set mmxRoutines holds (RowPairVariant)
  uint32_t pairTuning[8];   // PairTuningWord
  uint32_t leadTuning[8];   // LeadTuningWord
  // The edge pixels follow the same arithmetic as the row-pair routines beside them, so each
  // path has its scalar routines and the lead choice never changes a pixel.
  ScalarPair intScalar[kScalarSlots];
  ScalarPair mmxScalar[kScalarSlots];
};

struct BlitCursors {
  uint8_t* out0;
  uint8_t* out1;
  const uint8_t* luma0;
  const uint8_t* luma1;
  const uint8_t* chromaU;
  const uint8_t* chromaV;
  const uint8_t* alpha0;
  const uint8_t* alpha1;
  intptr_t rowStep;   // one destination pitch: an output row to its duplicate below
};

extern BlitCursors g_cursors;

// The formats, one per SurfaceType 1 to 14 (9 to 12 share one).
extern BlitFormat g_formatBgr24, g_formatRgb24, g_formatBgrx32, g_formatRgbx32, g_formatBgra32,
    g_formatRgba32, g_formatArgb4444, g_formatArgb1555, g_format16, g_formatYUY2, g_formatUYVY;
