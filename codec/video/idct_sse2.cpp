// The inverse DCT in SSE2: four columns (then four rows) a register, in 32-bit lanes so that the
// results wrap exactly as the plain kernel's do, whatever the coefficients. SSE2 multiplies only
// two 32-bit lanes at a time, so the dequantisation takes two multiplies and a shuffle; the
// transform's constants fit 15 bits and take 16-bit multiplies. Most blocks hold values only in
// their first rows and columns; their transform leaves out the zero terms. A block with no AC
// coefficient is one value everywhere and skips the transform.
#include "codec/video/video_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "codec/video/transpose_sse2.h"

namespace {

// The low 32 bits of the lane-wise products.
inline __m128i MulLow(__m128i a, __m128i b) {
  __m128i even = _mm_mul_epu32(a, b);
  __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// v * k >> 11 in 32-bit lanes, k below 2^15 in every 16-bit lane: the product's low 32 bits are
// lo(v) k + 2^16 hi(v) k, and of hi(v) k only the low half counts, so PMULLW gives lo(lo(v) k)
// and lo(hi(v) k) in place and PMULHUW hi(lo(v) k), which goes 16 bits up.
inline __m128i Scale(__m128i v, __m128i k) {
  __m128i low = _mm_mullo_epi16(v, k), high = _mm_mulhi_epu16(v, k);
  return _mm_srai_epi32(_mm_add_epi16(low, _mm_slli_epi32(high, 16)), 11);
}

// The plain kernel's one-dimensional transform over x[0..7], each lane a line of its own, with
// x[kInputs..7] taken as zero (and not read): the same sums with the zero terms left out, a
// product of 0 being 0. The multiplier -5352 is taken as 5352 times the negated value (equal
// modulo 2^32).
template <int kInputs>
inline void Transform(__m128i x[8]) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i x1 = kInputs > 1 ? x[1] : zero, x2 = kInputs > 2 ? x[2] : zero;
  const __m128i x3 = kInputs > 3 ? x[3] : zero, x4 = kInputs > 4 ? x[4] : zero;
  const __m128i x5 = kInputs > 5 ? x[5] : zero, x6 = kInputs > 6 ? x[6] : zero;
  const __m128i x7 = kInputs > 7 ? x[7] : zero;
  const __m128i k1 = _mm_set1_epi16(2896), k2 = _mm_set1_epi16(3784);
  const __m128i k3 = _mm_set1_epi16(2217), k4 = _mm_set1_epi16(5352);
  __m128i t10 = _mm_add_epi32(x[0], x4), t11 = _mm_sub_epi32(x[0], x4);
  __m128i t13 = _mm_add_epi32(x2, x6);
  __m128i t12 = kInputs > 2 ? _mm_sub_epi32(Scale(_mm_sub_epi32(x2, x6), k1), t13) : zero;
  __m128i e0 = _mm_add_epi32(t10, t13), e3 = _mm_sub_epi32(t10, t13);
  __m128i e1 = _mm_add_epi32(t11, t12), e2 = _mm_sub_epi32(t11, t12);
  __m128i z13 = _mm_add_epi32(x5, x3), z11 = _mm_add_epi32(x1, x7), z12 = _mm_sub_epi32(x1, x7);
  __m128i o7 = _mm_add_epi32(z11, z13);
  __m128i z5 = Scale(_mm_add_epi32(_mm_sub_epi32(x5, x3), z12), k2);
  __m128i r10 = _mm_sub_epi32(Scale(z12, k3), z5);
  __m128i r12 = kInputs > 3 ? _mm_add_epi32(Scale(_mm_sub_epi32(x3, x5), k4), z5) : z5;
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

// With one input every output is that input.
template <>
inline void Transform<1>(__m128i x[8]) {
  for (int i = 1; i < 8; i++) x[i] = x[0];
}

// The 64 result pixels of a block whose values all lie in its first kRows rows and kColumns
// columns: rows[i] holds pixel rows 2i (low half) and 2i + 1. The column pass reads only those
// rows and leaves columns 4-7 out when they are 0 (they stay 0); the row pass then reads only
// the first kColumns columns, the others being the column pass's results for columns of zeros.
// One function per shape, so that each gets its registers to itself.
template <int kRows, int kColumns>
void PixelsOf(const int16_t* coefficients, const int32_t* dequant, __m128i rows[4]) {
  const bool wide = kColumns > 4;
  __m128i left[8], right[8];
  for (int v = 0; v < kRows; v++) {
    __m128i c = _mm_loadu_si128((const __m128i*)(const void*)(coefficients + 8 * v));
    __m128i sign = _mm_srai_epi16(c, 15);
    const __m128i* d = (const __m128i*)(const void*)(dequant + 8 * v);
    left[v] = _mm_srai_epi32(MulLow(_mm_unpacklo_epi16(c, sign), _mm_loadu_si128(d)), 11);
    if (wide)
      right[v] = _mm_srai_epi32(MulLow(_mm_unpackhi_epi16(c, sign), _mm_loadu_si128(d + 1)), 11);
  }
  Transform<kRows>(left);
  if (wide) {
    Transform<kRows>(right);
    Transpose8x32(left, right);
  } else {
    Transpose4x32(left[0], left[1], left[2], left[3]);
    Transpose4x32(left[4], left[5], left[6], left[7]);
    for (int i = 0; i < 4; i++) right[i] = left[4 + i];
  }
  Transform<kColumns>(left);
  Transform<kColumns>(right);
  Transpose8x32(left, right);
  const __m128i round = _mm_set1_epi32(127), low = _mm_set1_epi32(255);
  __m128i row[8];
  for (int v = 0; v < 8; v++) {
    __m128i a = _mm_and_si128(_mm_srai_epi32(_mm_add_epi32(left[v], round), 8), low);
    __m128i b = _mm_and_si128(_mm_srai_epi32(_mm_add_epi32(right[v], round), 8), low);
    row[v] = _mm_packs_epi32(a, b);
  }
  for (int i = 0; i < 4; i++) rows[i] = _mm_packus_epi16(row[2 * i], row[2 * i + 1]);
}

typedef void (*PixelsShape)(const int16_t*, const int32_t*, __m128i*);

// By the rows and the columns in use, each rounded up to 1, 2, 4 or 8 (index 0 to 3).
const PixelsShape kShapes[4][4] = {
  {PixelsOf<1, 1>, PixelsOf<1, 2>, PixelsOf<1, 4>, PixelsOf<1, 8>},
  {PixelsOf<2, 1>, PixelsOf<2, 2>, PixelsOf<2, 4>, PixelsOf<2, 8>},
  {PixelsOf<4, 1>, PixelsOf<4, 2>, PixelsOf<4, 4>, PixelsOf<4, 8>},
  {PixelsOf<8, 1>, PixelsOf<8, 2>, PixelsOf<8, 4>, PixelsOf<8, 8>},
};

// By a count from 1 to 8, the index of the smallest of 1, 2, 4 and 8 that covers it.
const uint8_t kExtent[9] = {0, 0, 1, 2, 2, 3, 3, 3, 3};

inline bool AllZero(__m128i v) {
  return _mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_setzero_si128())) == 0xFFFF;
}

