// MMX row-pair routines: four pixels of each row per step (eight for grey), chroma words from the
// packed tables, sums clamped to 0..255 by saturation.  Each routine clears the MMX state before
// it returns, so no caller ever meets a dirty floating-point stack.
#pragma once
#include <mmintrin.h>
#include <stdint.h>
#include <string.h>

#include "display/blit_format.h"
#include "display/pixel_kernels.h"
#include "display/yuv_tables.h"

namespace pixel {

inline __m64 Load32(const uint8_t* p) {
  int32_t v;
  memcpy(&v, p, 4);
  return _mm_cvtsi32_si64(v);
}
inline __m64 Load64(const uint8_t* p) {
  __m64 v;
  memcpy(&v, p, 8);
  return v;
}
inline void Put64(uint8_t* p, __m64 v) { memcpy(p, &v, 8); }
inline void Put32(uint8_t* p, __m64 v) {
  int32_t x = _mm_cvtsi64_si32(v);
  memcpy(p, &x, 4);
}
inline __m64 PairWords(uint32_t a, uint32_t b) {
  return _mm_unpacklo_pi32(_mm_cvtsi32_si64((int)a), _mm_cvtsi32_si64((int)b));
}
// max(Y - 16, 0) x 4 x 19077 >> 16 for four samples.
inline __m64 MmxLumaWords(__m64 y) {
  y = _mm_subs_pu16(y, _mm_set1_pi16(16));
  return _mm_mulhi_pi16(_mm_slli_pi16(y, 2), _mm_set1_pi16(19077));
}
inline __m64 LumaWordsAt(const uint8_t* y) {
  return MmxLumaWords(_mm_unpacklo_pi8(Load32(y), _mm_setzero_si64()));
}
// Clamp words to 0..255 through the saturation pivot.
inline __m64 SatWords(__m64 x) {
  const __m64 pivot = _mm_set1_pi16(0x7F00);
  return _mm_subs_pu16(_mm_adds_pi16(x, pivot), pivot);
}

struct ChromaWords {
  __m64 cb, cg, cr;
};

// Four pixels' chroma contributions.  Even phase: samples 0, 0, 1, 1; odd phase: 0, 1, 1, 2.
template <bool kOdd>
inline ChromaWords ChromaWordsAt(const uint8_t* u, const uint8_t* v) {
  const ChromaSet& s = g_yuv.working;
  ChromaWords c;
  if (!kOdd) {
    c.cb = PairWords(s.cbToBluePacked[u[0]], s.cbToBluePacked[u[1]]);
    c.cr = PairWords(s.crToRedPacked[v[0]], s.crToRedPacked[v[1]]);
    c.cg = _mm_add_pi16(PairWords(s.crToGreenPacked[v[0]], s.crToGreenPacked[v[1]]),
                        PairWords(s.cbToGreenPacked[u[0]], s.cbToGreenPacked[u[1]]));
  } else {
    auto mix = [](const uint32_t* t, const uint8_t* x, int i) {
      return (t[x[i]] & 0xFFFFu) | (t[x[i + 1]] & 0xFFFF0000u);
    };
    c.cb = PairWords(mix(s.cbToBluePacked, u, 0), mix(s.cbToBluePacked, u, 1));
    c.cr = PairWords(mix(s.crToRedPacked, v, 0), mix(s.crToRedPacked, v, 1));
    c.cg = _mm_add_pi16(PairWords(mix(s.crToGreenPacked, v, 0), mix(s.crToGreenPacked, v, 1)),
                        PairWords(mix(s.cbToGreenPacked, u, 0), mix(s.cbToGreenPacked, u, 1)));
  }
  return c;
}

// Twelve bytes of four 24-bit pixels from two pairs of 32-bit pixels whose top bytes are 0.
inline void Store24x4(uint8_t* o, __m64 p01, __m64 p23) {
  const __m64 lo32 = _mm_set_pi32(0, -1);
  __m64 q = _mm_or_si64(_mm_and_si64(p01, lo32), _mm_slli_si64(_mm_srli_si64(p01, 32), 24));
  q = _mm_or_si64(q, _mm_slli_si64(p23, 48));
  __m64 r = _mm_or_si64(_mm_srli_si64(_mm_and_si64(p23, lo32), 16),
                        _mm_slli_si64(_mm_srli_si64(p23, 32), 8));
  Put64(o, q);
  Put32(o + 8, r);
}

// Stores four 32-bit pixels held as two pairs, once or each twice.
template <bool kWide>
inline void Store32x4(uint8_t* o, __m64 p01, __m64 p23) {
  if (!kWide) {
    Put64(o, p01);
    Put64(o + 8, p23);
  } else {
    Put64(o, _mm_unpacklo_pi32(p01, p01));
    Put64(o + 8, _mm_unpackhi_pi32(p01, p01));
    Put64(o + 16, _mm_unpacklo_pi32(p23, p23));
    Put64(o + 24, _mm_unpackhi_pi32(p23, p23));
  }
}

template <bool kWide>
inline void Store24From32(uint8_t* o, __m64 p01, __m64 p23) {
  if (!kWide) {
    Store24x4(o, p01, p23);
  } else {
    Store24x4(o, _mm_unpacklo_pi32(p01, p01), _mm_unpackhi_pi32(p01, p01));
    Store24x4(o + 12, _mm_unpacklo_pi32(p23, p23), _mm_unpackhi_pi32(p23, p23));
  }
}

template <bool kWide>
inline void Store16x4(uint8_t* o, __m64 px) {
  if (!kWide) {
    Put64(o, px);
  } else {
    Put64(o, _mm_unpacklo_pi16(px, px));
    Put64(o + 8, _mm_unpackhi_pi16(px, px));
  }
}

// ---- 24- and 32-bit layouts ---------------------------------------------------------------------
// kBytes 3 or 4; kSwap: red in the low byte; kAlpha: alpha from the plane in the top byte.
template <uint32_t kBytesPerPixel, bool kSwap, bool kAlpha>
struct MmxRgb {
  static const uint32_t kBytes = kBytesPerPixel;
  static const bool kHasAlpha = kAlpha;

