// SSE2 forms of the MMX row-pair routines: the same packed-table reads, word additions,
// saturations and shifts, on eight pixels of each row per step where MMX takes four, with the two
// rows side by side in one register wherever MMX puts them in one, so every byte equals the MMX
// routine's.  The eight live registers fit the i686 register file.  A colour count of an odd
// number of groups ends with one step of the MMX routine itself, so the group sizes the driver
// sees do not change.
#pragma once
#include <emmintrin.h>
#include <stdint.h>
#include <string.h>

#include "display/blit_format.h"
#include "display/pixel_kernels.h"
#include "display/pixel_mmx.h"
#include "display/yuv_tables.h"

namespace pixel {

inline __m128i Load128(const uint8_t* p) { return _mm_loadu_si128((const __m128i*)p); }
inline __m128i LoadLow64(const uint8_t* p) { return _mm_loadl_epi64((const __m128i*)p); }
inline void Put128(uint8_t* p, __m128i v) { _mm_storeu_si128((__m128i*)p, v); }
inline void PutLow64(uint8_t* p, __m128i v) { _mm_storel_epi64((__m128i*)p, v); }
// Eight bytes of each row: row 0 in the low half, row 1 in the high half.
inline __m128i LoadRows64(const uint8_t* p0, const uint8_t* p1) {
  return _mm_unpacklo_epi64(LoadLow64(p0), LoadLow64(p1));
}

// Eight words of each row.
struct TwoRows {
  __m128i top, bottom;
};
inline TwoRows Widen(__m128i bytes) {
  const __m128i zero = _mm_setzero_si128();
  return {_mm_unpacklo_epi8(bytes, zero), _mm_unpackhi_epi8(bytes, zero)};
}

// max(Y - 16, 0) x 4 x 19077 >> 16, as MmxLumaWords.
inline __m128i LumaWords8(__m128i y) {
  y = _mm_subs_epu16(y, _mm_set1_epi16(16));
  return _mm_mulhi_epi16(_mm_slli_epi16(y, 2), _mm_set1_epi16(19077));
}
// Clamp to 0..255 through the saturation pivot, as SatWords.
inline __m128i SatWords8(__m128i x) {
  const __m128i pivot = _mm_set1_epi16(0x7F00);
  return _mm_subs_epu16(_mm_adds_epi16(x, pivot), pivot);
}

// One table's words for eight pixels from the packed entries of their chroma samples, read as
// the MMX routine reads them.  Even phase: entries 0, 1, 2, 3 whole (samples 0 0 1 1 2 2 3 3).
// Odd phase: each word pair takes its low half from entry i and its high half from entry i + 1
// (samples 0 1 1 2 2 3 3 4).
template <bool kOdd>
inline __m128i PhaseWords(const uint32_t* t, const uint8_t* x) {
  const __m128i e = _mm_setr_epi32((int)t[x[0]], (int)t[x[1]], (int)t[x[2]], (int)t[x[3]]);
  if (!kOdd) return e;
  const __m128i next = _mm_or_si128(_mm_srli_si128(e, 4), _mm_slli_si128(_mm_cvtsi32_si128((int)t[x[4]]), 12));
  const __m128i low = _mm_set1_epi32(0xFFFF);
  return _mm_or_si128(_mm_and_si128(e, low), _mm_andnot_si128(low, next));
}

struct ChromaWords8 {
  __m128i cb, cg, cr;
};

template <bool kOdd>
inline ChromaWords8 ChromaWords8At(const uint8_t* u, const uint8_t* v) {
  const ChromaSet& s = g_yuv.working;
  ChromaWords8 c;
  c.cb = PhaseWords<kOdd>(s.cbToBluePacked, u);
  c.cr = PhaseWords<kOdd>(s.crToRedPacked, v);
  c.cg = _mm_add_epi16(PhaseWords<kOdd>(s.crToGreenPacked, v), PhaseWords<kOdd>(s.cbToGreenPacked, u));
  return c;
}

// Four 32-bit pixels to twelve bytes (bytes 0 to 11; the rest 0); their top bytes must be 0.
inline __m128i Pack24x4(__m128i p) {
  const __m128i lo32 = _mm_set_epi32(0, -1, 0, -1);
  const __m128i t = _mm_or_si128(_mm_and_si128(p, lo32), _mm_slli_epi64(_mm_srli_epi64(p, 32), 24));
  return _mm_or_si128(_mm_move_epi64(t), _mm_slli_si128(_mm_srli_si128(t, 8), 6));
}

// ---- 24- and 32-bit layouts ---------------------------------------------------------------------
template <uint32_t kBytesPerPixel, bool kSwap, bool kAlpha>
struct Sse2Rgb {
  typedef MmxRgb<kBytesPerPixel, kSwap, kAlpha> Mmx;
  static const uint32_t kBytes = kBytesPerPixel;
  static const bool kHasAlpha = kAlpha;

