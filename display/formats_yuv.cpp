// The BlitFormat records of the packed YUV layouts YUY2 (Y0 U Y1 V) and UYVY (U Y0 V Y1).  The
// samples are moved, not computed, so both paths give the same bytes.  Two pixels share one U and
// one V: at 1x only whole pairs are written and a lone pixel at either end of a run is skipped
// (its cursors still advance), so nothing outside the area is touched; at 2x width every source
// pixel is a whole pair.
#include <mmintrin.h>

#include "display/pixel_kernels.h"
#include "display/pixel_mmx.h"
#include "display/packed_sse2.h"

using namespace pixel;

namespace {

template <bool kUyvy>
inline void PutPair(uint8_t* o, uint8_t y0, uint8_t y1, uint8_t u, uint8_t v) {
  if (kUyvy) {
    o[0] = u; o[1] = y0; o[2] = v; o[3] = y1;
  } else {
    o[0] = y0; o[1] = u; o[2] = y1; o[3] = v;
  }
}

template <bool kUyvy, bool kGrey, bool kTall>
inline void PutPairScaled(uint8_t* o, uint8_t y0, uint8_t y1, const uint8_t* u, const uint8_t* v) {
  PutPair<kUyvy>(o, y0, y1, kGrey ? 0x80 : *u, kGrey ? 0x80 : *v);
  if (kTall) memcpy(o + g_cursors.rowStep, o, 4);
}

// One row of `count` pixels from `column` (row 1 too when kBoth); returns the advanced cursors.
template <bool kUyvy, bool kGrey, bool kWide, bool kTall, bool kBoth>
uint32_t PackedRun(uint32_t count, uint32_t column) {
  BlitCursors k = g_cursors;  // a local copy, so the output stores cannot alias the cursors
  for (uint32_t i = 0; i < count; i++) {
    uint32_t col = column + i;
    if (kWide) {
      PutPairScaled<kUyvy, kGrey, kTall>(k.out0, k.luma0[0], k.luma0[0], k.chromaU, k.chromaV);
      if (kBoth) PutPairScaled<kUyvy, kGrey, kTall>(k.out1, k.luma1[0], k.luma1[0], k.chromaU, k.chromaV);
      k.out0 += 4;
      if (kBoth) k.out1 += 4;
    } else {
      if (!(col & 1) && i + 1 < count) {
        PutPairScaled<kUyvy, kGrey, kTall>(k.out0, k.luma0[0], k.luma0[1], k.chromaU, k.chromaV);
        if (kBoth) PutPairScaled<kUyvy, kGrey, kTall>(k.out1, k.luma1[0], k.luma1[1], k.chromaU, k.chromaV);
      }
      k.out0 += 2;
      if (kBoth) k.out1 += 2;
    }
    k.luma0++;
    if (kBoth) k.luma1++;
    if (col & 1) {
      k.chromaU++;
      k.chromaV++;
    }
  }
  g_cursors = k;
  return column + count;
}

template <bool kUyvy, bool kGrey, bool kWide, bool kTall>
uint32_t PackedEdge(uint32_t count, uint32_t column) {
  return PackedRun<kUyvy, kGrey, kWide, kTall, true>(count, column);
}
template <bool kUyvy, bool kGrey, bool kWide, bool kTall>
void PackedOneRow(uint32_t column, uint32_t count) {
  PackedRun<kUyvy, kGrey, kWide, kTall, false>(count, column);
}

// Integer row pairs: four pixels (two pairs) of each row per group, even columns only.
template <bool kUyvy, bool kGrey, bool kWide>
void PackedRowPair(uint32_t groups) {
  PackedRun<kUyvy, kGrey, kWide, false, true>(4 * groups, 0);
}

// MMX row pairs: eight pixels of each row per step.
template <bool kUyvy, bool kGrey, bool kWide>
void PackedRowPairMmx(uint32_t groups) {
  BlitCursors k = g_cursors;  // a local copy, so the output stores cannot alias the cursors
  for (uint32_t n = 0; n < groups; n += 2) {
    __m64 uv = kGrey ? _mm_set1_pi8((char)0x80) : _mm_unpacklo_pi8(Load32(k.chromaU), Load32(k.chromaV));
    for (int row = 0; row < 2; row++) {
      uint8_t* o = row ? k.out1 : k.out0;
      __m64 y = Load64(row ? k.luma1 : k.luma0);
      if (!kWide) {
        Put64(o, kUyvy ? _mm_unpacklo_pi8(uv, y) : _mm_unpacklo_pi8(y, uv));
        Put64(o + 8, kUyvy ? _mm_unpackhi_pi8(uv, y) : _mm_unpackhi_pi8(y, uv));
      } else {
        __m64 ya = _mm_unpacklo_pi8(y, y), yb = _mm_unpackhi_pi8(y, y);
        __m64 ca = _mm_unpacklo_pi16(uv, uv), cb = _mm_unpackhi_pi16(uv, uv);
        Put64(o, kUyvy ? _mm_unpacklo_pi8(ca, ya) : _mm_unpacklo_pi8(ya, ca));
        Put64(o + 8, kUyvy ? _mm_unpackhi_pi8(ca, ya) : _mm_unpackhi_pi8(ya, ca));
        Put64(o + 16, kUyvy ? _mm_unpacklo_pi8(cb, yb) : _mm_unpacklo_pi8(yb, cb));
        Put64(o + 24, kUyvy ? _mm_unpackhi_pi8(cb, yb) : _mm_unpackhi_pi8(yb, cb));
      }
    }
    const uint32_t bytes = kWide ? 32 : 16;
    k.out0 += bytes;
    k.out1 += bytes;
    k.luma0 += 8;
    k.luma1 += 8;
    k.chromaU += 4;
    k.chromaV += 4;
  }
  _mm_empty();
  g_cursors = k;
}

template <bool kUyvy>
constexpr BlitFormat MakePackedFormat() {
  BlitFormat f = {};
  f.bytesPerPixel = 2;
  // The areas of these layouts start on even columns, so the odd phase is the even one.
  f.intRoutines[kPair1xEven] = {2, PackedRowPair<kUyvy, false, false>};
  f.intRoutines[kPair1xOdd] = {2, PackedRowPair<kUyvy, false, false>};
  f.intRoutines[kPair1xGrey] = {2, PackedRowPair<kUyvy, true, false>};
  f.intRoutines[kPair2xEven] = {2, PackedRowPair<kUyvy, false, true>};
  f.intRoutines[kPair2xOdd] = {2, PackedRowPair<kUyvy, false, true>};
  f.intRoutines[kPair2xGrey] = {2, PackedRowPair<kUyvy, true, true>};
  f.mmxRoutines[kPair1xEven] = {3, PackedRowPairMmx<kUyvy, false, false>};
  f.mmxRoutines[kPair1xOdd] = {3, PackedRowPairMmx<kUyvy, false, false>};
  f.mmxRoutines[kPair1xGrey] = {3, PackedRowPairMmx<kUyvy, true, false>};
  f.mmxRoutines[kPair2xEven] = {3, PackedRowPairMmx<kUyvy, false, true>};
  f.mmxRoutines[kPair2xOdd] = {3, PackedRowPairMmx<kUyvy, false, true>};
  f.mmxRoutines[kPair2xGrey] = {3, PackedRowPairMmx<kUyvy, true, true>};
  for (int i = 0; i < kRowPairSlots; i++) f.mmxOnlyRoutines[i] = f.mmxRoutines[i];
  f.sse2Routines[kPair1xEven] = {3, PackedRowPairSse2<kUyvy, false, false>};
  f.sse2Routines[kPair1xOdd] = {3, PackedRowPairSse2<kUyvy, false, false>};
  f.sse2Routines[kPair1xGrey] = {3, PackedRowPairSse2<kUyvy, true, false>};
  f.sse2Routines[kPair2xEven] = {3, PackedRowPairSse2<kUyvy, false, true>};
  f.sse2Routines[kPair2xOdd] = {3, PackedRowPairSse2<kUyvy, false, true>};
  f.sse2Routines[kPair2xGrey] = {3, PackedRowPairSse2<kUyvy, true, true>};
  ScalarPair* s = f.intScalar;
  s[kScalar1x] = {PackedOneRow<kUyvy, false, false, false>, PackedEdge<kUyvy, false, false, false>};
  s[kScalar1xGrey] = {PackedOneRow<kUyvy, true, false, false>, PackedEdge<kUyvy, true, false, false>};
  s[kScalar2xW] = {PackedOneRow<kUyvy, false, true, false>, PackedEdge<kUyvy, false, true, false>};
  s[kScalar2xWGrey] = {PackedOneRow<kUyvy, true, true, false>, PackedEdge<kUyvy, true, true, false>};
  s[kScalar2xH] = {PackedOneRow<kUyvy, false, false, true>, PackedEdge<kUyvy, false, false, true>};
  s[kScalar2xHGrey] = {PackedOneRow<kUyvy, true, false, true>, PackedEdge<kUyvy, true, false, true>};
  s[kScalar2xBoth] = {PackedOneRow<kUyvy, false, true, true>, PackedEdge<kUyvy, false, true, true>};
  s[kScalar2xBothGrey] = {PackedOneRow<kUyvy, true, true, true>, PackedEdge<kUyvy, true, true, true>};
  for (int i = 0; i < kScalarSlots; i++) f.mmxScalar[i] = f.intScalar[i];
  return f;
}

}  // namespace

BlitFormat g_formatYUY2 = MakePackedFormat<false>();
BlitFormat g_formatUYVY = MakePackedFormat<true>();
