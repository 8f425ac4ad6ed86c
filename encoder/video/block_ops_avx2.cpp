// AVX2 kernels of the candidates' path: eight 32-bit or sixteen 16-bit lanes a register, twice
// the SSE2 kernels' values per instruction. The file is built with AVX2 code on its own, so it
// shares no inline function of outside linkage with other files (the linker could then take
// this file's copy for code that runs on any processor): its helpers are its own.
#include "encoder/video/block_ops_avx2.h"

#include <immintrin.h>

#include <utility>

#include "codec/video/tables.h"
#include "codec/video/transpose_sse2.h"
#include "encoder/video/block_ops.h"
#include "encoder/video/dct16_sse2.h"
#include "encoder/video/dct_error.h"
#include "encoder/video/run_fill_step.h"
#include "encoder/video/run_kernels_sse2.h"
#include "encoder/video/run_scan_masks.h"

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

// The low 16 bits of a row's quotients, each at the top of its 64-bit lane as a pair: those of
// entries 2i and 2i + 1 at 32-bit lane 2i + 1 (a word taken from the odd sum moved up).
inline __m256i RowQuotients(const uint32_t* lanes, __m256i recip) {
  __m256i even = _mm256_add_epi64(_mm256_mul_epu32(Load(lanes), recip), Load(lanes + 16));
  __m256i odd = _mm256_add_epi64(_mm256_mul_epu32(Load(lanes + 8), _mm256_srli_epi64(recip, 32)),
                                 Load(lanes + 24));
  return _mm256_blend_epi16(even, _mm256_slli_epi64(odd, 16), 0x88);
}

// All eight rows every time, without a branch: at twice the SSE2 pair's width the work a row of
// zeros saves costs about what finding one does. Two rows' pairs of quotients are gathered by
// one shuffle and put in order by one permutation; the signs then go on the low 16 bits.
void QuantiseScaled(const uint32_t* r, QuantiseInput* in, int16_t out[64]) {
  for (int p = 0; p < 4; p++) {
    __m256i q0 = RowQuotients(RowLanes(in, 2 * p), Load(r + 16 * p));
    __m256i q1 = RowQuotients(RowLanes(in, 2 * p + 1), Load(r + 16 * p + 8));
    __m256i both = _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(q0), _mm256_castsi256_ps(q1), _MM_SHUFFLE(3, 1, 3, 1)));
    both = _mm256_permute4x64_epi64(both, _MM_SHUFFLE(3, 1, 2, 0));
    __m256i sign = Load(in->sign + 16 * p);
    Store(out + 16 * p, _mm256_sub_epi16(_mm256_xor_si256(both, sign), sign));
  }
}

}  // namespace