inline __m128i Row(const int16_t* coefficients, int v) {
  return _mm_loadu_si128((const __m128i*)(const void*)(coefficients + 8 * v));
}

inline void Pixels(const int16_t* coefficients, const int32_t* dequant, __m128i rows[4]) {
  __m128i first = Row(coefficients, 0), second = Row(coefficients, 1);
  __m128i lower = _mm_or_si128(_mm_or_si128(Row(coefficients, 4), Row(coefficients, 5)),
                               _mm_or_si128(Row(coefficients, 6), Row(coefficients, 7)));
  __m128i middle = _mm_or_si128(Row(coefficients, 2), Row(coefficients, 3));
  __m128i below = _mm_or_si128(_mm_or_si128(second, middle), lower);
  if (AllZero(below) && AllZero(_mm_andnot_si128(_mm_cvtsi32_si128(0xFFFF), first))) {
    // A block with no AC coefficient is one value everywhere.
    uint32_t x0 = (uint32_t)((int32_t)((uint32_t)coefficients[0] * (uint32_t)dequant[0]) >> 11);
    uint8_t value = (uint8_t)((int32_t)(x0 + 127) >> 8);
    __m128i all = _mm_set1_epi8((char)value);
    for (int i = 0; i < 4; i++) rows[i] = all;
    return;
  }
  // Two mask bits a column, set where the column holds a value (some column does).
  __m128i columns = _mm_or_si128(first, below);
  uint32_t used = 0xFFFF ^ (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi16(columns, _mm_setzero_si128()));
  int rowShape = !AllZero(lower) ? 3 : !AllZero(middle) ? 2 : !AllZero(second) ? 1 : 0;
  kShapes[rowShape][kExtent[(32 - __builtin_clz(used) + 1) / 2]](coefficients, dequant, rows);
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

uint32_t IdctAddSadSse2(const int16_t coefficients[64], const int32_t dequant[64],
                        const uint8_t prediction[64], const uint8_t target[64]) {
  __m128i rows[4];
  Pixels(coefficients, dequant, rows);
  __m128i sum = _mm_setzero_si128();
  for (int i = 0; i < 4; i++) {
    __m128i p = _mm_loadu_si128((const __m128i*)(const void*)(prediction + 16 * i));
    __m128i t = _mm_loadu_si128((const __m128i*)(const void*)(target + 16 * i));
    sum = _mm_add_epi64(sum, _mm_sad_epu8(_mm_add_epi8(rows[i], p), t));
  }
  return (uint32_t)_mm_cvtsi128_si32(sum) + (uint32_t)_mm_cvtsi128_si32(_mm_srli_si128(sum, 8));
}

void DoubledSse2(const uint8_t half[64], uint8_t* dst, size_t pitch) {
  for (int i = 0; i < 4; i++)
    StoreDoubled(dst + 4 * i * pitch, pitch,
                 _mm_loadu_si128((const __m128i*)(const void*)(half + 16 * i)));
}

#endif  // __SSE2__
