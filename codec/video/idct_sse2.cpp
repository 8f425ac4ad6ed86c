// The inverse DCT in SSE2: four columns (then four rows) a register, in 32-bit lanes so that the
// results wrap exactly as the plain kernel's do, whatever the coefficients. SSE2 multiplies only
// two 32-bit lanes at a time, so a lane-wise product takes two multiplies and a shuffle. A block
// with no AC coefficient is one value everywhere and skips the transform.
#include "codec/video/video_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

// The low 32 bits of the lane-wise products.
inline __m128i MulLow(__m128i a, __m128i b) {
  __m128i even = _mm_mul_epu32(a, b);
  __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// v * k >> 11 with k the same in every lane (lanes 0 and 2 of k are all the multiplies read).
inline __m128i Scale(__m128i v, __m128i k) {
  __m128i even = _mm_mul_epu32(v, k);
  __m128i odd = _mm_mul_epu32(_mm_srli_epi64(v, 32), k);
  __m128i product = _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                       _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
  return _mm_srai_epi32(product, 11);
}

// The plain kernel's one-dimensional transform over x[0..7], each lane a line of its own. With
// kLowHalf, x[4..7] are taken as zero (and not read): the same sums with the zero terms left out.
template <bool kLowHalf>
inline void Transform(__m128i x[8]) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i x4 = kLowHalf ? zero : x[4], x5 = kLowHalf ? zero : x[5];
  const __m128i x6 = kLowHalf ? zero : x[6], x7 = kLowHalf ? zero : x[7];
  const __m128i k1 = _mm_set1_epi32(2896), k2 = _mm_set1_epi32(3784);
  const __m128i k3 = _mm_set1_epi32(2217), k4 = _mm_set1_epi32(-5352);
  __m128i t10 = _mm_add_epi32(x[0], x4), t11 = _mm_sub_epi32(x[0], x4);
  __m128i t13 = _mm_add_epi32(x[2], x6);
  __m128i t12 = _mm_sub_epi32(Scale(_mm_sub_epi32(x[2], x6), k1), t13);
  __m128i e0 = _mm_add_epi32(t10, t13), e3 = _mm_sub_epi32(t10, t13);
  __m128i e1 = _mm_add_epi32(t11, t12), e2 = _mm_sub_epi32(t11, t12);
  __m128i z13 = _mm_add_epi32(x5, x[3]), z10 = _mm_sub_epi32(x5, x[3]);
  __m128i z11 = _mm_add_epi32(x[1], x7), z12 = _mm_sub_epi32(x[1], x7);
  __m128i o7 = _mm_add_epi32(z11, z13);
  __m128i z5 = Scale(_mm_add_epi32(z10, z12), k2);
  __m128i r10 = _mm_sub_epi32(Scale(z12, k3), z5);
  __m128i r12 = _mm_add_epi32(Scale(z10, k4), z5);
  __m128i o6 = _mm_sub_epi32(r12, o7);
  __m128i o5 = _mm_sub_epi32(Scale(_mm_sub_epi32(z11, z13), k1), o6);
  __m128i o4 = _mm_add_epi32(r10, o5);
  x[0] = _mm_add_epi32(e0, o7);
  x[7] = _mm_sub_epi32(e0, o7);
  x[1] = _mm_add_epi32(e1, o6);
  x[6] = _mm_sub_epi32(e1, o6);
  x[2] = _mm_add_epi32(e2, o5);
  x[5] = _mm_sub_epi32(e2, o5);
  x[4] = _mm_add_epi32(e3, o4);
  x[3] = _mm_sub_epi32(e3, o4);
}

inline void Transpose4(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
  __m128i ab0 = _mm_unpacklo_epi32(a, b), cd0 = _mm_unpacklo_epi32(c, d);
  __m128i ab2 = _mm_unpackhi_epi32(a, b), cd2 = _mm_unpackhi_epi32(c, d);
  a = _mm_unpacklo_epi64(ab0, cd0);
  b = _mm_unpackhi_epi64(ab0, cd0);
  c = _mm_unpacklo_epi64(ab2, cd2);
  d = _mm_unpackhi_epi64(ab2, cd2);
}

// The 8x8 matrix held as left[r] (entries 0-3 of row r) and right[r] (entries 4-7) becomes its
// transpose in the same form.
inline void Transpose8(__m128i left[8], __m128i right[8]) {
  Transpose4(left[0], left[1], left[2], left[3]);
  Transpose4(right[0], right[1], right[2], right[3]);
  Transpose4(left[4], left[5], left[6], left[7]);
  Transpose4(right[4], right[5], right[6], right[7]);
  for (int i = 0; i < 4; i++) {
    __m128i t = left[4 + i];
    left[4 + i] = right[i];
    right[i] = t;
  }
}

