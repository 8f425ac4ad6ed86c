// SSE2 form of the packed YUV row pairs (YUY2: Y0 U Y1 V; UYVY: U Y0 V Y1): the samples are
// moved exactly as the MMX routine moves them, sixteen pixels of each row per step, with a last
// half step of eight (the driver gives an even number of groups).
#pragma once
#include <emmintrin.h>
#include <stdint.h>
#include <string.h>

#include "display/blit_format.h"
#include "display/pixel_mmx.h"
#include "display/pixel_sse2.h"

namespace pixel {

// Two bytes a pixel, no alpha plane: what AdvanceOutputs needs to know of a packed layout.
struct PackedPixels {
  static const uint32_t kBytes = 2;
  static const bool kHasAlpha = false;
};

inline __m128i LoadBytes4(const uint8_t* p) {
  int32_t v;
  memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}

// Pixels of one row from luminance bytes y and chroma bytes uv (U, V alternating): sixteen when
// kHalves is 2, eight (the low halves) when it is 1.
template <bool kUyvy, bool kWide, int kHalves>
inline void PutPackedRow(uint8_t* o, __m128i y, __m128i uv) {
  auto lo = [](__m128i a, __m128i c) { return kUyvy ? _mm_unpacklo_epi8(c, a) : _mm_unpacklo_epi8(a, c); };
  auto hi = [](__m128i a, __m128i c) { return kUyvy ? _mm_unpackhi_epi8(c, a) : _mm_unpackhi_epi8(a, c); };
  if (!kWide) {
    Put128(o, lo(y, uv));
    if (kHalves == 2) Put128(o + 16, hi(y, uv));
    return;
  }
  // Each source pixel becomes a whole pair with its own chroma sample.
  const __m128i ya = _mm_unpacklo_epi8(y, y), ca = _mm_unpacklo_epi16(uv, uv);
  Put128(o, lo(ya, ca));
  Put128(o + 16, hi(ya, ca));
  if (kHalves == 2) {
    const __m128i yb = _mm_unpackhi_epi8(y, y), cb = _mm_unpackhi_epi16(uv, uv);
    Put128(o + 32, lo(yb, cb));
    Put128(o + 48, hi(yb, cb));
  }
}

// One step over both rows: sixteen pixels of each when kHalves is 2, eight when it is 1.
template <bool kUyvy, bool kGrey, bool kWide, int kHalves>
inline void PackedStep(BlitCursors& k) {
  auto load = [](const uint8_t* p) { return kHalves == 2 ? LoadLow64(p) : LoadBytes4(p); };
  const __m128i uv = kGrey ? _mm_set1_epi8((char)0x80) : _mm_unpacklo_epi8(load(k.chromaU), load(k.chromaV));
  PutPackedRow<kUyvy, kWide, kHalves>(k.out0, kHalves == 2 ? Load128(k.luma0) : LoadLow64(k.luma0), uv);
  PutPackedRow<kUyvy, kWide, kHalves>(k.out1, kHalves == 2 ? Load128(k.luma1) : LoadLow64(k.luma1), uv);
  AdvanceOutputs<PackedPixels, kWide>(k, 8 * kHalves);
  k.chromaU += 4 * kHalves;
  k.chromaV += 4 * kHalves;
}

template <bool kUyvy, bool kGrey, bool kWide>
void PackedRowPairSse2(uint32_t groups) {
  BlitCursors k = g_cursors;  // a local copy, so the output stores cannot alias the cursors
  uint32_t n = 0;
  for (; n + 4 <= groups; n += 4) PackedStep<kUyvy, kGrey, kWide, 2>(k);
  if (n < groups) PackedStep<kUyvy, kGrey, kWide, 1>(k);
  g_cursors = k;
}

}  // namespace pixel