  template <bool kWide>
  static void Write(uint8_t* o, __m64 lo, __m64 hi) {
    if (kBytes == 4) Store32x4<kWide>(o, lo, hi);
    else Store24From32<kWide>(o, lo, hi);
  }
  // Sums of both rows (b, g, r words per row) to pixels.
  template <bool kWide>
  static void Colour(uint8_t* o0, uint8_t* o1, const uint8_t* a0, const uint8_t* a1, __m64 b0,
                     __m64 g0, __m64 r0, __m64 b1, __m64 g1, __m64 r1) {
    if (kSwap) {
      __m64 t0 = b0, t1 = b1;
      b0 = r0;
      b1 = r1;
      r0 = t0;
      r1 = t1;
    }
    __m64 b8 = _mm_packs_pu16(b0, b1);
    __m64 g8 = _mm_packs_pu16(g0, g1);
    __m64 bg = _mm_unpacklo_pi8(b8, g8), ra0, ra1;
    if (kAlpha) {
      __m64 r8 = _mm_packs_pu16(r0, r1);
      __m64 a8 = _mm_unpacklo_pi32(Load32(a0), Load32(a1));
      ra0 = _mm_unpacklo_pi8(r8, a8);
      ra1 = _mm_unpackhi_pi8(r8, a8);
    } else {
      // With a zero top byte the third channel's clamped words are already its byte pairs.
      ra0 = SatWords(r0);
      ra1 = SatWords(r1);
    }
    Write<kWide>(o0, _mm_unpacklo_pi16(bg, ra0), _mm_unpackhi_pi16(bg, ra0));
    bg = _mm_unpackhi_pi8(b8, g8);
    Write<kWide>(o1, _mm_unpacklo_pi16(bg, ra1), _mm_unpackhi_pi16(bg, ra1));
  }
  // Eight pixels of one row from the eight luminance words lo, hi.
  template <bool kWide>
  static void Grey(uint8_t* o, const uint8_t* a, __m64 lo, __m64 hi) {
    __m64 g8 = _mm_packs_pu16(MmxLumaWords(lo), MmxLumaWords(hi));
    __m64 a8 = kAlpha ? Load64(a) : _mm_setzero_si64();
    const uint32_t step = kWide ? 8 * kBytes : 4 * kBytes;
    __m64 gg = _mm_unpacklo_pi8(g8, g8), ga = _mm_unpacklo_pi8(g8, a8);
    Write<kWide>(o, _mm_unpacklo_pi16(gg, ga), _mm_unpackhi_pi16(gg, ga));
    gg = _mm_unpackhi_pi8(g8, g8);
    ga = _mm_unpackhi_pi8(g8, a8);
    Write<kWide>(o + step, _mm_unpacklo_pi16(gg, ga), _mm_unpackhi_pi16(gg, ga));
  }
};

// ---- 16-bit layouts -----------------------------------------------------------------------------
// kKind 0: the fields YUV_init built for the type; 1: Argb4444; 2: Argb1555.
template <int kKind>
struct Mmx16 {
  static const uint32_t kBytes = 2;
  static const bool kHasAlpha = kKind != 0;