uint64_t Avx2QuantiseNext(const uint32_t* r, QuantiseInput* in, int16_t out[64]) {
  if (in->scaled) {
    QuantiseScaled(r, in, out);
  } else {
    PlainQuantise(r, in->t, out);
  }
  return Avx2CoefficientBits(out);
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

// The candidates' error (see dct_error_sse2.cpp, whose rules these kernels follow to the bit):
// the 16-bit route with the dequantising, the fit tests and the bounds two rows a register, the
// transforms those of dct16_sse2.h; the 32-bit route a row a register, where the decoder's SSE2
// kernel needs two.
namespace {

inline __m128i Load128(const void* p) { return _mm_loadu_si128((const __m128i*)p); }
inline __m128i Low(__m256i v) { return _mm256_castsi256_si128(v); }
inline __m128i High(__m256i v) { return _mm256_extracti128_si256(v, 1); }

// Rows 2p and 2p + 1 dequantised (low 16 bits), their fit test ORed into over.
inline __m256i Dequantise2(const int16_t* coefficients, const NarrowDequant& n, int p, __m256i* over) {
  __m256i c = Load(coefficients + 16 * p);
  *over = _mm256_or_si256(*over, _mm256_subs_epu16(_mm256_add_epi16(c, Load(n.limit + 16 * p)), Load(n.span + 16 * p)));
  return _mm256_add_epi16(_mm256_mullo_epi16(c, Load(n.whole + 16 * p)), _mm256_mulhi_epi16(c, Load(n.fraction + 16 * p)));
}

// |v|, -32768 taken as 32767.
inline __m256i Magnitude(__m256i v) { return _mm256_max_epi16(v, _mm256_subs_epi16(_mm256_setzero_si256(), v)); }

// The pixels column by column (out[0] columns 0 to 3, out[1] 4 to 7, eight bytes each), or
// false when the values are too large for the 16-bit lanes. The bounds are those of the SSE2
// kernel: per column the saturating sums of the magnitudes of rows 1, 2, 3, 5, 6 and 7 (the
// products' inputs) and, in columns 1, 2, 3, 5, 6 and 7, of all rows weighted 1, 1, 1, 2, 1,
// 2, 3 and 6. Saturating sums of magnitudes are the true sums or 32767 in any order, so each is
// summed with the row pairs in the halves of a register and the halves added at the end.
template <int kRows, int kColumns>
bool NarrowColumns(const int16_t* coefficients, const NarrowDequant& n, __m256i out[2]) {
  const __m256i upper = _mm256_setr_epi16(0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1);
  __m256i over = _mm256_setzero_si256(), d[4];
  d[0] = Dequantise2(coefficients, n, 0, &over);
  __m256i m = Magnitude(d[0]);
  __m256i inputs = _mm256_and_si256(m, upper), weighted = m;  // [0 | m1], [m0 | m1]
  if (kRows > 2) {
    d[1] = Dequantise2(coefficients, n, 1, &over);
    m = Magnitude(d[1]);
    inputs = _mm256_adds_epi16(inputs, m);
    weighted = _mm256_adds_epi16(weighted, _mm256_adds_epi16(m, _mm256_and_si256(m, upper)));  // m2, 2 m3
  }
  if (kRows > 4) {
    d[2] = Dequantise2(coefficients, n, 2, &over);
    d[3] = Dequantise2(coefficients, n, 3, &over);
    m = Magnitude(d[2]);
    __m256i mUpper = _mm256_and_si256(m, upper);
    inputs = _mm256_adds_epi16(inputs, mUpper);
    weighted = _mm256_adds_epi16(weighted, _mm256_adds_epi16(m, mUpper));  // m4, 2 m5
    m = Magnitude(d[3]);
    inputs = _mm256_adds_epi16(inputs, m);
    __m256i twice = _mm256_adds_epi16(m, m), four = _mm256_adds_epi16(twice, twice);
    weighted = _mm256_adds_epi16(weighted, _mm256_adds_epi16(twice, _mm256_blendv_epi8(m, four, upper)));  // 3 m6, 6 m7
  }
  __m128i sumInputs = _mm_adds_epi16(Low(inputs), High(inputs));
  __m128i sumWeighted = _mm_adds_epi16(Low(weighted), High(weighted));
  const __m128i bounded = _mm_setr_epi16(0, -1, -1, -1, 0, -1, -1, -1);
  __m128i bound = _mm_blendv_epi8(sumInputs, sumWeighted, bounded);
  __m128i tooLarge = _mm_cmpgt_epi16(bound, _mm_set1_epi16(32767 - 5));
  __m128i anyOver = _mm_or_si128(_mm_or_si128(Low(over), High(over)), tooLarge);
  if (!_mm_testz_si128(anyOver, anyOver)) return false;
  __m128i x[8];
  for (int p = 0; p < kRows / 2; p++) {
    x[2 * p] = Low(d[p]);
    x[2 * p + 1] = High(d[p]);
  }
  Transform<kRows>(x);
  Transpose8x16(x);  // x[u] holds column u
  if (kColumns > 2 && !ExactProductInputs<kColumns>(x)) return false;
  x[0] = _mm_add_epi16(x[0], _mm_set1_epi16(127));
  Transform<kColumns>(x);
  for (int h = 0; h < 2; h++) {
    __m256i even = _mm256_set_m128i(x[4 * h + 2], x[4 * h]), odd = _mm256_set_m128i(x[4 * h + 3], x[4 * h + 1]);
    out[h] = _mm256_packus_epi16(_mm256_srli_epi16(even, 8), _mm256_srli_epi16(odd, 8));
  }
  return true;
}

typedef bool (*NarrowShape)(const int16_t*, const NarrowDequant&, __m256i*);

const NarrowShape kNarrowShapes[3][3] = {
  {NarrowColumns<2, 2>, NarrowColumns<2, 4>, NarrowColumns<2, 8>},
  {NarrowColumns<4, 2>, NarrowColumns<4, 4>, NarrowColumns<4, 8>},
  {NarrowColumns<8, 2>, NarrowColumns<8, 4>, NarrowColumns<8, 8>},
};

// By the rows and the columns in use, each rounded up to 2, 4 or 8.
bool Narrow(const int16_t* c, const NarrowDequant& n, __m256i out[2]) {
  __m256i lower = _mm256_or_si256(Load(c + 32), Load(c + 48)), middle = Load(c + 16);
  __m256i all = _mm256_or_si256(_mm256_or_si256(Load(c), middle), lower);
  __m128i columns = _mm_or_si128(Low(all), High(all));
  uint32_t used = 0xFFFF ^ (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi16(columns, _mm_setzero_si128()));
  // Sums of flags, not chains of tests: which shape a block takes from one quantiser to the
  // next follows no pattern a branch could learn (a value in the lower rows or the columns from
  // 4 counts for the flag below it as well).
  int lowerUsed = !_mm256_testz_si256(lower, lower), middleUsed = !_mm256_testz_si256(middle, middle);
  int rowShape = lowerUsed + (lowerUsed | middleUsed);
  int columnShape = (int)(used >> 8 != 0) + (int)(used >> 4 != 0);
  return kNarrowShapes[rowShape][columnShape](c, n, out);
}

// The decoder's transform in 32-bit lanes (products modulo 2^32, as the plain kernel takes
// them).
inline __m256i Scale32(__m256i v, int32_t k) {
  return _mm256_srai_epi32(_mm256_mullo_epi32(v, _mm256_set1_epi32(k)), 11);
}

inline void Transform32(__m256i x[8]) {
  __m256i t10 = _mm256_add_epi32(x[0], x[4]), t11 = _mm256_sub_epi32(x[0], x[4]);
  __m256i t13 = _mm256_add_epi32(x[2], x[6]);
  __m256i t12 = _mm256_sub_epi32(Scale32(_mm256_sub_epi32(x[2], x[6]), 2896), t13);
  __m256i e0 = _mm256_add_epi32(t10, t13), e3 = _mm256_sub_epi32(t10, t13);
  __m256i e1 = _mm256_add_epi32(t11, t12), e2 = _mm256_sub_epi32(t11, t12);
  __m256i z13 = _mm256_add_epi32(x[5], x[3]), z10 = _mm256_sub_epi32(x[5], x[3]);
  __m256i z11 = _mm256_add_epi32(x[1], x[7]), z12 = _mm256_sub_epi32(x[1], x[7]);
  __m256i o7 = _mm256_add_epi32(z11, z13);
  __m256i z5 = Scale32(_mm256_add_epi32(z10, z12), 3784);
  __m256i r10 = _mm256_sub_epi32(Scale32(z12, 2217), z5);
  __m256i r12 = _mm256_add_epi32(Scale32(z10, -5352), z5);
  __m256i o6 = _mm256_sub_epi32(r12, o7);
  __m256i o5 = _mm256_sub_epi32(Scale32(_mm256_sub_epi32(z11, z13), 2896), o6);
  __m256i o4 = _mm256_add_epi32(r10, o5);
  x[0] = _mm256_add_epi32(e0, o7);
  x[7] = _mm256_sub_epi32(e0, o7);
  x[1] = _mm256_add_epi32(e1, o6);
  x[6] = _mm256_sub_epi32(e1, o6);
  x[2] = _mm256_add_epi32(e2, o5);
  x[5] = _mm256_sub_epi32(e2, o5);
  x[4] = _mm256_add_epi32(e3, o4);
  x[3] = _mm256_sub_epi32(e3, o4);
}

// The 8x8 32-bit values with x[r] row r become their transpose.
inline void Transpose32(__m256i x[8]) {
  __m256i t[8], u[8];
  for (int i = 0; i < 8; i += 2) {
    t[i] = _mm256_unpacklo_epi32(x[i], x[i + 1]);
    t[i + 1] = _mm256_unpackhi_epi32(x[i], x[i + 1]);
  }
  for (int g = 0; g < 8; g += 4) {
    u[g] = _mm256_unpacklo_epi64(t[g], t[g + 2]);
    u[g + 1] = _mm256_unpackhi_epi64(t[g], t[g + 2]);
    u[g + 2] = _mm256_unpacklo_epi64(t[g + 1], t[g + 3]);
    u[g + 3] = _mm256_unpackhi_epi64(t[g + 1], t[g + 3]);
  }
  for (int i = 0; i < 4; i++) {
    x[i] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x20);
    x[i + 4] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x31);
  }
}

// The decoder's kernel for any values, laid out as NarrowColumns lays out its pixels.
void WideColumns(const int16_t* coefficients, const int32_t* dequant, __m256i out[2]) {
  __m256i x[8];
  for (int v = 0; v < 8; v++) {
    __m256i c = _mm256_cvtepi16_epi32(Load128(coefficients + 8 * v));
    x[v] = _mm256_srai_epi32(_mm256_mullo_epi32(c, Load(dequant + 8 * v)), 11);
  }
  Transform32(x);  // the columns
  Transpose32(x);  // x[u] holds column u
  Transform32(x);
  // Bits 8 to 15 of y + 127; packed, each half of a register holds four rows of four columns,
  // which one permutation of 32-bit pieces puts column by column.
  const __m256i round = _mm256_set1_epi32(127), low = _mm256_set1_epi32(255);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  for (int h = 0; h < 2; h++) {
    __m256i p[4];
    for (int i = 0; i < 4; i++)
      p[i] = _mm256_and_si256(_mm256_srai_epi32(_mm256_add_epi32(x[4 * h + i], round), 8), low);
    __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(p[0], p[1]), _mm256_packus_epi32(p[2], p[3]));
    out[h] = _mm256_permutevar8x32_epi32(bytes, order);
  }
}

// Column-major bytes (v[i] columns 2i and 2i + 1) to row-major (v[i] rows 2i and 2i + 1).
inline void TransposeBytes(__m128i v[4]) {
  __m128i b0 = _mm_unpacklo_epi8(v[0], v[1]), b1 = _mm_unpackhi_epi8(v[0], v[1]);
  __m128i b2 = _mm_unpacklo_epi8(v[2], v[3]), b3 = _mm_unpackhi_epi8(v[2], v[3]);
  __m128i c0 = _mm_unpacklo_epi8(b0, b1), c1 = _mm_unpackhi_epi8(b0, b1);
  __m128i c2 = _mm_unpacklo_epi8(b2, b3), c3 = _mm_unpackhi_epi8(b2, b3);
  v[0] = _mm_unpacklo_epi32(c0, c2);
  v[1] = _mm_unpackhi_epi32(c0, c2);
  v[2] = _mm_unpacklo_epi32(c1, c3);
  v[3] = _mm_unpackhi_epi32(c1, c3);
}

}  // namespace

