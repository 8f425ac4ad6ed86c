// The decoder's inverse transform in 16-bit lanes and the test of when its products are exact
// there, shared by the SSE2 and the AVX2 candidate kernels: each file that includes this gets
// its own copy (internal linkage), built for that file's instruction set.
#pragma once
#include <emmintrin.h>
#include <stdint.h>

namespace {

// v k >> 11 for v within 16 bits, low 16 bits: with 32 k = 65536 n + m (m within 16 bits) it is
// n v + (v m >> 16), the latter PMULHW's result.
template <int kWhole, int16_t kFraction>
inline __m128i Scale(__m128i v) {
  __m128i f = _mm_mulhi_epi16(v, _mm_set1_epi16(kFraction));
  if (kWhole == 1) return _mm_add_epi16(f, v);
  if (kWhole == 2) return _mm_add_epi16(f, _mm_add_epi16(v, v));
  return _mm_sub_epi16(f, _mm_add_epi16(v, _mm_add_epi16(v, v)));  // kWhole == -3
}

// The decoder's one-dimensional transform over x[0..7], each lane a line of its own, with
// x[kInputs..7] taken as zero (and not read): the same sums with the zero terms left out. The
// multipliers 2896, 3784, 2217 and -5352 are 32 k = 65536 + 27136, 131072 - 9984, 65536 + 5408
// and -196608 + 25344.
template <int kInputs>
inline void Transform(__m128i x[8]) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i x1 = kInputs > 1 ? x[1] : zero, x2 = kInputs > 2 ? x[2] : zero;
  const __m128i x3 = kInputs > 3 ? x[3] : zero, x4 = kInputs > 4 ? x[4] : zero;
  const __m128i x5 = kInputs > 5 ? x[5] : zero, x6 = kInputs > 6 ? x[6] : zero;
  const __m128i x7 = kInputs > 7 ? x[7] : zero;
  __m128i t10 = _mm_add_epi16(x[0], x4), t11 = _mm_sub_epi16(x[0], x4);
  __m128i t13 = _mm_add_epi16(x2, x6);
  __m128i t12 = kInputs > 2 ? _mm_sub_epi16(Scale<1, 27136>(_mm_sub_epi16(x2, x6)), t13) : zero;
  __m128i e0 = _mm_add_epi16(t10, t13), e3 = _mm_sub_epi16(t10, t13);
  __m128i e1 = _mm_add_epi16(t11, t12), e2 = _mm_sub_epi16(t11, t12);
  __m128i z13 = _mm_add_epi16(x5, x3), z10 = _mm_sub_epi16(x5, x3);
  __m128i z11 = _mm_add_epi16(x1, x7), z12 = _mm_sub_epi16(x1, x7);
  __m128i o7 = _mm_add_epi16(z11, z13);
  __m128i z5 = Scale<2, -9984>(_mm_add_epi16(z10, z12));
  __m128i r10 = _mm_sub_epi16(Scale<1, 5408>(z12), z5);
  __m128i r12 = kInputs > 3 ? _mm_add_epi16(Scale<-3, 25344>(z10), z5) : z5;
  __m128i o6 = _mm_sub_epi16(r12, o7);
  __m128i o5 = _mm_sub_epi16(Scale<1, 27136>(_mm_sub_epi16(z11, z13)), o6);
  __m128i o4 = _mm_add_epi16(r10, o5);
  x[0] = _mm_add_epi16(e0, o7);
  x[7] = _mm_sub_epi16(e0, o7);
  x[1] = _mm_add_epi16(e1, o6);
  x[6] = _mm_sub_epi16(e1, o6);
  x[2] = _mm_add_epi16(e2, o5);
  x[5] = _mm_sub_epi16(e2, o5);
  x[4] = _mm_add_epi16(e3, o4);
  x[3] = _mm_sub_epi16(e3, o4);
}

// With one input every output is that input.
template <>
inline void Transform<1>(__m128i x[8]) {
  for (int i = 1; i < 8; i++) x[i] = x[0];
}

inline bool AllZero(__m128i v) {
  return _mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_setzero_si128())) == 0xFFFF;
}

// Whether every input of the transform's products, as Transform takes them from x[0..7] (those
// from x[kInputs] on 0), equals its value in whole numbers, given exact x[1], x[2], x[3], x[5],
// x[6] and x[7]: each is a sum or a difference of exact values, or of two such, and is exact
// where the saturating sum or difference gives the same.
template <int kInputs>
inline bool ExactProductInputs(const __m128i x[8]) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i x1 = x[1], x2 = kInputs > 2 ? x[2] : zero, x3 = kInputs > 3 ? x[3] : zero;
  const __m128i x5 = kInputs > 5 ? x[5] : zero, x6 = kInputs > 6 ? x[6] : zero;
  const __m128i x7 = kInputs > 7 ? x[7] : zero;
  __m128i wrong = zero;
  auto sub = [&wrong](__m128i a, __m128i b) {
    __m128i d = _mm_sub_epi16(a, b);
    wrong = _mm_or_si128(wrong, _mm_xor_si128(d, _mm_subs_epi16(a, b)));
    return d;
  };
  auto add = [&wrong](__m128i a, __m128i b) {
    __m128i d = _mm_add_epi16(a, b);
    wrong = _mm_or_si128(wrong, _mm_xor_si128(d, _mm_adds_epi16(a, b)));
    return d;
  };
  __m128i z10 = sub(x5, x3), z12 = sub(x1, x7);
  add(z10, z12);
  sub(add(x1, x7), add(x5, x3));
  if (kInputs > 2) sub(x2, x6);
  return AllZero(wrong);
}

}  // namespace
