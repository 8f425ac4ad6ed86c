// The per-pixel arithmetic of the two paths and the scalar routines built on it.  Included by the
// format files only; each instantiates the routines of its layouts.
#pragma once
#include <stdint.h>
#include <string.h>

#include "display/blit_format.h"
#include "display/yuv_tables.h"

namespace pixel {

struct Chroma {
  int32_t cb, cg, cr;   // blue, green and red contributions of the working tables
  uint8_t u, v;         // the raw samples (packed YUV layouts)
};

inline Chroma ChromaAt(const uint8_t* u, const uint8_t* v) {
  const ChromaSet& s = g_yuv.working;
  Chroma c;
  c.u = *u;
  c.v = *v;
  c.cb = s.cbToBlue[c.u];
  c.cg = s.crToGreen[c.v] + s.cbToGreen[c.u];
  c.cr = s.crToRed[c.v];
  return c;
}

inline uint32_t Sat8(int32_t v) { return v < 0 ? 0u : (v > 255 ? 255u : (uint32_t)v); }

// Integer path: luminance and chroma through the clamp tables.
struct IntFormula {
  static void Rgb(uint32_t y, const Chroma& c, uint32_t& r, uint32_t& g, uint32_t& b) {
    const uint8_t* lp = g_yuv.lumaClamp[y];
    r = lp[c.cr];
    g = lp[c.cg];
    b = lp[c.cb];
  }
  static uint32_t Grey8(uint32_t y) { return g_yuv.grey32[y] & 0xFF; }
  static uint32_t Pack16(uint32_t y, const Chroma& c) {
    int32_t l = kClampBase + g_yuv.luma[y];
    return g_yuv.fieldPlain[kFieldHigh][l + c.cr] | g_yuv.fieldPlain[kFieldMid][l + c.cg] |
           g_yuv.fieldPlain[kFieldLow][l + c.cb];
  }
  static uint32_t Grey16(uint32_t y) { return g_yuv.grey16[y]; }
};

// MMX arithmetic, one pixel at a time (edges, odd rows): the luminance is not clamped at 235.
struct MmxFormula {
  static void Rgb(uint32_t y, const Chroma& c, uint32_t& r, uint32_t& g, uint32_t& b) {
    int32_t l = MmxLuma(y);
    r = Sat8(l + c.cr);
    g = Sat8(l + c.cg);
    b = Sat8(l + c.cb);
  }
  static uint32_t Grey8(uint32_t y) {
    int32_t l = MmxLuma(y);
    return l > 255 ? 255u : (uint32_t)l;
  }
  static uint32_t Pack16(uint32_t y, const Chroma& c) {
    uint32_t r, g, b;
    Rgb(y, c, r, g, b);
    return ((r >> g_yuv.mmxShiftRight[2]) << g_yuv.mmxShiftLeft[2]) |
           ((g >> g_yuv.mmxShiftRight[1]) << g_yuv.mmxShiftLeft[1]) |
           (b >> g_yuv.mmxShiftRight[0]);
  }
  static uint32_t Grey16(uint32_t y) {
    int32_t d = (int32_t)y - 16;
    if (d < 0) d = 0;
    int32_t g = (d * g_yuv.greyScale) >> 16;
    int32_t limit = 0x7FFF - g_yuv.greyPivot;
    if (g > limit) g = limit;
    return (uint32_t)(g * (uint16_t)g_yuv.greyMultiplier) & 0xFFFF;
  }
};

inline void Store16(uint8_t* o, uint32_t v) {
  uint16_t w = (uint16_t)v;
  memcpy(o, &w, 2);
}
inline void Store32(uint8_t* o, uint32_t v) { memcpy(o, &v, 4); }

// ---- Layouts: how one colour or grey pixel is stored ------------------------------------------
// RGB24<swap>: bytes B, G, R (Bgr24) or R, G, B (Rgb24).
template <bool kSwap>
struct Rgb24Layout {
  static const uint32_t kBytes = 3;
  static const bool kAlpha = false;
  template <class F>
  static void Put(uint8_t* o, uint32_t y, const Chroma& c, uint32_t) {
    uint32_t r, g, b;
    F::Rgb(y, c, r, g, b);
    o[0] = (uint8_t)(kSwap ? r : b);
    o[1] = (uint8_t)g;
    o[2] = (uint8_t)(kSwap ? b : r);
  }
  template <class F>
  static void PutGrey(uint8_t* o, uint32_t y, uint32_t) {
    uint8_t g = (uint8_t)F::Grey8(y);
    o[0] = o[1] = o[2] = g;
  }
};

// RGB32<swap, alpha>: word R << 16 | G << 8 | B (or B << 16 | G << 8 | R), alpha in the top byte.
template <bool kSwap, bool kHasAlpha>
struct Rgb32Layout {
  static const uint32_t kBytes = 4;
  static const bool kAlpha = kHasAlpha;
  template <class F>
  static void Put(uint8_t* o, uint32_t y, const Chroma& c, uint32_t a) {
    uint32_t r, g, b;
    F::Rgb(y, c, r, g, b);
    uint32_t w = kSwap ? (b << 16 | g << 8 | r) : (r << 16 | g << 8 | b);
    Store32(o, w | (kHasAlpha ? a << 24 : 0));
  }
  template <class F>
  static void PutGrey(uint8_t* o, uint32_t y, uint32_t a) {
    uint32_t g = F::Grey8(y);
    Store32(o, (g | g << 8 | g << 16) | (kHasAlpha ? a << 24 : 0));
  }
};

// 16-bit words packed for the type YUV_init last built; kind 0 no alpha, 1 Argb4444, 2 Argb1555.
template <int kKind>
struct Word16Layout {
  static const uint32_t kBytes = 2;
  static const bool kAlpha = kKind != 0;
  static uint32_t AlphaBits(uint32_t a) {
    return kKind == 1 ? g_yuv.alpha4444[a] : (kKind == 2 ? (a & 0x80) << 8 : 0);
  }
  template <class F>
  static void Put(uint8_t* o, uint32_t y, const Chroma& c, uint32_t a) {
    Store16(o, F::Pack16(y, c) | AlphaBits(a));
  }
  template <class F>
  static void PutGrey(uint8_t* o, uint32_t y, uint32_t a) {
    Store16(o, F::Grey16(y) | AlphaBits(a));
  }
};

// ---- Scalar routines over the shared cursors --------------------------------------------------
// kWide: each pixel twice side by side; kTall: each output row also one row step lower.
template <class L, class F, bool kGrey, bool kWide, bool kTall>
inline void PutScaled(uint8_t* o, uint32_t y, const uint8_t* u, const uint8_t* v, uint32_t a) {
  uint8_t* p = o;
  if (kGrey) {
    L::template PutGrey<F>(p, y, a);
  } else {
    Chroma c = ChromaAt(u, v);
    L::template Put<F>(p, y, c, a);
  }
  if (kWide) memcpy(p + L::kBytes, p, L::kBytes);
  if (kTall) memcpy(p + g_cursors.rowStep, p, kWide ? 2 * L::kBytes : L::kBytes);
}

template <class L, class F, bool kGrey, bool kWide, bool kTall>
uint32_t EdgeRoutineT(uint32_t count, uint32_t column) {
  BlitCursors k = g_cursors;  // a local copy, so the output stores cannot alias the cursors
  const uint32_t step = kWide ? 2 * L::kBytes : L::kBytes;
  for (uint32_t i = 0; i < count; i++) {
    PutScaled<L, F, kGrey, kWide, kTall>(k.out0, *k.luma0, k.chromaU, k.chromaV, L::kAlpha ? *k.alpha0 : 0);
    PutScaled<L, F, kGrey, kWide, kTall>(k.out1, *k.luma1, k.chromaU, k.chromaV, L::kAlpha ? *k.alpha1 : 0);
    k.out0 += step;
    k.out1 += step;
    k.luma0++;
    k.luma1++;
    if (L::kAlpha) {
      k.alpha0++;
      k.alpha1++;
    }
    if ((column + i) & 1) {
      k.chromaU++;
      k.chromaV++;
    }
  }
  g_cursors = k;
  return column + count;
}

template <class L, class F, bool kGrey, bool kWide, bool kTall>
void OneRowRoutineT(uint32_t column, uint32_t count) {
  BlitCursors k = g_cursors;  // a local copy, so the output stores cannot alias the cursors
  const uint32_t step = kWide ? 2 * L::kBytes : L::kBytes;
  for (uint32_t i = 0; i < count; i++) {
    PutScaled<L, F, kGrey, kWide, kTall>(k.out0, *k.luma0, k.chromaU, k.chromaV, L::kAlpha ? *k.alpha0 : 0);
    k.out0 += step;
    k.luma0++;
    if (L::kAlpha) k.alpha0++;
    if ((column + i) & 1) {
      k.chromaU++;
      k.chromaV++;
    }
  }
  g_cursors = k;
}

// ---- Integer row-pair routines: two pixels per chroma sample, four per group ------------------
template <class L, class F, bool kWide>
inline void PutBoth(BlitCursors& k, uint32_t i, const Chroma& c) {
  const uint32_t step = kWide ? 2 * L::kBytes : L::kBytes;
  L::template Put<F>(k.out0 + i * step, k.luma0[i], c, L::kAlpha ? k.alpha0[i] : 0);
  L::template Put<F>(k.out1 + i * step, k.luma1[i], c, L::kAlpha ? k.alpha1[i] : 0);
  if (kWide) {
    memcpy(k.out0 + i * step + L::kBytes, k.out0 + i * step, L::kBytes);
    memcpy(k.out1 + i * step + L::kBytes, k.out1 + i * step, L::kBytes);
  }
}

template <class L, bool kWide>
inline void AdvanceGroup(BlitCursors& k, uint32_t pixels) {
  const uint32_t step = kWide ? 2 * L::kBytes : L::kBytes;
  k.out0 += pixels * step;
  k.out1 += pixels * step;
  k.luma0 += pixels;
  k.luma1 += pixels;
  if (L::kAlpha) {
    k.alpha0 += pixels;
    k.alpha1 += pixels;
  }
}

template <class L, class F, bool kOdd, bool kWide>
void IntRowPairT(uint32_t groups) {
  BlitCursors k = g_cursors;  // a local copy, so the output stores cannot alias the cursors
  for (uint32_t n = 0; n < groups; n++) {
    if (!kOdd) {
      Chroma c0 = ChromaAt(k.chromaU, k.chromaV);
      Chroma c1 = ChromaAt(k.chromaU + 1, k.chromaV + 1);
      PutBoth<L, F, kWide>(k, 0, c0);
      PutBoth<L, F, kWide>(k, 1, c0);
      PutBoth<L, F, kWide>(k, 2, c1);
      PutBoth<L, F, kWide>(k, 3, c1);
    } else {
      Chroma c0 = ChromaAt(k.chromaU, k.chromaV);
      Chroma c1 = ChromaAt(k.chromaU + 1, k.chromaV + 1);
      Chroma c2 = ChromaAt(k.chromaU + 2, k.chromaV + 2);
      PutBoth<L, F, kWide>(k, 0, c0);
      PutBoth<L, F, kWide>(k, 1, c1);
      PutBoth<L, F, kWide>(k, 2, c1);
      PutBoth<L, F, kWide>(k, 3, c2);
    }
    AdvanceGroup<L, kWide>(k, 4);
    k.chromaU += 2;
    k.chromaV += 2;
  }
  g_cursors = k;
}

template <class L, class F, bool kWide>
void IntGreyRowPairT(uint32_t groups) {
  BlitCursors k = g_cursors;  // a local copy, so the output stores cannot alias the cursors
  const uint32_t step = kWide ? 2 * L::kBytes : L::kBytes;
  for (uint32_t n = 0; n < groups; n++) {
    for (uint32_t i = 0; i < 4; i++) {
      uint8_t* o0 = k.out0 + i * step;
      uint8_t* o1 = k.out1 + i * step;
      L::template PutGrey<F>(o0, k.luma0[i], L::kAlpha ? k.alpha0[i] : 0);
      L::template PutGrey<F>(o1, k.luma1[i], L::kAlpha ? k.alpha1[i] : 0);
      if (kWide) {
        memcpy(o0 + L::kBytes, o0, L::kBytes);
        memcpy(o1 + L::kBytes, o1, L::kBytes);
      }
    }
    AdvanceGroup<L, kWide>(k, 4);
    k.chromaU += 2;
    k.chromaV += 2;
  }
  g_cursors = k;
}

template <class L, class F>
constexpr void FillScalarsOf(ScalarPair* s) {
  s[kScalar1x] = {OneRowRoutineT<L, F, false, false, false>, EdgeRoutineT<L, F, false, false, false>};
  s[kScalar1xGrey] = {OneRowRoutineT<L, F, true, false, false>, EdgeRoutineT<L, F, true, false, false>};
  s[kScalar2xW] = {OneRowRoutineT<L, F, false, true, false>, EdgeRoutineT<L, F, false, true, false>};
  s[kScalar2xWGrey] = {OneRowRoutineT<L, F, true, true, false>, EdgeRoutineT<L, F, true, true, false>};
  s[kScalar2xH] = {OneRowRoutineT<L, F, false, false, true>, EdgeRoutineT<L, F, false, false, true>};
  s[kScalar2xHGrey] = {OneRowRoutineT<L, F, true, false, true>, EdgeRoutineT<L, F, true, false, true>};
  s[kScalar2xBoth] = {OneRowRoutineT<L, F, false, true, true>, EdgeRoutineT<L, F, false, true, true>};
  s[kScalar2xBothGrey] = {OneRowRoutineT<L, F, true, true, true>, EdgeRoutineT<L, F, true, true, true>};
}

// A layout's BlitFormat: its integer routines from the templates above, its MMX and SSE2 row-pair
// routines as given (the MMX ones in use until EnsureRowPairVariant chooses), and the scalar
// routines of each arithmetic.
template <class L>
constexpr void FillScalars(ScalarPair* s, bool mmx) {
  if (mmx) {
    FillScalarsOf<L, MmxFormula>(s);
  } else {
    FillScalarsOf<L, IntFormula>(s);
  }
}

struct RowPairSet {
  RowPairEntry e[kRowPairSlots];
};

template <class L>
constexpr BlitFormat MakeFormat(const RowPairSet& mmx, const RowPairSet& sse2) {
  BlitFormat f = {};
  f.bytesPerPixel = L::kBytes;
  f.intRoutines[kPair1xEven] = {2, IntRowPairT<L, IntFormula, false, false>};
  f.intRoutines[kPair1xOdd] = {2, IntRowPairT<L, IntFormula, true, false>};
  f.intRoutines[kPair1xGrey] = {2, IntGreyRowPairT<L, IntFormula, false>};
  f.intRoutines[kPair2xEven] = {2, IntRowPairT<L, IntFormula, false, true>};
  f.intRoutines[kPair2xOdd] = {2, IntRowPairT<L, IntFormula, true, true>};
  f.intRoutines[kPair2xGrey] = {2, IntGreyRowPairT<L, IntFormula, true>};
  for (int i = 0; i < kRowPairSlots; i++) {
    f.mmxRoutines[i] = f.mmxOnlyRoutines[i] = mmx.e[i];
    f.sse2Routines[i] = sse2.e[i];
  }
  FillScalars<L>(f.intScalar, false);
  FillScalars<L>(f.mmxScalar, true);
  return f;
}

}  // namespace pixel