void Avx2DctPixels(const int16_t coefficients[64], const NarrowDequant* n, uint8_t out[64]) {
  __m256i v[2];
  if (!Narrow(coefficients, *n, v)) WideColumns(coefficients, n->d, v);
  __m128i c[4] = {Low(v[0]), High(v[0]), Low(v[1]), High(v[1])};
  TransposeBytes(c);
  for (int i = 0; i < 4; i++) _mm_storeu_si128((__m128i*)(void*)(out + 16 * i), c[i]);
}

uint32_t Avx2DctError(const int16_t coefficients[64], const NarrowDequant* n, DctTarget* t) {
  __m256i v[2];
  if (t->wide || !Narrow(coefficients, *n, v)) {
    t->wide = 1;
    WideColumns(coefficients, n->d, v);
  }
  __m256i sum = _mm256_add_epi64(
      _mm256_sad_epu8(_mm256_add_epi8(v[0], Load(t->predictionColumns)), Load(t->targetColumns)),
      _mm256_sad_epu8(_mm256_add_epi8(v[1], Load(t->predictionColumns + 32)), Load(t->targetColumns + 32)));
  __m128i s = _mm_add_epi64(Low(sum), High(sum));
  return (uint32_t)_mm_cvtsi128_si32(s) + (uint32_t)_mm_extract_epi16(s, 4);
}

// The motion search's bounds by the SSE2 kernel's sums (see Sse2MotionBounds), sixteen offsets
// a register, both registers of a line in one pass down the lines. A line's least is the least
// of its kept lanes (unsigned, as every bound and the mark of a lane left out stay below 2^15):
// the two registers' minimum is kept per line, and eight lines' are folded together by
// interleaving them pairwise (words, then double words, then quad words, each time taking the
// minimum of the two halves), which leaves line j's least in word j: a few instructions a line
// where a line's own fold takes a dozen.
namespace {

inline __m256i Fold(__m256i a, __m256i b, int width) {
  switch (width) {
    case 16: return _mm256_min_epu16(_mm256_unpacklo_epi16(a, b), _mm256_unpackhi_epi16(a, b));
    case 32: return _mm256_min_epu16(_mm256_unpacklo_epi32(a, b), _mm256_unpackhi_epi32(a, b));
    default: return _mm256_min_epu16(_mm256_unpacklo_epi64(a, b), _mm256_unpackhi_epi64(a, b));
  }
}

}  // namespace

uint32_t Avx2MotionBounds(const uint16_t* sums, size_t pitch, const uint16_t rows[8],
                          uint32_t count, uint32_t lines, uint16_t (*bounds)[32], uint16_t* least) {
  const uint32_t kLines = 40;  // a search window's lines, at most
  if (lines > kLines) {
    uint32_t first = Avx2MotionBounds(sums, pitch, rows, count, kLines, bounds, least);
    uint32_t later = kLines + Avx2MotionBounds(sums + kLines * pitch, pitch, rows, count,
                                               lines - kLines, bounds + kLines, least + kLines);
    return least[later] < least[first] ? later : first;
  }
  __m256i s[8];
  uint32_t blockSum = 0;
  for (int r = 0; r < 8; r++) {
    s[r] = _mm256_set1_epi16((short)rows[r]);
    blockSum += rows[r];
  }
  const __m256i top = _mm256_set1_epi16(32767), n = _mm256_set1_epi16((short)count);
  const __m256i lanes = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  // lanes from count on are left out of the minimum
  const __m256i outside0 = _mm256_andnot_si256(_mm256_cmpgt_epi16(n, lanes), top);
  const __m256i outside1 = _mm256_andnot_si256(
      _mm256_cmpgt_epi16(n, _mm256_add_epi16(lanes, _mm256_set1_epi16(16))), top);
  const uint8_t* column = (const uint8_t*)sums;
  const size_t step = pitch * sizeof(uint16_t);
  __m256i window0 = _mm256_set1_epi16((short)blockSum), window1 = window0;
  for (int r = 0; r < 7; r++) {
    window0 = _mm256_add_epi16(window0, Load(column + r * step));
    window1 = _mm256_add_epi16(window1, Load(column + r * step + 32));
  }
  alignas(32) uint16_t kept[kLines][16];  // per line, the least of lanes i and i + 16
  for (uint32_t y = 0; y < lines; y++, column += step) {
    // acc = window + last - 2 (minima) for each register, the windows moved down a line
    __m256i first0 = Load(column), first1 = Load(column + 32);
    __m256i minima0 = _mm256_min_epi16(first0, s[0]), minima1 = _mm256_min_epi16(first1, s[0]);
    for (int r = 1; r < 8; r++) {
      minima0 = _mm256_add_epi16(minima0, _mm256_min_epi16(Load(column + r * step), s[r]));
      minima1 = _mm256_add_epi16(minima1, _mm256_min_epi16(Load(column + r * step + 32), s[r]));
      // two running sums, kept as such: regrouped into trees the additions need more registers
      // than there are, and the broadcast rows go to the stack
      __asm__("" : "+x"(minima0), "+x"(minima1));
    }
    __m256i full0 = _mm256_add_epi16(window0, Load(column + 7 * step));
    __m256i full1 = _mm256_add_epi16(window1, Load(column + 7 * step + 32));
    window0 = _mm256_sub_epi16(full0, first0);
    window1 = _mm256_sub_epi16(full1, first1);
    __m256i low = _mm256_sub_epi16(full0, _mm256_add_epi16(minima0, minima0));
    __m256i high = _mm256_sub_epi16(full1, _mm256_add_epi16(minima1, minima1));
    Store(bounds[y], low);
    Store(bounds[y] + 16, high);
    Store(kept[y], _mm256_min_epu16(_mm256_or_si256(low, outside0), _mm256_or_si256(high, outside1)));
  }
  for (uint32_t y = lines; y % 8 != 0; y++) Store(kept[y], top);  // lines past the last: unused
  // PHMINPOSUW gives a group's least and its first line, and a later group's must be below it
  uint32_t first = 0, firstLeast = UINT32_MAX;
  for (uint32_t g = 0; g < lines; g += 8) {
    __m256i k[8];
    for (int j = 0; j < 8; j++) k[j] = Load(kept[g + j]);
    __m256i c = Fold(Fold(Fold(k[0], k[1], 16), Fold(k[2], k[3], 16), 32),
                     Fold(Fold(k[4], k[5], 16), Fold(k[6], k[7], 16), 32), 64);
    __m128i group = _mm_min_epu16(Low(c), High(c));
    uint32_t place = (uint32_t)_mm_cvtsi128_si32(_mm_minpos_epu16(group));
    first = (place & 0xFFFF) < firstLeast ? g + (place >> 16) : first;
    firstLeast = (place & 0xFFFF) < firstLeast ? place & 0xFFFF : firstLeast;
    _mm_storeu_si128((__m128i*)(void*)(least + g), group);  // past the last line too
  }
  return first;
}

namespace {

// PSADBW against zero sums the eight bytes from p + k + 8j in 64-bit lane j: eight loads give
// all 32 sums, four of them a 64-bit lane once shifted into place (see Sse2RowSums32). The
// last load reads p[7] to p[38], inside the 40 bytes.
inline void RowSums32(const uint8_t* p, uint16_t out[32]) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i s[8];
  for (int k = 0; k < 8; k++) s[k] = _mm256_sad_epu8(Load(p + k), zero);
  // low: sums 8j to 8j + 3 in 64-bit lane j; high: 8j + 4 to 8j + 7.
  __m256i low = _mm256_or_si256(_mm256_or_si256(s[0], _mm256_slli_epi64(s[1], 16)),
                                _mm256_or_si256(_mm256_slli_epi64(s[2], 32), _mm256_slli_epi64(s[3], 48)));
  __m256i high = _mm256_or_si256(_mm256_or_si256(s[4], _mm256_slli_epi64(s[5], 16)),
                                 _mm256_or_si256(_mm256_slli_epi64(s[6], 32), _mm256_slli_epi64(s[7], 48)));
  __m256i even = _mm256_unpacklo_epi64(low, high);  // sums 0 to 7 | 16 to 23
  __m256i odd = _mm256_unpackhi_epi64(low, high);   // 8 to 15 | 24 to 31
  Store(out, _mm256_permute2x128_si256(even, odd, 0x20));
  Store(out + 16, _mm256_permute2x128_si256(even, odd, 0x31));
}

}  // namespace