  // Eight pixels held as two registers of four 32-bit pixels.
  static void Store(uint8_t* o, __m128i p03, __m128i p47) {
    if (kBytes == 4) {
      Put128(o, p03);
      Put128(o + 16, p47);
    } else {
      const __m128i a = Pack24x4(p03), b = Pack24x4(p47);
      Put128(o, _mm_or_si128(a, _mm_slli_si128(b, 12)));
      PutLow64(o + 16, _mm_srli_si128(b, 4));
    }
  }
  // Eight pixels of one row from its channel byte pairs: bg holds (b, g), ra (r, a) per pixel.
  template <bool kWide>
  static void Write(uint8_t* o, __m128i bg, __m128i ra) {
    const __m128i p03 = _mm_unpacklo_epi16(bg, ra), p47 = _mm_unpackhi_epi16(bg, ra);
    if (!kWide) {
      Store(o, p03, p47);
    } else {
      Store(o, _mm_unpacklo_epi32(p03, p03), _mm_unpackhi_epi32(p03, p03));
      Store(o + 8 * kBytes, _mm_unpacklo_epi32(p47, p47), _mm_unpackhi_epi32(p47, p47));
    }
  }
  // Eight pixels of each row from the sums of luminance and chroma.
  template <bool kWide>
  void Colour(uint8_t* o0, uint8_t* o1, const uint8_t* a0, const uint8_t* a1, const TwoRows& b,
              const TwoRows& g, const TwoRows& r) const {
    const TwoRows& first = kSwap ? r : b;   // the channel of the low byte
    const TwoRows& third = kSwap ? b : r;
    const __m128i b8 = _mm_packus_epi16(first.top, first.bottom);
    const __m128i g8 = _mm_packus_epi16(g.top, g.bottom);
    __m128i ra0, ra1;
    if (kAlpha) {
      const __m128i r8 = _mm_packus_epi16(third.top, third.bottom), a8 = LoadRows64(a0, a1);
      ra0 = _mm_unpacklo_epi8(r8, a8);
      ra1 = _mm_unpackhi_epi8(r8, a8);
    } else {
      // With a zero top byte the third channel's clamped words are already its byte pairs.
      ra0 = SatWords8(third.top);
      ra1 = SatWords8(third.bottom);
    }
    Write<kWide>(o0, _mm_unpacklo_epi8(b8, g8), ra0);
    Write<kWide>(o1, _mm_unpackhi_epi8(b8, g8), ra1);
  }
  // Eight pixels of each row from the raw luminance words.
  template <bool kWide>
  void Grey(uint8_t* o0, uint8_t* o1, const uint8_t* a0, const uint8_t* a1, const TwoRows& y) const {
    const __m128i g8 = _mm_packus_epi16(LumaWords8(y.top), LumaWords8(y.bottom));
    const __m128i a8 = kAlpha ? LoadRows64(a0, a1) : _mm_setzero_si128();
    Write<kWide>(o0, _mm_unpacklo_epi8(g8, g8), _mm_unpacklo_epi8(g8, a8));
    Write<kWide>(o1, _mm_unpackhi_epi8(g8, g8), _mm_unpackhi_epi8(g8, a8));
  }
};

// ---- 16-bit layouts -----------------------------------------------------------------------------
// The shift counts and grey constants are read once per routine call rather than once per step:
// the output stores may alias anything, so the compiler would reload them from the tables.
template <int kKind>
struct Sse216 {
  typedef Mmx16<kKind> Mmx;
  static const uint32_t kBytes = 2;
  static const bool kHasAlpha = kKind != 0;

  __m128i rb, rg, rr, lg, lr;
  __m128i greyPivot, greyScale, greyMultiplier;

  static __m128i Count(uint32_t fixed4444, uint32_t fixed1555, uint16_t built) {
    return _mm_cvtsi32_si128(kKind == 1 ? (int)fixed4444 : (kKind == 2 ? (int)fixed1555 : built));
  }
  Sse216()
      : rb(Count(4, 3, g_yuv.mmxShiftRight[0])), rg(Count(4, 3, g_yuv.mmxShiftRight[1])),
        rr(Count(4, 3, g_yuv.mmxShiftRight[2])), lg(Count(4, 5, g_yuv.mmxShiftLeft[1])),
        lr(Count(8, 10, g_yuv.mmxShiftLeft[2])), greyPivot(_mm_set1_epi16(g_yuv.greyPivot)),
        greyScale(_mm_set1_epi16(g_yuv.greyScale)),
        greyMultiplier(_mm_set1_epi16(g_yuv.greyMultiplier)) {}

