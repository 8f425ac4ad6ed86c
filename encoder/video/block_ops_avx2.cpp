// AVX2 kernels of the candidates' path: eight 32-bit or sixteen 16-bit lanes a register, twice
// the SSE2 kernels' values per instruction. The file is built with AVX2 code on its own, so it
// holds everything it uses (no inline function shared with other files, which the linker could
// then take from here for code that runs on any processor).
#include "encoder/video/block_ops_avx2.h"

#include <immintrin.h>

#include "encoder/video/block_ops.h"

namespace {

inline __m256i Load(const void* p) { return _mm256_loadu_si256((const __m256i*)p); }
inline void Store(void* p, __m256i v) { _mm256_storeu_si256((__m256i*)p, v); }

// A row's four registers in QuantiseInput's lanes (32 values of 32 bits): the magnitudes (the
// even ones, in the low halves of the 64-bit lanes, are PMULUDQ's), the odd ones moved to the
// low halves, and the rounding terms of the even and of the odd ones as 64-bit lanes.
inline uint32_t* RowLanes(QuantiseInput* in, int row) { return &in->lanes[2 * row][0][0]; }

}  // namespace

// The SSE2 pair's rule with everything four times over, always: a magnitude of 2^30 or more
// (which no forward DCT of 8-bit samples makes) sends the block to the one-step quantiser
// instead. The signs are kept as 16-bit masks for the quotients' low halves.
void Avx2QuantiseStart(const int32_t t[64], QuantiseInput* in) {
  const __m256i low32 = _mm256_set1_epi64x(0xFFFFFFFF);
  const __m256i rounding = _mm256_set1_epi32(536870911 << 2);
  __m256i large = _mm256_setzero_si256(), signs[2];
  for (int row = 0; row < 8; row++) {
    __m256i v = Load(t + 8 * row);
    __m256i sign = _mm256_srai_epi32(v, 31);
    __m256i magnitude = _mm256_abs_epi32(v);  // INT32_MIN's 2^31, unsigned
    large = _mm256_or_si256(large, magnitude);
    magnitude = _mm256_slli_epi32(magnitude, 2);
    __m256i add = _mm256_sub_epi32(rounding, _mm256_slli_epi32(sign, 2));  // 4c, at most 2^31
    uint32_t* lanes = RowLanes(in, row);
    Store(lanes, magnitude);
    Store(lanes + 8, _mm256_srli_epi64(magnitude, 32));
    Store(lanes + 16, _mm256_and_si256(add, low32));
    Store(lanes + 24, _mm256_srli_epi64(add, 32));
    signs[row & 1] = sign;
    // Two rows' signs packed lane by lane, then their quarters put in order.
    if (row & 1)
      Store(in->sign + 8 * (row - 1),
            _mm256_permute4x64_epi64(_mm256_packs_epi32(signs[0], signs[1]), _MM_SHUFFLE(3, 1, 2, 0)));
  }
  in->t = t;
  in->zeroRows = 0;
  in->small = 0;
  in->scaled = _mm256_testz_si256(large, _mm256_set1_epi32((int)0xC0000000u));
}

namespace {

// The quotients of two rows (rows 2 p and 2 p + 1, 32-bit lanes in order) from their lanes: the
// high halves of the even and the odd 64-bit sums, put side by side by one blend.
inline __m256i RowQuotients(const uint32_t* lanes, __m256i recip) {
  __m256i even = _mm256_add_epi64(_mm256_mul_epu32(Load(lanes), recip), Load(lanes + 16));
  __m256i odd = _mm256_add_epi64(_mm256_mul_epu32(Load(lanes + 8), _mm256_srli_epi64(recip, 32)),
                                 Load(lanes + 24));
  return _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xAA);
}

// Two rows a step; a pair found all 0 stays 0 (as in the SSE2 pair). With quotients all below
// 2^15 (kSmall) the signed pack keeps them whole; otherwise their low 16 bits are packed
// unsigned, which keeps those bits whatever the rest was.
template <bool kSmall>
void QuantiseNextScaled(const uint32_t* r, QuantiseInput* in, int16_t out[64]) {
  const __m256i low16 = _mm256_set1_epi32(0xFFFF);
  uint32_t zeroRows = in->zeroRows;
  __m256i all = _mm256_setzero_si256();
#pragma GCC unroll 4
  for (int p = 0; p < 4; p++) {
    if (zeroRows >> (2 * p) & 1) {
      Store(out + 16 * p, _mm256_setzero_si256());
      continue;
    }
    __m256i q0 = RowQuotients(RowLanes(in, 2 * p), Load(r + 16 * p));
    __m256i q1 = RowQuotients(RowLanes(in, 2 * p + 1), Load(r + 16 * p + 8));
    __m256i any = _mm256_or_si256(q0, q1);
    __m256i packed;
    if (kSmall) {
      packed = _mm256_packs_epi32(q0, q1);
    } else {
      all = _mm256_or_si256(all, any);
      packed = _mm256_packus_epi32(_mm256_and_si256(q0, low16), _mm256_and_si256(q1, low16));
    }
    packed = _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0));
    __m256i sign = Load(in->sign + 16 * p);
    Store(out + 16 * p, _mm256_sub_epi16(_mm256_xor_si256(packed, sign), sign));
    if (_mm256_testz_si256(any, any)) zeroRows |= 3u << (2 * p);
  }
  in->zeroRows = zeroRows;
  if (!kSmall) in->small = _mm256_testz_si256(all, _mm256_set1_epi32((int)0xFFFF8000u));
}

}  // namespace