// As Sse2RowSums: 32 at a time, the last 32 overlapping or from a copy.
void Avx2RowSums(const uint8_t* p, uint32_t count, uint16_t* out) {
  uint32_t x = 0;
  for (; x + 32 <= count; x += 32) RowSums32(p + x, out + x);
  if (x < count && count >= 32) {
    RowSums32(p + count - 32, out + count - 32);
  } else if (x < count) {
    alignas(16) uint8_t copy[40] = {};
    for (uint32_t i = 0; i < count + 7; i++) copy[i] = p[i];
    RowSums32(copy, out);
  }
}

// The forward DCT as the SSE2 kernel takes it (see ForwardDctRows there): the row pass in
// 16-bit lanes, a line a lane, widened to 32 bits a whole line of eight to a register, so that
// the column pass runs once over eight registers where the SSE2 kernel needs two halves.
namespace {

// 256 v, and 256 v c >> 11 = v c >> 3 (the product exact in 32 bits), of 16-bit lanes.
inline __m256i Widen256(__m128i v) { return _mm256_slli_epi32(_mm256_cvtepi16_epi32(v), 8); }
inline __m256i Eighth(__m128i v, int32_t c) {
  return _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_cvtepi16_epi32(v), _mm256_set1_epi32(c)), 3);
}

// v c >> 11 modulo 2^32 for products past 32 bits: with v = 2^16 h + l, 32 h c + (l c >> 11).
inline __m256i FdctScaleWide(__m256i v, int16_t k) {
  const __m256i c = _mm256_set1_epi16(k), lowHalf = _mm256_set1_epi32(0xFFFF);
  __m256i low = _mm256_mullo_epi16(v, c);
  __m256i highUnsigned = _mm256_mulhi_epu16(v, c), highSigned = _mm256_mulhi_epi16(v, c);
  __m256i lc = _mm256_or_si256(_mm256_and_si256(low, lowHalf), _mm256_slli_epi32(highUnsigned, 16));
  __m256i hc = _mm256_or_si256(_mm256_srli_epi32(low, 16), _mm256_andnot_si256(lowHalf, highSigned));
  return _mm256_add_epi32(_mm256_slli_epi32(hc, 5), _mm256_srli_epi32(lc, 11));
}

inline void FdctPass(__m256i x[8]) {
  __m256i s07 = _mm256_add_epi32(x[0], x[7]), d07 = _mm256_sub_epi32(x[0], x[7]);
  __m256i s16 = _mm256_add_epi32(x[1], x[6]), d16 = _mm256_sub_epi32(x[1], x[6]);
  __m256i s25 = _mm256_add_epi32(x[2], x[5]), d25 = _mm256_sub_epi32(x[2], x[5]);
  __m256i s34 = _mm256_add_epi32(x[3], x[4]), d34 = _mm256_sub_epi32(x[3], x[4]);
  __m256i t10 = _mm256_add_epi32(s07, s34), t13 = _mm256_sub_epi32(s07, s34);
  __m256i t11 = _mm256_add_epi32(s16, s25), t12 = _mm256_sub_epi32(s16, s25);
  x[0] = _mm256_add_epi32(t10, t11);
  x[4] = _mm256_sub_epi32(t10, t11);
  __m256i z1 = FdctScaleWide(_mm256_add_epi32(t12, t13), 1448);
  x[2] = _mm256_add_epi32(t13, z1);
  x[6] = _mm256_sub_epi32(t13, z1);
  __m256i p10 = _mm256_add_epi32(d34, d25), p11 = _mm256_add_epi32(d25, d16), p12 = _mm256_add_epi32(d16, d07);
  __m256i z5 = FdctScaleWide(_mm256_sub_epi32(p10, p12), 784);
  __m256i z2 = _mm256_add_epi32(FdctScaleWide(p10, 1108), z5);
  __m256i z4 = _mm256_add_epi32(FdctScaleWide(p12, 2676), z5);
  __m256i z3 = FdctScaleWide(p11, 1448);
  __m256i z11 = _mm256_add_epi32(d07, z3), z13 = _mm256_sub_epi32(d07, z3);
  x[5] = _mm256_add_epi32(z13, z2);
  x[3] = _mm256_sub_epi32(z13, z2);
  x[1] = _mm256_add_epi32(z11, z4);
  x[7] = _mm256_sub_epi32(z11, z4);
}

// Rows of 16-bit values in, the transform out row by row.
void ForwardDctRows(__m128i rows[8], int32_t out[64]) {
  Transpose8x16(rows);  // rows[k] now holds column k
  const __m128i* x = rows;
  __m128i s07 = _mm_add_epi16(x[0], x[7]), d07 = _mm_sub_epi16(x[0], x[7]);
  __m128i s16 = _mm_add_epi16(x[1], x[6]), d16 = _mm_sub_epi16(x[1], x[6]);
  __m128i s25 = _mm_add_epi16(x[2], x[5]), d25 = _mm_sub_epi16(x[2], x[5]);
  __m128i s34 = _mm_add_epi16(x[3], x[4]), d34 = _mm_sub_epi16(x[3], x[4]);
  __m128i t10 = _mm_add_epi16(s07, s34), t13 = _mm_sub_epi16(s07, s34);
  __m128i t11 = _mm_add_epi16(s16, s25), t12 = _mm_sub_epi16(s16, s25);
  __m256i y[8];  // entry k of the rows in y[k], a row a lane
  y[0] = Widen256(_mm_add_epi16(t10, t11));
  y[4] = Widen256(_mm_sub_epi16(t10, t11));
  __m256i z1 = Eighth(_mm_add_epi16(t12, t13), 1448), b = Widen256(t13);
  y[2] = _mm256_add_epi32(b, z1);
  y[6] = _mm256_sub_epi32(b, z1);
  __m128i p10 = _mm_add_epi16(d34, d25), p11 = _mm_add_epi16(d25, d16), p12 = _mm_add_epi16(d16, d07);
  __m256i z5 = Eighth(_mm_sub_epi16(p10, p12), 784);
  __m256i z2 = _mm256_add_epi32(Eighth(p10, 1108), z5), z4 = _mm256_add_epi32(Eighth(p12, 2676), z5);
  __m256i z3 = Eighth(p11, 1448), e = Widen256(d07);
  __m256i z11 = _mm256_add_epi32(e, z3), z13 = _mm256_sub_epi32(e, z3);
  y[5] = _mm256_add_epi32(z13, z2);
  y[3] = _mm256_sub_epi32(z13, z2);
  y[1] = _mm256_add_epi32(z11, z4);
  y[7] = _mm256_sub_epi32(z11, z4);
  Transpose32(y);  // y[v] holds row v
  FdctPass(y);
  for (int v = 0; v < 8; v++) Store(out + 8 * v, y[v]);
}

}  // namespace

void Avx2ForwardDctPixels(const uint8_t pixels[64], int32_t out[64]) {
  __m128i rows[8];
  for (int i = 0; i < 4; i++) {
    __m128i two = Load128(pixels + 16 * i);
    rows[2 * i] = _mm_unpacklo_epi8(two, _mm_setzero_si128());
    rows[2 * i + 1] = _mm_unpackhi_epi8(two, _mm_setzero_si128());
  }
  ForwardDctRows(rows, out);
}