  static __m128i AlphaWords8(const uint8_t* a) {
    __m128i w = _mm_unpacklo_epi8(LoadLow64(a), _mm_setzero_si128());
    w = _mm_and_si128(w, _mm_set1_epi16(kKind == 1 ? 0xF0 : 0x80));
    return _mm_slli_epi16(w, 8);
  }
  __m128i Pack(__m128i b, __m128i g, __m128i r) const {
    __m128i px = _mm_srl_epi16(SatWords8(b), rb);
    px = _mm_or_si128(px, _mm_sll_epi16(_mm_srl_epi16(SatWords8(g), rg), lg));
    return _mm_or_si128(px, _mm_sll_epi16(_mm_srl_epi16(SatWords8(r), rr), lr));
  }
  __m128i GreyWords8(__m128i y) const {
    __m128i g = _mm_mulhi_epi16(_mm_subs_epu16(y, _mm_set1_epi16(16)), greyScale);
    g = _mm_subs_epu16(_mm_adds_epi16(g, greyPivot), greyPivot);
    return _mm_mullo_epi16(g, greyMultiplier);
  }
  // Eight pixels of one row with their alpha, once or each twice.
  template <bool kWide>
  static void Write(uint8_t* o, const uint8_t* a, __m128i px) {
    if (kHasAlpha) px = _mm_or_si128(px, AlphaWords8(a));
    if (!kWide) {
      Put128(o, px);
    } else {
      Put128(o, _mm_unpacklo_epi16(px, px));
      Put128(o + 16, _mm_unpackhi_epi16(px, px));
    }
  }
  template <bool kWide>
  void Colour(uint8_t* o0, uint8_t* o1, const uint8_t* a0, const uint8_t* a1, const TwoRows& b,
              const TwoRows& g, const TwoRows& r) const {
    Write<kWide>(o0, a0, Pack(b.top, g.top, r.top));
    Write<kWide>(o1, a1, Pack(b.bottom, g.bottom, r.bottom));
  }
  template <bool kWide>
  void Grey(uint8_t* o0, uint8_t* o1, const uint8_t* a0, const uint8_t* a1, const TwoRows& y) const {
    Write<kWide>(o0, a0, GreyWords8(y.top));
    Write<kWide>(o1, a1, GreyWords8(y.bottom));
  }
};

// ---- Row-pair routines --------------------------------------------------------------------------
inline TwoRows AddChroma(const TwoRows& l, __m128i c) {
  return {_mm_add_epi16(l.top, c), _mm_add_epi16(l.bottom, c)};
}

// Eight pixels of each row per step (two groups); an odd last group goes to the MMX routine.
template <class S, bool kOdd, bool kWide>
void Sse2RowPairT(uint32_t groups) {
  BlitCursors k = g_cursors;  // a local copy, so the output stores cannot alias the cursors
  const S s;
  for (uint32_t n = 0; n < groups / 2; n++) {
    const ChromaWords8 c = ChromaWords8At<kOdd>(k.chromaU, k.chromaV);
    const TwoRows y = Widen(LoadRows64(k.luma0, k.luma1));
    const TwoRows l = {LumaWords8(y.top), LumaWords8(y.bottom)};
    s.template Colour<kWide>(k.out0, k.out1, k.alpha0, k.alpha1, AddChroma(l, c.cb),
                             AddChroma(l, c.cg), AddChroma(l, c.cr));
    AdvanceOutputs<S, kWide>(k, 8);
    k.chromaU += 4;
    k.chromaV += 4;
  }
  g_cursors = k;
  if (groups & 1) MmxRowPairT<typename S::Mmx, kOdd, kWide>(1);
}

// Eight pixels of each row per step: the driver gives an even number of groups.
template <class S, bool kWide>
void Sse2GreyRowPairT(uint32_t groups) {
  BlitCursors k = g_cursors;  // a local copy, so the output stores cannot alias the cursors
  const S s;
  for (uint32_t n = 0; n < groups; n += 2) {
    s.template Grey<kWide>(k.out0, k.out1, k.alpha0, k.alpha1, Widen(LoadRows64(k.luma0, k.luma1)));
    AdvanceOutputs<S, kWide>(k, 8);
  }
  k.chromaU += 2 * groups;
  k.chromaV += 2 * groups;
  g_cursors = k;
}

// The same slots and group sizes as MmxRowPairs.
template <class S>
constexpr RowPairSet Sse2RowPairs() {
  RowPairSet s = {};
  RowPairEntry* r = s.e;
  r[kPair1xEven] = {2, Sse2RowPairT<S, false, false>};
  r[kPair1xOdd] = {2, Sse2RowPairT<S, true, false>};
  r[kPair1xGrey] = {3, Sse2GreyRowPairT<S, false>};
  r[kPair2xEven] = {2, Sse2RowPairT<S, false, true>};
  r[kPair2xOdd] = {2, Sse2RowPairT<S, true, true>};
  r[kPair2xGrey] = {3, Sse2GreyRowPairT<S, true>};
  return s;
}

// A computed layout's BlitFormat: L its scalar layout, S its SSE2 layout (S::Mmx the MMX one).
template <class L, class S>
constexpr BlitFormat MakeSimdFormat() {
  return MakeFormat<L>(MmxRowPairs<typename S::Mmx>(), Sse2RowPairs<S>());
}

}  // namespace pixel