void Avx2QuantiseNext(const uint32_t* r, QuantiseInput* in, int16_t out[64]) {
  if (!in->scaled) return PlainQuantise(r, in->t, out);
  if (in->small) return QuantiseNextScaled<true>(r, in, out);
  QuantiseNextScaled<false>(r, in, out);
}

namespace {

// Rows a and b of the block as the two halves of one register.
inline __m256i TwoRows(const int16_t* block, int a, int b) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128((const __m128i*)(const void*)(block + 8 * a))),
                                 _mm_loadu_si128((const __m128i*)(const void*)(block + 8 * b)), 1);
}

}  // namespace

// The SSE2 kernel's sum (see Sse2CoefficientBits), with two row pairs a register: rows 0, 1, 2
// and 3 beside rows 4, 5, 6 and 7, so that one signed pack of the two registers' square lengths
// puts the squares in order. The sixteens' maxima move to their pair groups' squares by one
// byte shuffle.
uint64_t Avx2CoefficientBits(const int16_t block[64]) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i low16 = _mm256_set1_epi32(0xFFFF);
  // Row pairs 0 and 2 (rows 0 and 4 in a, 1 and 5 in b), then 1 and 3.
  __m256i a[2] = {TwoRows(block, 0, 4), TwoRows(block, 2, 6)};
  __m256i b[2] = {TwoRows(block, 1, 5), TwoRows(block, 3, 7)};
  a[0] = _mm256_and_si256(a[0], _mm256_setr_epi16(0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
  // -1 per value that is 0 (the DC value counts as one), two values a byte.
  __m256i zeros = zero, exponent[2];
  for (int k = 0; k < 2; k++) {
    zeros = _mm256_add_epi8(zeros, _mm256_cmpeq_epi8(_mm256_packs_epi16(a[k], b[k]), zero));
    __m256i m = _mm256_or_si256(_mm256_abs_epi16(a[k]), _mm256_abs_epi16(b[k]));  // -32768: 0x8000
    m = _mm256_and_si256(_mm256_or_si256(m, _mm256_srli_epi32(m, 16)), low16);
    exponent[k] = _mm256_srli_epi32(_mm256_castps_si256(_mm256_cvtepi32_ps(m)), 23);
  }
  __m256i words = _mm256_packs_epi32(exponent[0], exponent[1]);  // squares 0-7 | 8-15
  __m128i l = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
  __m128i z = _mm_add_epi8(_mm256_castsi256_si128(zeros), _mm256_extracti128_si256(zeros, 1));
  const __m128i zero128 = _mm_setzero_si128();
  l = _mm_subs_epu8(l, _mm_set1_epi8(126));
  __m128i rows = _mm_max_epu8(l, _mm_srli_si128(l, 4));
  __m128i quadrant = _mm_max_epu8(rows, _mm_srli_epi16(rows, 8));
  __m128i all = _mm_max_epu8(quadrant, _mm_srli_si128(quadrant, 8));
  uint32_t w = (uint32_t)_mm_cvtsi128_si32(_mm_max_epu8(all, _mm_srli_si128(all, 2))) & 255;
  if (w > 15) return 0;
  const char o = -128;  // a shuffle index that gives 0
  __m128i s = _mm_shuffle_epi8(quadrant, _mm_setr_epi8(o, 2, o, o, 8, 10, o, o, o, o, o, o, o, o, o, o));
  __m128i m = _mm_max_epu8(_mm_and_si128(l, _mm_setr_epi8(0, -1, 0, 0, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)), s);
  __m128i outer = _mm_and_si128(l, _mm_setr_epi8(0, 0, -1, -1, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
  __m128i m2 = _mm_add_epi8(m, m), s3 = _mm_add_epi8(_mm_add_epi8(s, s), s);
  __m128i bytes = _mm_add_epi8(_mm_add_epi8(m2, m2), _mm_add_epi8(s3, _mm_add_epi8(_mm_add_epi8(outer, outer), outer)));
  __m128i isZero = _mm_add_epi8(_mm_add_epi8(_mm_cmpeq_epi8(m, zero128), _mm_cmpeq_epi8(s, zero128)),
                                _mm_add_epi8(_mm_cmpeq_epi8(outer, zero128), z));
  bytes = _mm_add_epi8(_mm_add_epi8(bytes, isZero), _mm_set1_epi8(3 + 4));
  __m128i sum = _mm_sad_epu8(bytes, zero128);
  return (uint64_t)(4 + 6 * w) + (uint32_t)_mm_cvtsi128_si32(sum) + (uint32_t)_mm_extract_epi16(sum, 4);
}