void Avx2ForwardDctResidue(const int8_t residue[64], int32_t out[64]) {
  __m128i rows[8];
  for (int i = 0; i < 4; i++) {
    __m128i two = Load128(residue + 16 * i);
    rows[2 * i] = _mm_cvtepi8_epi16(two);
    rows[2 * i + 1] = _mm_cvtepi8_epi16(_mm_srli_si128(two, 8));
  }
  ForwardDctRows(rows, out);
}

// ---- The run candidates' kernels ----------------------------------------------------------------

namespace {

// A permutation of 64 bytes as byte shuffles: per 32 bytes out and 16 bytes in, the place in
// those 16 of each byte out, or 0x80 (a zero, left for another 16 to fill) where it comes from
// elsewhere.
struct ByteMoves {
  alignas(32) uint8_t from[2][4][32];
};

// source[i]: the byte in that byte i out takes, 64 or more for a zero.
void SetMoves(ByteMoves* m, const uint8_t source[64]) {
  for (uint32_t i = 0; i < 64; i++)
    for (uint32_t j = 0; j < 4; j++)
      m->from[i / 32][j][i % 32] = source[i] < 64 && source[i] / 16 == j ? (uint8_t)(source[i] % 16) : 0x80;
}

// Each 16 bytes in, in both lanes, shuffled to the places that take from them.
inline __m256i MovedHalf(const __m256i source[4], const ByteMoves& m, int h) {
  __m256i a = _mm256_or_si256(_mm256_shuffle_epi8(source[0], Load(m.from[h][0])),
                              _mm256_shuffle_epi8(source[1], Load(m.from[h][1])));
  __m256i b = _mm256_or_si256(_mm256_shuffle_epi8(source[2], Load(m.from[h][2])),
                              _mm256_shuffle_epi8(source[3], Load(m.from[h][3])));
  return _mm256_or_si256(a, b);
}

inline void Broadcast16s(const uint8_t in[64], __m256i source[4]) {
  for (int j = 0; j < 4; j++) source[j] = _mm256_broadcastsi128_si256(Load128(in + 16 * j));
}

inline void MoveBytes(const uint8_t in[64], const ByteMoves& m, uint8_t out[64]) {
  __m256i source[4];
  Broadcast16s(in, source);
  Store(out, MovedHalf(source, m, 0));
  Store(out + 32, MovedHalf(source, m, 1));
}

// The scan choice as the SSE2 kernel makes it, thirty-two pairs a step: the halves (distance d,
// bytes 32 h on: bit 2 d + h) each scan steps through.
constexpr uint32_t kScanHalves[16] = {0x033, 0x033, 0x033, 0x0FE, 0x0DF, 0x303, 0x0F7, 0x033,
                                      0x033, 0x0CF, 0x0FC, 0x033, 0x073, 0x0FF, 0x033, 0x0CF};
// The scans whose other steps (up to 32 of all scans) are gathered by byte shuffles into a
// register of pairs of their own, which the scans sum as they sum the halves; any other step
// of any scan is summed one by one.
constexpr uint32_t kScanOthers = 0x7E24;

struct ScanChoice {
  ScanMasks masks;
  ByteMoves otherPairs;                  // each other step's values: first, then second at 32 on
  alignas(32) uint8_t otherMask[16][32];  // 0xFF where the step of a lane is scan s's
  uint32_t restCount;
  uint8_t rest[16 * 63][3];  // the steps summed one by one: the places and the scan
};

ScanChoice MakeScanChoice() {
  ScanChoice c;
  memset(&c, 0, sizeof c);
  c.masks = MakeScanMasks(kScanHalves, 32);
  uint8_t source[64];
  memset(source, 64, sizeof source);
  for (uint32_t i = 0, lane = 0; i < c.masks.otherCount; i++) {
    const uint8_t* step = c.masks.other[i];
    if (lane < 32 && (kScanOthers >> step[2] & 1)) {
      source[lane] = step[0];
      source[32 + lane] = step[1];
      c.otherMask[step[2]][lane++] = 0xFF;
    } else {
      memcpy(c.rest[c.restCount++], step, 3);
    }
  }
  SetMoves(&c.otherPairs, source);
  return c;
}

// Scan S's pairs' scores against its masks as weights of -1 (PMADDUBSW's signed bytes): the
// sums of two neighbouring pairs' scores a 16-bit lane, negated (at most eleven registers of two
// scores of at most 255 each).
template <size_t S>
inline __m256i ScanWords(const __m256i (&values)[11], const ScanChoice& c) {
  __m256i sum = _mm256_setzero_si256();
  for (uint32_t d = 0; d < 5; d++)
    for (uint32_t h = 0; h < 2; h++)
      if (kScanHalves[S] >> (2 * d + h) & 1)
        sum = _mm256_add_epi16(sum, _mm256_maddubs_epi16(values[2 * d + h], Load(c.masks.mask[S][d] + 32 * h)));
  if (kScanOthers >> S & 1) sum = _mm256_add_epi16(sum, _mm256_maddubs_epi16(values[10], Load(c.otherMask[S])));
  return sum;
}

// Sums of neighbouring lanes, two registers at a time, gather the scans' words in order: two
// scans' words into one register, then four, then eight, one word each in either half.
template <size_t P>
inline __m256i TwoScans(const __m256i (&values)[11], const ScanChoice& c) {
  return _mm256_hadd_epi16(ScanWords<2 * P>(values, c), ScanWords<2 * P + 1>(values, c));
}
template <size_t Q>
inline __m256i FourScans(const __m256i (&values)[11], const ScanChoice& c) {
  return _mm256_hadd_epi16(TwoScans<2 * Q>(values, c), TwoScans<2 * Q + 1>(values, c));
}
template <size_t E>
inline __m128i EightScans(const __m256i (&values)[11], const ScanChoice& c) {
  __m256i x = _mm256_hadd_epi16(FourScans<2 * E>(values, c), FourScans<2 * E + 1>(values, c));
  return _mm_add_epi16(_mm256_castsi256_si128(x), _mm256_extracti128_si256(x, 1));
}

// The sixteen scans' sums (every score stays below 2^15), scans 0 to 7 in low and 8 to 15 in
// high.
__attribute__((always_inline)) inline void SixteenScans(const __m256i (&values)[11], const ScanChoice& c, __m128i* low,
                                                       __m128i* high) {
  *low = _mm_sub_epi16(_mm_setzero_si128(), EightScans<0>(values, c));
  *high = _mm_sub_epi16(_mm_setzero_si128(), EightScans<1>(values, c));
}

}  // namespace