// The 64 result pixels: rows[i] holds pixel rows 2i (low half) and 2i + 1.
inline void Pixels(const int16_t* coefficients, const int32_t* dequant, __m128i rows[4]) {
  // Whether any entry but the DC one is set.
  __m128i c[8];
  c[0] = _mm_loadu_si128((const __m128i*)(const void*)coefficients);
  __m128i ac = _mm_andnot_si128(_mm_cvtsi32_si128(0xFFFF), c[0]);
  for (int v = 1; v < 8; v++) {
    c[v] = _mm_loadu_si128((const __m128i*)(const void*)(coefficients + 8 * v));
    ac = _mm_or_si128(ac, c[v]);
  }
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(ac, _mm_setzero_si128())) == 0xFFFF) {
    uint32_t x0 = (uint32_t)((int32_t)((uint32_t)coefficients[0] * (uint32_t)dequant[0]) >> 11);
    uint8_t value = (uint8_t)((int32_t)(x0 + 127) >> 8);
    __m128i all = _mm_set1_epi8((char)value);
    for (int i = 0; i < 4; i++) rows[i] = all;
    return;
  }
  __m128i left[8], right[8];
  // Blocks whose AC entries all lie in the top-left 4x4 (most, at low rates) leave out the
  // zero half of either pass.
  __m128i outer = _mm_srli_si128(_mm_or_si128(_mm_or_si128(c[0], c[1]), _mm_or_si128(c[2], c[3])), 8);
  for (int v = 4; v < 8; v++) outer = _mm_or_si128(outer, c[v]);
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(outer, _mm_setzero_si128())) == 0xFFFF) {
    for (int v = 0; v < 4; v++) {
      __m128i lo = _mm_unpacklo_epi16(c[v], _mm_srai_epi16(c[v], 15));
      left[v] = _mm_srai_epi32(MulLow(lo, _mm_loadu_si128((const __m128i*)(const void*)(dequant + 8 * v))), 11);
    }
    Transform<true>(left);  // the right half stays zero
    Transpose4(left[0], left[1], left[2], left[3]);
    Transpose4(left[4], left[5], left[6], left[7]);
    for (int i = 0; i < 4; i++) right[i] = left[4 + i];
    Transform<true>(left);
    Transform<true>(right);
    Transpose8(left, right);
  } else {
    for (int v = 0; v < 8; v++) {
      __m128i sign = _mm_srai_epi16(c[v], 15);
      __m128i lo = _mm_unpacklo_epi16(c[v], sign), hi = _mm_unpackhi_epi16(c[v], sign);
      const __m128i* d = (const __m128i*)(const void*)(dequant + 8 * v);
      left[v] = _mm_srai_epi32(MulLow(lo, _mm_loadu_si128(d)), 11);
      right[v] = _mm_srai_epi32(MulLow(hi, _mm_loadu_si128(d + 1)), 11);
    }
    Transform<false>(left);
    Transform<false>(right);
    Transpose8(left, right);
    Transform<false>(left);
    Transform<false>(right);
    Transpose8(left, right);
  }
  const __m128i round = _mm_set1_epi32(127), low = _mm_set1_epi32(255);
  __m128i row[8];
  for (int v = 0; v < 8; v++) {
    __m128i a = _mm_and_si128(_mm_srai_epi32(_mm_add_epi32(left[v], round), 8), low);
    __m128i b = _mm_and_si128(_mm_srai_epi32(_mm_add_epi32(right[v], round), 8), low);
    row[v] = _mm_packs_epi32(a, b);
  }
  for (int i = 0; i < 4; i++) rows[i] = _mm_packus_epi16(row[2 * i], row[2 * i + 1]);
}

// Rows 2i and 2i + 1 of an 8x8 block, each pixel as a 2x2 square, four rows of 16 from dst.
inline void StoreDoubled(uint8_t* dst, size_t pitch, __m128i two) {
  __m128i upper = _mm_unpacklo_epi8(two, two), lower = _mm_unpackhi_epi8(two, two);
  _mm_storeu_si128((__m128i*)(void*)dst, upper);
  _mm_storeu_si128((__m128i*)(void*)(dst + pitch), upper);
  _mm_storeu_si128((__m128i*)(void*)(dst + 2 * pitch), lower);
  _mm_storeu_si128((__m128i*)(void*)(dst + 3 * pitch), lower);
}

inline void StoreRows(uint8_t* dst, size_t pitch, __m128i two) {
  _mm_storel_epi64((__m128i*)(void*)dst, two);
  _mm_storel_epi64((__m128i*)(void*)(dst + pitch), _mm_unpackhi_epi64(two, two));
}

}  // namespace

void IdctPixelsSse2(const int16_t coefficients[64], const int32_t dequant[64], uint8_t out[64]) {
  __m128i rows[4];
  Pixels(coefficients, dequant, rows);
  for (int i = 0; i < 4; i++) _mm_storeu_si128((__m128i*)(void*)(out + 16 * i), rows[i]);
}

void IdctWriteSse2(const int16_t coefficients[64], const int32_t dequant[64], uint8_t* dst,
                   size_t pitch) {
  __m128i rows[4];
  Pixels(coefficients, dequant, rows);
  for (int i = 0; i < 4; i++) StoreRows(dst + 2 * i * pitch, pitch, rows[i]);
}

void IdctAddSse2(const int16_t coefficients[64], const int32_t dequant[64], uint8_t* dst,
                 size_t pitch, const uint8_t* prediction, size_t predictionPitch) {
  __m128i rows[4];
  Pixels(coefficients, dequant, rows);
  for (int i = 0; i < 4; i++) {
    const uint8_t* p = prediction + 2 * i * predictionPitch;
    __m128i two = _mm_unpacklo_epi64(_mm_loadl_epi64((const __m128i*)(const void*)p),
                                     _mm_loadl_epi64((const __m128i*)(const void*)(p + predictionPitch)));
    StoreRows(dst + 2 * i * pitch, pitch, _mm_add_epi8(rows[i], two));
  }
}

void IdctDoubledSse2(const int16_t coefficients[64], const int32_t dequant[64], uint8_t* dst,
                     size_t pitch) {
  __m128i rows[4];
  Pixels(coefficients, dequant, rows);
  for (int i = 0; i < 4; i++) StoreDoubled(dst + 4 * i * pitch, pitch, rows[i]);
}

void DoubledSse2(const uint8_t half[64], uint8_t* dst, size_t pitch) {
  for (int i = 0; i < 4; i++)
    StoreDoubled(dst + 4 * i * pitch, pitch,
                 _mm_loadu_si128((const __m128i*)(const void*)(half + 16 * i)));
}

#endif  // __SSE2__