  static __m64 Count(uint32_t fixed4444, uint32_t fixed1555, uint16_t built) {
    return _mm_cvtsi32_si64(kKind == 1 ? (int)fixed4444 : (kKind == 2 ? (int)fixed1555 : built));
  }
  static __m64 AlphaWords(const uint8_t* a) {
    if (!kHasAlpha) return _mm_setzero_si64();
    __m64 w = _mm_unpacklo_pi8(Load32(a), _mm_setzero_si64());
    w = _mm_and_si64(w, _mm_set1_pi16(kKind == 1 ? 0xF0 : 0x80));
    return _mm_slli_pi16(w, 8);
  }
  static __m64 Pack(__m64 b, __m64 g, __m64 r) {
    __m64 rb = Count(4, 3, g_yuv.mmxShiftRight[0]), rg = Count(4, 3, g_yuv.mmxShiftRight[1]);
    __m64 rr = Count(4, 3, g_yuv.mmxShiftRight[2]);
    __m64 lg = Count(4, 5, g_yuv.mmxShiftLeft[1]), lr = Count(8, 10, g_yuv.mmxShiftLeft[2]);
    __m64 px = _mm_srl_pi16(SatWords(b), rb);
    px = _mm_or_si64(px, _mm_sll_pi16(_mm_srl_pi16(SatWords(g), rg), lg));
    return _mm_or_si64(px, _mm_sll_pi16(_mm_srl_pi16(SatWords(r), rr), lr));
  }
  template <bool kWide>
  static void Colour(uint8_t* o0, uint8_t* o1, const uint8_t* a0, const uint8_t* a1, __m64 b0,
                     __m64 g0, __m64 r0, __m64 b1, __m64 g1, __m64 r1) {
    Store16x4<kWide>(o0, _mm_or_si64(Pack(b0, g0, r0), AlphaWords(a0)));
    Store16x4<kWide>(o1, _mm_or_si64(Pack(b1, g1, r1), AlphaWords(a1)));
  }
  static __m64 GreyWords(__m64 y) {
    const __m64 pivot = _mm_set1_pi16(g_yuv.greyPivot);
    __m64 g = _mm_mulhi_pi16(_mm_subs_pu16(y, _mm_set1_pi16(16)), _mm_set1_pi16(g_yuv.greyScale));
    g = _mm_subs_pu16(_mm_adds_pi16(g, pivot), pivot);
    return _mm_mullo_pi16(g, _mm_set1_pi16(g_yuv.greyMultiplier));
  }
  template <bool kWide>
  static void Grey(uint8_t* o, const uint8_t* a, __m64 lo, __m64 hi) {
    const uint32_t step = kWide ? 16 : 8;
    Store16x4<kWide>(o, _mm_or_si64(GreyWords(lo), AlphaWords(a)));
    Store16x4<kWide>(o + step, _mm_or_si64(GreyWords(hi), AlphaWords(a ? a + 4 : a)));
  }
};

template <class S, bool kWide>
inline void AdvanceOutputs(BlitCursors& k, uint32_t pixels) {
  const uint32_t step = pixels * S::kBytes * (kWide ? 2 : 1);
  k.out0 += step;
  k.out1 += step;
  k.luma0 += pixels;
  k.luma1 += pixels;
  if (S::kHasAlpha) {
    k.alpha0 += pixels;
    k.alpha1 += pixels;
  }
}

template <class S, bool kOdd, bool kWide>
void MmxRowPairT(uint32_t groups) {
  BlitCursors k = g_cursors;  // a local copy, so the output stores cannot alias the cursors
  for (uint32_t n = 0; n < groups; n++) {
    ChromaWords c = ChromaWordsAt<kOdd>(k.chromaU, k.chromaV);
    __m64 l0 = LumaWordsAt(k.luma0), l1 = LumaWordsAt(k.luma1);
    S::template Colour<kWide>(k.out0, k.out1, k.alpha0, k.alpha1, _mm_add_pi16(l0, c.cb),
                              _mm_add_pi16(l0, c.cg), _mm_add_pi16(l0, c.cr),
                              _mm_add_pi16(l1, c.cb), _mm_add_pi16(l1, c.cg),
                              _mm_add_pi16(l1, c.cr));
    AdvanceOutputs<S, kWide>(k, 4);
    k.chromaU += 2;
    k.chromaV += 2;
  }
  g_cursors = k;
  _mm_empty();
}

// Eight pixels per step: the driver gives an even number of four-pixel groups.
template <class S, bool kWide>
void MmxGreyRowPairT(uint32_t groups) {
  BlitCursors k = g_cursors;  // a local copy, so the output stores cannot alias the cursors
  const __m64 zero = _mm_setzero_si64();
  for (uint32_t n = 0; n < groups; n += 2) {
    __m64 y = Load64(k.luma0);
    S::template Grey<kWide>(k.out0, k.alpha0, _mm_unpacklo_pi8(y, zero), _mm_unpackhi_pi8(y, zero));
    y = Load64(k.luma1);
    S::template Grey<kWide>(k.out1, k.alpha1, _mm_unpacklo_pi8(y, zero), _mm_unpackhi_pi8(y, zero));
    AdvanceOutputs<S, kWide>(k, 8);
  }
  k.chromaU += 2 * groups;
  k.chromaV += 2 * groups;
  _mm_empty();
  g_cursors = k;
}

template <class S>
constexpr RowPairSet MmxRowPairs() {
  RowPairSet s = {};
  RowPairEntry* r = s.e;
  r[kPair1xEven] = {2, MmxRowPairT<S, false, false>};
  r[kPair1xOdd] = {2, MmxRowPairT<S, true, false>};
  r[kPair1xGrey] = {3, MmxGreyRowPairT<S, false>};
  r[kPair2xEven] = {2, MmxRowPairT<S, false, true>};
  r[kPair2xOdd] = {2, MmxRowPairT<S, true, true>};
  r[kPair2xGrey] = {3, MmxGreyRowPairT<S, true>};
  return s;
}

}  // namespace pixel