uint32_t Avx2ChooseRunScan(const uint8_t block[64]) {
  static const ScanChoice choice = MakeScanChoice();
  alignas(32) uint8_t padded[96] = {};
  memcpy(padded, block, 64);
  // Per distance and half, and for the other steps' pairs: a pair's score |x[i + d] - x[i]| +
  // (the difference is not 0), which fits a byte unless the difference is 255; then the two
  // parts are summed apart.
  __m256i diff[11];
  for (uint32_t d = 0; d < 5; d++)
    for (uint32_t h = 0; h < 2; h++) {
      __m256i a = _mm256_load_si256((const __m256i*)(const void*)(padded + 32 * h));
      __m256i b = Load(padded + 32 * h + kScanDistances[d]);
      diff[2 * d + h] = _mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a));
    }
  {
    __m256i source[4];
    Broadcast16s(padded, source);
    __m256i a = MovedHalf(source, choice.otherPairs, 0), b = MovedHalf(source, choice.otherPairs, 1);
    diff[10] = _mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a));
  }
  const __m256i one = _mm256_set1_epi8(1), top = _mm256_set1_epi8(-1);
  __m256i extreme = _mm256_setzero_si256();
  for (int i = 0; i < 11; i++) extreme = _mm256_or_si256(extreme, _mm256_cmpeq_epi8(diff[i], top));
  __m128i low, high;
  if (!_mm256_testz_si256(extreme, extreme)) {
    __m256i step[11];
    for (int i = 0; i < 11; i++) step[i] = _mm256_min_epu8(diff[i], one);
    __m128i stepLow, stepHigh;
    SixteenScans(diff, choice, &low, &high);
    SixteenScans(step, choice, &stepLow, &stepHigh);
    low = _mm_add_epi16(low, stepLow);
    high = _mm_add_epi16(high, stepHigh);
  } else {
    __m256i both[11];
    for (int i = 0; i < 11; i++) both[i] = _mm256_adds_epu8(diff[i], _mm256_min_epu8(diff[i], one));
    SixteenScans(both, choice, &low, &high);
  }
  // Any step left, one by one (every score's 1 is left out of all the sums).
  if (choice.restCount) {
    alignas(16) uint16_t rest[16] = {};
    for (uint32_t i = 0; i < choice.restCount; i++) {
      int32_t x = (int32_t)block[choice.rest[i][1]] - block[choice.rest[i][0]];
      rest[choice.rest[i][2]] += (uint16_t)((x < 0 ? -x : x) + (x != 0 ? 1 : 0));
    }
    low = _mm_add_epi16(low, _mm_load_si128((const __m128i*)(const void*)rest));
    high = _mm_add_epi16(high, _mm_load_si128((const __m128i*)(const void*)(rest + 8)));
  }
  // The least score of each eight and its first lane; the first eight win a tie.
  uint32_t a = (uint32_t)_mm_cvtsi128_si32(_mm_minpos_epu16(low));
  uint32_t b = (uint32_t)_mm_cvtsi128_si32(_mm_minpos_epu16(high));
  return (a & 0xFFFF) <= (b & 0xFFFF) ? a >> 16 & 7 : 8 + (b >> 16 & 7);
}

// Layer k (the ranges of k + 1 values from 32 starts) from layer k - 1, as in the SSE2 kernel
// but for two sixteens of starts a register, one a lane: a load from v + g + k gives both lanes
// their value k places on, and the turn of sixteen layers into sixteen columns works in each
// lane alone. Two registers' low lanes and their high lanes are then two neighbouring columns.
void Avx2RangeColumns(const uint8_t v[80], uint8_t out[64][16]) {
  for (int g = 0; g < 64; g += 32) {
    __m256i x[16];
    __m256i low = Load(v + g), high = low;
    x[0] = _mm256_setzero_si256();
    for (int k = 1; k < 16; k++) {
      __m256i y = Load(v + g + k);
      low = _mm256_min_epu8(low, y);
      high = _mm256_max_epu8(high, y);
      x[k] = _mm256_subs_epu8(high, low);
    }
    for (int round = 0; round < 4; round++) {
      __m256i y[16];
      for (int i = 0; i < 8; i++) {
        y[2 * i] = _mm256_unpacklo_epi8(x[i], x[i + 8]);
        y[2 * i + 1] = _mm256_unpackhi_epi8(x[i], x[i + 8]);
      }
      for (int i = 0; i < 16; i++) x[i] = y[i];
    }
    for (int i = 0; i < 16; i += 2) {
      Store(out[g + i], _mm256_permute2x128_si256(x[i], x[i + 1], 0x20));
      Store(out[g + 16 + i], _mm256_permute2x128_si256(x[i], x[i + 1], 0x31));
    }
  }
}

namespace {

// The bitonic network of the SSE2 sort over two registers: at the stage of block size k and
// distance j, value i takes the smaller of itself and value i ^ j where (i & j) == 0 and
// (i & k) == 0 agree, else the larger. Partners within a register come from one shuffle (of
// bytes, of 32-bit lanes or of the two halves); at j = 32 they are the other register.
struct Sort64Masks {
  alignas(32) uint8_t mask[21][2][32];  // per stage and register, the bytes that take the larger
  uint8_t distance[21];                 // log2 j
};

constexpr Sort64Masks MakeSort64Masks() {
  Sort64Masks m{};
  uint32_t stage = 0;
  for (uint32_t k = 2; k <= 64; k *= 2)
    for (uint32_t j = k / 2; j > 0; j /= 2, stage++) {
      uint32_t jj = 0;
      while (1u << jj != j) jj++;
      m.distance[stage] = (uint8_t)jj;
      for (uint32_t i = 0; i < 64; i++)
        m.mask[stage][i / 32][i % 32] = ((i & j) == 0) == ((i & k) == 0) ? 0 : 0xFF;
    }
  return m;
}

constexpr Sort64Masks kSort64Masks = MakeSort64Masks();

template <uint32_t jj>
inline __m256i SortPartner(__m256i v) {
  if constexpr (jj == 0)
    return _mm256_shuffle_epi8(v, _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14,
                                                   1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
  if constexpr (jj == 1)
    return _mm256_shuffle_epi8(v, _mm256_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13,
                                                   2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13));
  if constexpr (jj == 2) return _mm256_shuffle_epi32(v, 0xB1);
  if constexpr (jj == 3) return _mm256_shuffle_epi32(v, 0x4E);
  if constexpr (jj == 4) return _mm256_permute4x64_epi64(v, 0x4E);
}

// With the partner p and m the bytes that take the larger, min(max(v, p & m), p | m), as in the
// SSE2 sort. At j = 32 every value takes the smaller (the one block of 64 ascends).
// masks is kSort64Masks, read where the masks are used (as in the run fill step's network).
template <uint32_t stage>
inline void SortStage(__m256i x[2], const Sort64Masks* masks) {
  constexpr uint32_t jj = kSort64Masks.distance[stage];
  if constexpr (jj == 5) {
    __m256i low = _mm256_min_epu8(x[0], x[1]);
    x[1] = _mm256_max_epu8(x[0], x[1]);
    x[0] = low;
  } else {
    for (int r = 0; r < 2; r++) {
      __m256i p = SortPartner<jj>(x[r]);
      __m256i m = _mm256_load_si256((const __m256i*)(const void*)masks->mask[stage][r]);
      x[r] = _mm256_min_epu8(_mm256_max_epu8(x[r], _mm256_and_si256(p, m)), _mm256_or_si256(p, m));
    }
  }
}

template <uint32_t... Stages>
inline void SortStages(__m256i x[2], const Sort64Masks* masks, std::integer_sequence<uint32_t, Stages...>) {
  (SortStage<Stages>(x, masks), ...);
}

}  // namespace

void Avx2Sort64(uint8_t values[64]) {
  __m256i x[2] = {Load(values), Load(values + 32)};
  const Sort64Masks* masks = &kSort64Masks;
  __asm__("" : "+r"(masks));  // not constants
  SortStages(x, masks, std::make_integer_sequence<uint32_t, 21>());
  Store(values, x[0]);
  Store(values + 32, x[1]);
}

namespace {

struct ScanMoves {
  ByteMoves scan[16], unscan[16];
  alignas(32) int32_t quad[16][64];  // the raster place of each scanned value
};

ScanMoves MakeScanMoves() {
  ScanMoves m;
  for (uint32_t s = 0; s < 16; s++) {
    const uint8_t* order = RunBlockScans[s];
    uint8_t inverse[64];
    for (uint32_t p = 0; p < 64; p++) {
      inverse[order[p]] = (uint8_t)p;
      m.quad[s][p] = order[p];
    }
    SetMoves(&m.scan[s], order);
    SetMoves(&m.unscan[s], inverse);
  }
  return m;
}

const ScanMoves& Moves() {
  static const ScanMoves moves = MakeScanMoves();
  return moves;
}

}  // namespace

void Avx2ScanBlock(const uint8_t block[64], uint32_t scan, uint8_t scanned[64]) {
  MoveBytes(block, Moves().scan[scan], scanned);
}

void Avx2UnscanBlock(const uint8_t scanned[64], uint32_t scan, uint8_t block[64]) {
  MoveBytes(scanned, Moves().unscan[scan], block);
}

// The raster quads as the SSE2 kernel makes them, then gathered eight words at a time.
void Avx2ScanQuads(const uint8_t area[256], uint32_t scan, uint8_t quads[256]) {
  alignas(32) uint8_t raster[256];
  for (int i = 0; i < 8; i++) {
    __m128i top = Load128(area + 32 * i), bottom = Load128(area + 32 * i + 16);
    _mm_store_si128((__m128i*)(void*)(raster + 32 * i), _mm_unpacklo_epi16(top, bottom));
    _mm_store_si128((__m128i*)(void*)(raster + 32 * i + 16), _mm_unpackhi_epi16(top, bottom));
  }
  const int32_t* quad = Moves().quad[scan];
  for (int g = 0; g < 64; g += 8)
    Store(quads + 4 * g, _mm256_i32gather_epi32((const int*)(const void*)raster, Load(quad + g), 4));
}

// Two compares, the second of values 31 to 62 with 32 to 63, so that nothing past the 64 is
// read.
uint64_t Avx2EqualNeighbours(const uint8_t v[64]) {
  uint64_t low = (uint32_t)_mm256_movemask_epi8(_mm256_cmpeq_epi8(Load(v), Load(v + 1)));
  uint64_t high = (uint32_t)_mm256_movemask_epi8(_mm256_cmpeq_epi8(Load(v + 31), Load(v + 32)));
  return low | high << 31;
}

namespace {

// RunCostMasksOf for four masks, one a 64-bit lane. Its branches only skip work whose result is
// 0 when they are not taken (no group of 17, no 17 singles in a row), so the lanes take it all.
inline __m256i Shl(__m256i x, int n) { return _mm256_slli_epi64(x, n); }
inline __m256i Shr(__m256i x, int n) { return _mm256_srli_epi64(x, n); }
inline __m256i SixteenSet4(__m256i x) {
  x = _mm256_and_si256(x, Shr(x, 1));
  x = _mm256_and_si256(x, Shr(x, 2));
  x = _mm256_and_si256(x, Shr(x, 4));
  return _mm256_and_si256(x, Shr(x, 8));
}
inline __m256i SixteenCuts4(__m256i x) {
  __m256i past16 = Shl(SixteenSet4(x), 16);
  __m256i past32 = _mm256_and_si256(past16, Shl(past16, 16));
  __m256i past48 = _mm256_and_si256(past32, Shl(past16, 32));
  return _mm256_or_si256(_mm256_or_si256(_mm256_andnot_si256(Shl(x, 17), past16), _mm256_andnot_si256(Shl(x, 33), past32)),
                         _mm256_andnot_si256(Shl(x, 49), past48));
}

// Each 64-bit lane's count of set bits: each nibble's count from a byte shuffle, the bytes
// summed by PSADBW.
inline __m256i Ones4(__m256i x) {
  const __m256i nibbles = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4,
                                           0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
  const __m256i low = _mm256_set1_epi8(15);
  __m256i counts = _mm256_add_epi8(_mm256_shuffle_epi8(nibbles, _mm256_and_si256(x, low)),
                                   _mm256_shuffle_epi8(nibbles, _mm256_and_si256(_mm256_srli_epi16(x, 4), low)));
  return _mm256_sad_epu8(counts, _mm256_setzero_si256());
}

}  // namespace

// Four fills at a time, up to count rounded up.
void Avx2RunBlockCosts(const uint64_t* equal, uint32_t count, uint32_t colourCost, uint32_t runCost,
                       uint32_t* costs) {
  const __m256i colourWeight = _mm256_set1_epi64x(colourCost), runWeight = _mm256_set1_epi64x(runCost + 256);
  const __m256i ones = _mm256_set1_epi64x(-1);
  for (uint32_t i = 0; i < count; i += 4) {
    __m256i e = Load(equal + i), e1 = Shl(e, 1);
    __m256i singles = _mm256_xor_si256(_mm256_or_si256(e, e1), ones);
    __m256i groupCuts = SixteenCuts4(e);
    __m256i groupPieces = _mm256_and_si256(groupCuts, e);
    singles = _mm256_or_si256(singles, _mm256_andnot_si256(e, groupCuts));
    __m256i literalPieces = _mm256_and_si256(SixteenCuts4(singles), singles);
    __m256i groupStarts = _mm256_andnot_si256(e1, e);
    __m256i stretchStarts = _mm256_andnot_si256(Shl(singles, 1), singles);
    __m256i lone = Shr(_mm256_or_si256(stretchStarts, literalPieces), 63);
    __m256i groups = _mm256_or_si256(groupStarts, groupPieces);
    __m256i colours = Ones4(_mm256_or_si256(groups, singles));
    __m256i runs = _mm256_sub_epi64(Ones4(_mm256_or_si256(groups, _mm256_or_si256(stretchStarts, literalPieces))), lone);
    // The low 32 bits of each lane's cost, as the plain sums wrap, packed into four words.
    __m256i cost = _mm256_add_epi64(_mm256_mul_epu32(colours, colourWeight), _mm256_mul_epu32(runs, runWeight));
    cost = _mm256_permutevar8x32_epi32(cost, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
    _mm_storeu_si128((__m128i*)(void*)(costs + i), _mm256_castsi256_si128(cost));
  }
}

// Sixteen values at a time, each put four times over 64 bytes by two byte shuffles of a
// register that holds them in both lanes.
uint32_t Avx2SadQuads(const uint8_t values[64], const uint8_t quads[256]) {
  const __m256i first = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3,
                                         4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
  const __m256i second = _mm256_add_epi8(first, _mm256_set1_epi8(8));
  __m256i s = _mm256_setzero_si256();
  for (int k = 0; k < 64; k += 16) {
    __m256i v = _mm256_broadcastsi128_si256(Load128(values + k));
    s = _mm256_add_epi64(s, _mm256_sad_epu8(_mm256_shuffle_epi8(v, first), Load(quads + 4 * k)));
    s = _mm256_add_epi64(s, _mm256_sad_epu8(_mm256_shuffle_epi8(v, second), Load(quads + 4 * k + 32)));
  }
  __m128i t = _mm_add_epi64(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
  return (uint32_t)_mm_cvtsi128_si32(t) + (uint32_t)_mm_extract_epi32(t, 2);
}

namespace {

// The area's values moved by 128, so that signed byte compares order them as unsigned ones do.
struct FlippedArea32 {
  __m256i v[8];
};

// The values below t (t at most 255), as the SSE2 kernel counts them, 32 at a compare.
inline uint32_t CountBelow32(const FlippedArea32& a, uint32_t t) {
  const __m256i trial = _mm256_set1_epi8((char)(t ^ 0x80));
  __m256i count = _mm256_setzero_si256();
  for (int i = 0; i < 8; i++) count = _mm256_sub_epi8(count, _mm256_cmpgt_epi8(trial, a.v[i]));
  __m256i sums = _mm256_sad_epu8(count, _mm256_setzero_si256());
  __m128i t2 = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  return (uint32_t)_mm_cvtsi128_si32(t2) + (uint32_t)_mm_extract_epi32(t2, 2);
}

}  // namespace

// The SSE2 kernel's search, on registers of 32 values.
uint32_t Avx2AreaMedian(const uint8_t area[256]) {
  const __m256i flip = _mm256_set1_epi8((char)0x80);
  FlippedArea32 a;
  for (int i = 0; i < 8; i++) a.v[i] = _mm256_xor_si256(Load(area + 32 * i), flip);
  uint32_t low = 0;
  for (uint32_t bit = 128; bit != 0; bit >>= 1)
    if (CountBelow32(a, low | bit) <= 127) low |= bit;
  uint32_t high = low;
  if (low < 255 && CountBelow32(a, low + 1) <= 128) {
    // The least value above low: the others become 255 before the minimum.
    const __m256i limit = _mm256_set1_epi8((char)(low ^ 0x80));
    __m256i least = _mm256_set1_epi8((char)0xFF);
    for (int i = 0; i < 8; i++) {
      __m256i above = _mm256_cmpgt_epi8(a.v[i], limit);
      least = _mm256_min_epu8(least, _mm256_or_si256(_mm256_xor_si256(a.v[i], flip),
                                                     _mm256_xor_si256(above, _mm256_set1_epi8((char)0xFF))));
    }
    __m128i m = _mm_min_epu8(_mm256_castsi256_si128(least), _mm256_extracti128_si256(least, 1));
    m = _mm_min_epu8(m, _mm_srli_si128(m, 8));
    m = _mm_min_epu8(m, _mm_srli_si128(m, 4));
    m = _mm_min_epu8(m, _mm_srli_si128(m, 2));
    m = _mm_min_epu8(m, _mm_srli_si128(m, 1));
    high = (uint32_t)_mm_cvtsi128_si32(m) & 255;
  }
  return (low + high) >> 1;
}

namespace {

// The least of 64 bytes, and bit i set where byte i is that least: the pairs' minima by
// PHMINPOSUW.
inline uint64_t Least64Of(__m256i a, __m256i b, uint32_t* least) {
  __m256i m2 = _mm256_min_epu8(a, b);
  __m128i m = _mm_min_epu8(_mm256_castsi256_si128(m2), _mm256_extracti128_si256(m2, 1));
  m = _mm_min_epu8(m, _mm_srli_epi16(m, 8));  // each pair's least in its low byte, 0 above
  uint32_t x = (uint32_t)_mm_cvtsi128_si32(_mm_minpos_epu16(m)) & 255;
  *least = x;
  __m256i all = _mm256_set1_epi8((char)x);
  uint64_t lowMask = (uint32_t)_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, all));
  uint64_t highMask = (uint32_t)_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, all));
  return lowMask | highMask << 32;
}

// The SSE2 step's network over a run's values (run_kernels_sse2.h: Sse2RunMedian), each
// partner a byte shuffle, the two middle values broadcast by byte shuffles from their places and
// their mean, rounded down, written as the run's sixteen bytes.
template <uint32_t placeBit>
inline __m128i RunPartner(__m128i v) {
  if constexpr (placeBit == 0)
    return _mm_shuffle_epi8(v, _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
  if constexpr (placeBit == 1)
    return _mm_shuffle_epi8(v, _mm_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13));
  if constexpr (placeBit == 2) return _mm_shuffle_epi32(v, 0xB1);
  if constexpr (placeBit == 3) return _mm_shuffle_epi32(v, 0x4E);
}

// Every stage for every run: with a byte shuffle a partner, the four stages past a run of 8
// cost less than the branch on the length, which the lengths leave a coin toss.
// The masks are read from memory where they are used, as the second operands of the
// instructions that take them: made into constants, each took three instructions a step.
struct Avx2RunStages {
  static constexpr bool kEveryStage = true;
  const Sse2Sort16Masks* masks;
  template <uint32_t stage, uint32_t jj>
  __m128i Apply(__m128i v) const {
    constexpr uint32_t placeBit = jj == 0 ? 2 : jj == 1 ? 3 : jj == 2 ? 1 : 0;
    __m128i p = RunPartner<placeBit>(v);
    __m128i m = _mm_load_si128((const __m128i*)(const void*)masks->mask[stage]);
    return _mm_min_epu8(_mm_max_epu8(v, _mm_and_si128(p, m)), _mm_or_si128(p, m));
  }
};

// Per count n, byte shuffles that put the sorted element (n - 1) / 2, and n / 2, everywhere.
struct RunMedianPicks {
  alignas(16) uint8_t low[17][16], high[17][16];
};
constexpr RunMedianPicks MakeRunMedianPicks() {
  RunMedianPicks p{};
  for (uint32_t n = 1; n <= 16; n++)
    for (uint32_t i = 0; i < 16; i++) {
      p.low[n][i] = kSse2MedianPlaces.low[n];
      p.high[n][i] = kSse2MedianPlaces.high[n];
    }
  return p;
}
constexpr RunMedianPicks kRunMedianPicks = MakeRunMedianPicks();

inline void Avx2RunFill(uint8_t* out, const uint8_t* values, uint32_t n) {
  const Sse2Sort16Masks* masks = &kSse2Sort16Masks;
  __asm__("" : "+r"(masks));  // not constants
  __m128i v = Sse2RunNetwork(values, n, Avx2RunStages{masks});
  __m128i a = _mm_shuffle_epi8(v, _mm_load_si128((const __m128i*)(const void*)kRunMedianPicks.low[n]));
  __m128i b = _mm_shuffle_epi8(v, _mm_load_si128((const __m128i*)(const void*)kRunMedianPicks.high[n]));
  __m128i mean = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
  _mm_storeu_si128((__m128i*)(void*)out, mean);
}

// The series step of the SSE2 kernels, but for the runs' fill and the next tolerance's search:
// the starts' bits spread to bytes by one byte shuffle a register, the least of 64 from two
// registers and the pairs' minima by PHMINPOSUW.
struct Avx2RunOps {
  __m128i tolerance;  // in every byte
  uint64_t EqualNeighbours(const uint8_t v[64]) const { return Avx2EqualNeighbours(v); }
  uint32_t Length(const uint8_t column[16], uint32_t limitBit) const {
    return Sse2RunLength(column, tolerance, limitBit);
  }
  void Fill(uint8_t* out, const uint8_t* values, uint32_t n) const { Avx2RunFill(out, values, n); }
  uint64_t Least(const uint8_t cuts[64], uint64_t starts, uint32_t* least) const {
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,
                                            2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
    const __m256i place = _mm256_set1_epi64x((long long)0x8040201008040201ull);
    const __m256i zero = _mm256_setzero_si256();
    __m256i bits = _mm256_set1_epi64x((long long)starts);
    __m256i low = _mm256_shuffle_epi8(bits, spread);
    __m256i high = _mm256_shuffle_epi8(bits, _mm256_add_epi8(spread, _mm256_set1_epi8(4)));
    __m256i a = _mm256_or_si256(Load(cuts), _mm256_cmpeq_epi8(_mm256_and_si256(low, place), zero));
    __m256i b = _mm256_or_si256(Load(cuts + 32), _mm256_cmpeq_epi8(_mm256_and_si256(high, place), zero));
    return Least64Of(a, b, least);
  }
};

}  // namespace

uint32_t Avx2RunFillStep(RunFillSeries* f) {
  return RefillWith(f, Avx2RunOps{_mm_set1_epi8((char)f->tolerance)});
}

namespace {

struct Avx2StartOps {
  void RangeColumns(const uint8_t v[80], uint8_t out[64][16]) const { Avx2RangeColumns(v, out); }
  uint64_t EqualNeighbours(const uint8_t v[64]) const { return Avx2EqualNeighbours(v); }
  uint64_t LeastBytes(const uint8_t v[64], uint32_t* least) const {
    return Least64Of(Load(v), Load(v + 32), least);
  }
};

}  // namespace

uint32_t Avx2RunFillStart(RunFillSeries* f, const uint8_t values[64]) {
  return StartWith(f, values, Avx2StartOps{});
}
