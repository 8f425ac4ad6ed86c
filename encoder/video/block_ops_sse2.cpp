// SSE2 sums of absolute differences: sixteen bytes a step with PSADBW. The bounded block sum is
// taken whole (four steps are cheaper than testing the bound after each row) and then capped, so
// it gives exactly what the row-by-row plain version gives.
#include <emmintrin.h>
#include <string.h>

#include <utility>

#include "codec/video/tables.h"
#include "codec/video/transpose_sse2.h"
#include "encoder/video/block_ops.h"
#include "encoder/video/dct_error.h"
#include "encoder/video/frame_ops.h"
#include "encoder/video/run_kernels_sse2.h"
#include "encoder/video/run_scan_masks.h"

namespace {

inline uint32_t Total(__m128i s) {
  return (uint32_t)_mm_cvtsi128_si32(s) + (uint32_t)_mm_cvtsi128_si32(_mm_srli_si128(s, 8));
}

inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128((const __m128i*)(const void*)p); }

inline __m128i LoadRows(const uint8_t* p, size_t pitch) {
  return _mm_unpacklo_epi64(_mm_loadl_epi64((const __m128i*)(const void*)p),
                            _mm_loadl_epi64((const __m128i*)(const void*)(p + pitch)));
}

uint32_t Sse2Sad8x8(const uint8_t* a, const uint8_t* b) {
  __m128i s = _mm_sad_epu8(Load16(a), Load16(b));
  for (int i = 16; i < 64; i += 16) s = _mm_add_epi64(s, _mm_sad_epu8(Load16(a + i), Load16(b + i)));
  return Total(s);
}

uint32_t Sse2Sad16x16(const uint8_t* a, const uint8_t* b) {
  __m128i s = _mm_setzero_si128();
  for (int i = 0; i < 256; i += 16) s = _mm_add_epi64(s, _mm_sad_epu8(Load16(a + i), Load16(b + i)));
  return Total(s);
}

uint32_t Sse2SadBounded(const uint8_t* plane, size_t pitch, const uint8_t* block, uint32_t bound) {
  __m128i s = _mm_sad_epu8(LoadRows(plane, pitch), Load16(block));
  for (int r = 2; r < 8; r += 2)
    s = _mm_add_epi64(s, _mm_sad_epu8(LoadRows(plane + r * pitch, pitch), Load16(block + 8 * r)));
  uint32_t sum = Total(s);
  return sum > bound ? bound + 1 : sum;
}

// For the five distances of the scans' steps the differences of every pair of the block are
// taken sixteen at a time; each scan then adds the pairs it uses through a byte mask per
// distance (PSADBW against zero sums the bytes). Its few other steps are summed one by one.
// The pieces (distance d, bytes 16 k on: bit 4 d + k) each scan steps through.
constexpr uint32_t kScanPieces[16] = {0x0F09, 0x0F0F, 0x0F0F, 0xFFF8, 0xF2FF, 0xF000F, 0xDF39, 0x0F0F,
                                      0x0F0F, 0xF0FF, 0xBF70, 0x0F0F, 0x1F0F, 0x5F5F, 0x0F0F, 0xF0FF};

// The number of other steps the scans and kScanPieces leave.
const uint32_t kOtherSteps = 17;

inline __m128i Load16a(const uint8_t* p) { return _mm_load_si128((const __m128i*)(const void*)p); }

// Scan S's sum of its pieces' pairs, one piece after another.
template <size_t S>
inline uint32_t ScanSum(const __m128i (&values)[5][4], const ScanMasks& masks) {
  const __m128i zero = _mm_setzero_si128();
  __m128i sum = zero;
  for (uint32_t d = 0; d < 5; d++)
    for (uint32_t k = 0; k < 4; k++)
      if (kScanPieces[S] >> (4 * d + k) & 1)
        sum = _mm_add_epi64(sum, _mm_sad_epu8(_mm_and_si128(values[d][k], Load16a(masks.mask[S][d] + 16 * k)), zero));
  return Total(sum);
}

template <size_t... S>
inline void ScanSums(const __m128i (&values)[5][4], const ScanMasks& masks, uint32_t* sums,
                     std::index_sequence<S...>) {
  ((sums[S] = ScanSum<S>(values, masks)), ...);
}

uint32_t Sse2ChooseRunScan(const uint8_t block[64]) {
  static const ScanMasks masks = MakeScanMasks(kScanPieces, 16);
  alignas(16) uint8_t padded[80] = {};
  memcpy(padded, block, 64);
  // Per distance and sixteen-byte piece: a pair's score |x[i + d] - x[i]| + (the difference is
  // not 0), which fits a byte unless the difference is 255; then the two parts are summed apart.
  __m128i diff[5][4], step[5][4], both[5][4];
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1), top = _mm_set1_epi8(-1);
  __m128i extreme = zero;
  for (uint32_t d = 0; d < 5; d++)
    for (uint32_t k = 0; k < 4; k++) {
      __m128i a = Load16a(padded + 16 * k), b = Load16(padded + 16 * k + kScanDistances[d]);
      __m128i ad = _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
      diff[d][k] = ad;
      step[d][k] = _mm_andnot_si128(_mm_cmpeq_epi8(ad, zero), one);
      both[d][k] = _mm_adds_epu8(ad, step[d][k]);
      extreme = _mm_or_si128(extreme, _mm_cmpeq_epi8(ad, top));
    }
  bool split = _mm_movemask_epi8(extreme) != 0;
  alignas(16) uint32_t sums[16];
  if (split) {
    uint32_t steps[16];
    ScanSums(diff, masks, sums, std::make_index_sequence<16>());
    ScanSums(step, masks, steps, std::make_index_sequence<16>());
    for (uint32_t s = 0; s < 16; s++) sums[s] += steps[s];
  } else {
    ScanSums(both, masks, sums, std::make_index_sequence<16>());
  }
  // The few other steps (of all scans together) in one walk; every score's 1 is left out. The
  // tables make kOtherSteps of them, which a walk of that fixed length takes without a test a
  // step (the places of a step past the count are 0 and 0, which adds nothing).
  auto addStep = [&](uint32_t i) {
    int32_t x = (int32_t)block[masks.other[i][1]] - block[masks.other[i][0]];
    sums[masks.other[i][2]] += (uint32_t)(x < 0 ? -x : x) + (x != 0 ? 1 : 0);
  };
#pragma GCC unroll 32
  for (uint32_t i = 0; i < kOtherSteps; i++) addStep(i);
  for (uint32_t i = kOtherSteps; i < masks.otherCount; i++) addStep(i);
  // The first scan with the least score, from the scores in 16-bit lanes (each at most 63 x 256):
  // the least of them all, then the lowest lane that holds it.
  const __m128i* all = (const __m128i*)(const void*)sums;
  __m128i low = _mm_packs_epi32(_mm_loadu_si128(all), _mm_loadu_si128(all + 1));
  __m128i high = _mm_packs_epi32(_mm_loadu_si128(all + 2), _mm_loadu_si128(all + 3));
  __m128i least = _mm_min_epi16(low, high);
  least = _mm_min_epi16(least, _mm_shuffle_epi32(least, _MM_SHUFFLE(1, 0, 3, 2)));
  least = _mm_min_epi16(least, _mm_shuffle_epi32(least, _MM_SHUFFLE(2, 3, 0, 1)));
  least = _mm_min_epi16(least, _mm_shufflelo_epi16(_mm_shufflehi_epi16(least, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1)));
  uint32_t at = (uint32_t)_mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(low, least), _mm_cmpeq_epi16(high, least)));
  return (uint32_t)__builtin_ctz(at);
}

// (t r + 2^29 - 1) >> 30, floored, from the magnitude: a negative t gives -((|t| r + 2^29) >> 30),
// so that PMULUDQ's unsigned 32 x 32 bit products serve both signs. The quotient's low 16 bits
// are kept, as the plain cast keeps them.
void Sse2Quantise(const uint32_t* r, const int32_t t[64], int16_t out[64]) {
  const __m128i low32 = _mm_set_epi32(0, -1, 0, -1), rounding = _mm_set1_epi32(536870911);
  for (int i = 0; i < 64; i += 8) {
    __m128i half[2];
    for (int h = 0; h < 2; h++) {
      __m128i v = Load16((const uint8_t*)(t + i + 4 * h));
      __m128i recip = Load16((const uint8_t*)(r + i + 4 * h));
      __m128i sign = _mm_srai_epi32(v, 31);
      __m128i magnitude = _mm_sub_epi32(_mm_xor_si128(v, sign), sign);
      __m128i add = _mm_sub_epi32(rounding, sign);
      __m128i even = _mm_add_epi64(_mm_mul_epu32(magnitude, recip), _mm_and_si128(add, low32));
      __m128i odd = _mm_add_epi64(_mm_mul_epu32(_mm_srli_epi64(magnitude, 32), _mm_srli_epi64(recip, 32)),
                                  _mm_srli_epi64(add, 32));
      __m128i q = _mm_or_si128(_mm_and_si128(_mm_srli_epi64(even, 30), low32),
                               _mm_slli_epi64(_mm_srli_epi64(odd, 30), 32));
      q = _mm_sub_epi32(_mm_xor_si128(q, sign), sign);
      half[h] = _mm_srai_epi32(_mm_slli_epi32(q, 16), 16);  // the low 16 bits, sign-extended
    }
    _mm_storeu_si128((__m128i*)(void*)(out + i), _mm_packs_epi32(half[0], half[1]));
  }
}

// The block's rows stay in registers across the row of positions.
void Sse2SadRow(const uint8_t* plane, size_t pitch, const uint8_t* block, uint32_t count,
                uint32_t* sums) {
  const __m128i b0 = Load16(block), b1 = Load16(block + 16), b2 = Load16(block + 32),
                b3 = Load16(block + 48);
  for (uint32_t x = 0; x < count; x++) {
    const uint8_t* p = plane + x;
    __m128i s = _mm_sad_epu8(LoadRows(p, pitch), b0);
    s = _mm_add_epi64(s, _mm_sad_epu8(LoadRows(p + 2 * pitch, pitch), b1));
    s = _mm_add_epi64(s, _mm_sad_epu8(LoadRows(p + 4 * pitch, pitch), b2));
    s = _mm_add_epi64(s, _mm_sad_epu8(LoadRows(p + 6 * pitch, pitch), b3));
    sums[x] = Total(s);
  }
}

// Each half row doubled by interleaving it with itself serves the two area rows it stands for.
uint32_t Sse2SadUpscaled(const uint8_t half[64], const uint8_t area[256]) {
  __m128i s = _mm_setzero_si128();
  for (int r = 0; r < 8; r += 2) {
    __m128i rows = Load16(half + 8 * r);  // half rows r and r + 1
    __m128i first = _mm_unpacklo_epi8(rows, rows), second = _mm_unpackhi_epi8(rows, rows);
    const uint8_t* a = area + 32 * r;
    s = _mm_add_epi64(s, _mm_sad_epu8(first, Load16(a)));
    s = _mm_add_epi64(s, _mm_sad_epu8(first, Load16(a + 16)));
    s = _mm_add_epi64(s, _mm_sad_epu8(second, Load16(a + 32)));
    s = _mm_add_epi64(s, _mm_sad_epu8(second, Load16(a + 48)));
  }
  return Total(s);
}

// Sixteen comparisons a step; the last step compares with its own bytes shifted by one, so that
// nothing past the 64 values is read.
uint64_t Sse2EqualNeighbours(const uint8_t values[64]) {
  uint64_t bits = 0;
  for (int k = 0; k < 3; k++) {
    __m128i a = Load16(values + 16 * k), b = Load16(values + 16 * k + 1);
    bits |= (uint64_t)(uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)) << (16 * k);
  }
  __m128i last = Load16(values + 48);
  uint32_t top = (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(last, _mm_srli_si128(last, 1)));
  return bits | (uint64_t)(top & 0x7FFF) << 48;
}

// A magnitude below 2^24 converts to a float exactly, and the float's exponent is its bit length
// plus 126 (0 converts to an exponent of 0, which the maximum with 0 clears). Each register then
// holds two rows of lengths; the squares come from the larger of the two rows and of each pair of
// columns.
void Sse2CoefficientSquares(const int16_t block[64], uint8_t largest[16], uint8_t count[16]) {
  const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi32(126), one = _mm_set1_epi8(1);
  const __m128i lowBytes = _mm_set1_epi16(0x00FF);
  const __m128i noDc = _mm_set_epi32(-1, -1, -1, (int)0xFFFFFF00u);
  __m128i maxima[4], counts[4];
  for (int k = 0; k < 4; k++) {
    __m128i rows[2];
    for (int h = 0; h < 2; h++) {
      __m128i v = Load16((const uint8_t*)(block + 16 * k + 8 * h));
      __m128i magnitude = _mm_max_epi16(v, _mm_sub_epi16(zero, v));  // -32768 stays 0x8000
      __m128i half[2] = {_mm_unpacklo_epi16(magnitude, zero), _mm_unpackhi_epi16(magnitude, zero)};
      for (__m128i& x : half)
        x = _mm_sub_epi32(_mm_srli_epi32(_mm_castps_si128(_mm_cvtepi32_ps(x)), 23), bias);
      rows[h] = _mm_max_epi16(_mm_packs_epi32(half[0], half[1]), zero);
    }
    __m128i lengths = _mm_packus_epi16(rows[0], rows[1]);  // rows 2k and 2k + 1
    if (k == 0) lengths = _mm_and_si128(lengths, noDc);
    __m128i nonzero = _mm_andnot_si128(_mm_cmpeq_epi8(lengths, zero), one);
    __m128i vertical = _mm_max_epu8(lengths, _mm_srli_si128(lengths, 8));
    __m128i both = _mm_add_epi8(nonzero, _mm_srli_si128(nonzero, 8));
    maxima[k] = _mm_and_si128(_mm_max_epu8(vertical, _mm_srli_epi16(vertical, 8)), lowBytes);
    counts[k] = _mm_and_si128(_mm_add_epi8(both, _mm_srli_epi16(both, 8)), lowBytes);
  }
  // Each register's squares sit in the low bytes of its first four 16-bit lanes.
  __m128i m = _mm_packus_epi16(_mm_unpacklo_epi64(maxima[0], maxima[1]),
                               _mm_unpacklo_epi64(maxima[2], maxima[3]));
  __m128i c = _mm_packus_epi16(_mm_unpacklo_epi64(counts[0], counts[1]),
                               _mm_unpacklo_epi64(counts[2], counts[3]));
  _mm_storeu_si128((__m128i*)(void*)largest, m);
  _mm_storeu_si128((__m128i*)(void*)count, c);
}

// The DCT candidate path's kernels.

// CoefficientBits without branches. Per pair group, with o its own quad's length, s the largest
// length in its sixteen and m = max(o, s), the plain count adds w - m + [m != 0], then when
// m != 0 4m + (o's count) + m - s + [s != 0], then when s != 0 per quad of the sixteen
// s - L + [L != 0] + 4L + (its count); what its branches skip is 0 there. In all:
//   4 + 6w + N + sum over the groups of (4m + 3s + [m != 0] + [s != 0])
//     + sum over the twelve squares of the sixteens of (3L + [L != 0]),
// N the number of AC values that are not 0. A square's length is that of the OR of its four
// magnitudes (the OR's top bit is the largest top bit), found through the float exponent as in
// Sse2CoefficientSquares.
// From the rows' magnitudes (-32768's as 0x8000, of length 16), the DC value's taken as 0.
// Inlined, the magnitudes stay in registers from the quantiser on.
__attribute__((always_inline)) inline uint64_t CoefficientBitsOf(const __m128i magnitude[8]) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i noDc = _mm_set_epi16(-1, -1, -1, -1, -1, -1, -1, 0);
  const __m128i low16 = _mm_set1_epi32(0xFFFF);
  // -1 per value that is 0 (the DC value counts as one), a byte each for the values of a
  // row pair packed with signed saturation (which keeps a value 0 or not): four to a byte.
  __m128i zeros = zero;
  __m128i exponent[4];  // the squares of rows 2k and 2k + 1, one a 32-bit lane
  for (int k = 0; k < 4; k++) {
    __m128i a = magnitude[2 * k], b = magnitude[2 * k + 1];
    if (k == 0) a = _mm_and_si128(a, noDc);
    zeros = _mm_add_epi8(zeros, _mm_cmpeq_epi8(_mm_packs_epi16(a, b), zero));
    // Both rows ORed down to one value a square.
    __m128i m = _mm_or_si128(a, b);
    m = _mm_and_si128(_mm_or_si128(m, _mm_srli_epi32(m, 16)), low16);
    exponent[k] = _mm_srli_epi32(_mm_castps_si128(_mm_cvtepi32_ps(m)), 23);  // 0, or 127 to 142
  }
  // One byte a square (square k at byte k), the exponents packed as they are (none passes 142)
  // and the length their excess over 126, 0 taking none; then the quadrant maxima at bytes 0
  // (top left), 2 (top right), 8 (bottom left) and 10 (bottom right), and w.
  __m128i l = _mm_packus_epi16(_mm_packs_epi32(exponent[0], exponent[1]), _mm_packs_epi32(exponent[2], exponent[3]));
  l = _mm_subs_epu8(l, _mm_set1_epi8(126));
  __m128i rows = _mm_max_epu8(l, _mm_srli_si128(l, 4));
  __m128i quadrant = _mm_max_epu8(rows, _mm_srli_epi16(rows, 8));
  __m128i all = _mm_max_epu8(quadrant, _mm_srli_si128(quadrant, 8));
  uint32_t w = (uint32_t)_mm_cvtsi128_si32(_mm_max_epu8(all, _mm_srli_si128(all, 2))) & 255;
  if (w > 15) return 0;
  // The pair groups at their own quads' squares 1, 4 and 5: the sixteens' maxima s moved there,
  // and m = max(o, s).
  const __m128i at1 = _mm_setr_epi8(0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i at4 = _mm_setr_epi8(0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i at5 = _mm_setr_epi8(0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i at145 = _mm_setr_epi8(0, -1, 0, 0, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  __m128i s = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_si128(quadrant, 1), at1),
                                        _mm_and_si128(_mm_srli_si128(quadrant, 4), at4)),
                           _mm_and_si128(_mm_srli_si128(quadrant, 5), at5));
  __m128i m = _mm_max_epu8(_mm_and_si128(l, at145), s);
  // The squares outside the top-left quadrant.
  __m128i outer = _mm_and_si128(l, _mm_setr_epi8(0, 0, -1, -1, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
  // Per byte 4m + 3s + 3L + [m != 0] + [s != 0] + [L != 0] (at most 114, m and s lying
  // inside the top-left quadrant and L outside it), each [x != 0] as 1 plus the -1 of x == 0 (a
  // byte masked out is 0 and adds 1 - 1), and N as the count of values that are not 0 in each
  // byte (at most 4): no byte passes 255, PSADBW sums them.
  __m128i m2 = _mm_add_epi8(m, m), s3 = _mm_add_epi8(_mm_add_epi8(s, s), s);
  __m128i bytes = _mm_add_epi8(_mm_add_epi8(m2, m2), _mm_add_epi8(s3, _mm_add_epi8(_mm_add_epi8(outer, outer), outer)));
  __m128i isZero = _mm_add_epi8(_mm_add_epi8(_mm_cmpeq_epi8(m, zero), _mm_cmpeq_epi8(s, zero)),
                                _mm_add_epi8(_mm_cmpeq_epi8(outer, zero), zeros));
  bytes = _mm_add_epi8(_mm_add_epi8(bytes, isZero), _mm_set1_epi8(3 + 4));
  __m128i sum = _mm_sad_epu8(bytes, zero);
  return (uint64_t)(4 + 6 * w + Total(sum));
}

uint64_t Sse2CoefficientBits(const int16_t block[64]) {
  const __m128i zero = _mm_setzero_si128();
  __m128i magnitude[8];
  for (int row = 0; row < 8; row++) {
    __m128i v = Load16((const uint8_t*)(block + 8 * row));
    magnitude[row] = _mm_max_epi16(v, _mm_sub_epi16(zero, v));
  }
  return CoefficientBitsOf(magnitude);
}

// The reciprocals of a four values' first and last pair moved to the even 32-bit lanes, where
// PMULUDQ takes them.
inline __m128i FirstPair(__m128i r) { return _mm_shuffle_epi32(r, _MM_SHUFFLE(1, 1, 0, 0)); }
inline __m128i LastPair(__m128i r) { return _mm_shuffle_epi32(r, _MM_SHUFFLE(3, 3, 2, 2)); }

// Sse2Quantise with what depends only on the values done once: the magnitudes, the rounding
// terms and the signs. A quotient that is 0 stays 0 when its reciprocal does not grow (the
// product and with it the quotient can only shrink), so on the wide route a row found all 0 is
// not worked out again. Applying the sign to the low 16 bits alone gives the low 16 bits of
// the signed value; it is applied as a product with 1 or -1, one instruction.
// When every magnitude is below 2^30 the magnitudes and rounding terms are kept four times
// over: (4 |t| r + 4 c) >> 32 = (|t| r + c) >> 30, and the quotient is then the high 32 bits
// of each sum, which one shuffle gathers.
// The lanes with everything 2^kShift times over; false when a magnitude reaches 2^(32 - kShift).
template <int kShift>
bool QuantiseLanes(const int32_t t[64], QuantiseInput* in) {
  const __m128i zero = _mm_setzero_si128(), rounding = _mm_set1_epi32(536870911 << kShift);
  __m128i large = zero;
  for (int row = 0; row < 8; row++) {
    __m128i signs[2];
    for (int h = 0; h < 2; h++) {
      __m128i v = Load16((const uint8_t*)(t + 8 * row + 4 * h));
      __m128i sign = _mm_srai_epi32(v, 31);
      __m128i magnitude = _mm_sub_epi32(_mm_xor_si128(v, sign), sign);
      large = _mm_or_si128(large, magnitude);
      magnitude = _mm_slli_epi32(magnitude, kShift);
      // 2^kShift c, as an unsigned 32-bit value (2^31 at most).
      __m128i add = _mm_sub_epi32(rounding, _mm_slli_epi32(sign, kShift));
      __m128i* lanes = (__m128i*)(void*)in->lanes[2 * row + h];
      _mm_store_si128(lanes, _mm_unpacklo_epi32(magnitude, zero));
      _mm_store_si128(lanes + 1, _mm_unpackhi_epi32(magnitude, zero));
      _mm_store_si128(lanes + 2, _mm_unpacklo_epi32(add, zero));
      _mm_store_si128(lanes + 3, _mm_unpackhi_epi32(add, zero));
      signs[h] = sign;
    }
    _mm_store_si128((__m128i*)(void*)(in->sign + 8 * row), _mm_or_si128(_mm_packs_epi32(signs[0], signs[1]), _mm_set1_epi16(1)));
  }
  return kShift == 0 || _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(large, 32 - kShift), zero)) == 0xFFFF;
}

void Sse2QuantiseStart(const int32_t t[64], QuantiseInput* in) {
  in->t = t;
  in->zeroRows = 0;
  in->small = 0;
  in->scaled = QuantiseLanes<2>(t, in);
  if (!in->scaled) QuantiseLanes<0>(t, in);
}

// The quantiser on magnitudes below 2^31 (INT32_MIN's 2^31 too), the sums shifted down by 30.
void QuantiseNextWide(const uint32_t* r, QuantiseInput* in, int16_t out[64]) {
  const __m128i zero = _mm_setzero_si128();
  for (int row = 0; row < 8; row++) {
    __m128i* to = (__m128i*)(void*)(out + 8 * row);
    if (in->zeroRows >> row & 1) {
      _mm_storeu_si128(to, zero);
      continue;
    }
    __m128i low[2], any = zero;
    for (int h = 0; h < 2; h++) {
      const __m128i* lanes = (const __m128i*)(const void*)in->lanes[2 * row + h];
      __m128i recip = _mm_load_si128((const __m128i*)(const void*)(r + 8 * row + 4 * h));
      __m128i first = _mm_srli_epi64(
          _mm_add_epi64(_mm_mul_epu32(_mm_load_si128(lanes), FirstPair(recip)), _mm_load_si128(lanes + 2)), 30);
      __m128i last = _mm_srli_epi64(
          _mm_add_epi64(_mm_mul_epu32(_mm_load_si128(lanes + 1), LastPair(recip)), _mm_load_si128(lanes + 3)), 30);
      any = _mm_or_si128(any, _mm_or_si128(first, last));
      __m128i q = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(first), _mm_castsi128_ps(last), _MM_SHUFFLE(2, 0, 2, 0)));
      low[h] = _mm_srai_epi32(_mm_slli_epi32(q, 16), 16);  // the low 16 bits, sign-extended
    }
    __m128i sign = _mm_load_si128((const __m128i*)(const void*)(in->sign + 8 * row));
    _mm_storeu_si128(to, _mm_mullo_epi16(_mm_packs_epi32(low[0], low[1]), sign));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, zero)) == 0xFFFF) in->zeroRows |= 1u << row;
  }
}

// The quantiser on the scaled lanes, with quotients all below 2^15 (kSmall) or of any size.
// Every row is worked out, those that were 0 before too: a test per row costs about as much as
// the row, and where rows fall to 0 from one quantiser to the next is too irregular to guess.
// With quotients below 2^15 the packed quotients are the magnitudes of the values, and the
// coefficient bits are counted from them as they are.
template <bool kSmall>
uint64_t QuantiseNextScaled(const uint32_t* r, QuantiseInput* in, int16_t out[64]) {
  __m128i all = _mm_setzero_si128(), magnitude[8];
#pragma GCC unroll 8
  for (int row = 0; row < 8; row++) {
    // Per half the quotients in order: the high halves of the first pair's and of the last
    // pair's sums.
    __m128i q[2];
    for (int h = 0; h < 2; h++) {
      const __m128i* lanes = (const __m128i*)(const void*)in->lanes[2 * row + h];
      __m128i recip = _mm_load_si128((const __m128i*)(const void*)(r + 8 * row + 4 * h));
      __m128i first = _mm_add_epi64(_mm_mul_epu32(_mm_load_si128(lanes), FirstPair(recip)), _mm_load_si128(lanes + 2));
      __m128i last = _mm_add_epi64(_mm_mul_epu32(_mm_load_si128(lanes + 1), LastPair(recip)), _mm_load_si128(lanes + 3));
      q[h] = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(first), _mm_castsi128_ps(last), _MM_SHUFFLE(3, 1, 3, 1)));
    }
    // The low 16 bits, sign-extended.
    if (kSmall) {
      magnitude[row] = _mm_packs_epi32(q[0], q[1]);
    } else {
      all = _mm_or_si128(all, _mm_or_si128(q[0], q[1]));
      magnitude[row] = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(q[0], 16), 16), _mm_srai_epi32(_mm_slli_epi32(q[1], 16), 16));
    }
    __m128i sign = _mm_load_si128((const __m128i*)(const void*)(in->sign + 8 * row));
    _mm_storeu_si128((__m128i*)(void*)(out + 8 * row), _mm_mullo_epi16(magnitude[row], sign));
  }
  if (kSmall) return CoefficientBitsOf(magnitude);
  // Quotients below 2^15 are their own low 16 bits: the magnitudes again.
  in->small = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(all, 15), _mm_setzero_si128())) == 0xFFFF;
  return in->small ? CoefficientBitsOf(magnitude) : Sse2CoefficientBits(out);
}

uint64_t Sse2QuantiseNext(const uint32_t* r, QuantiseInput* in, int16_t out[64]) {
  if (!in->scaled) {
    QuantiseNextWide(r, in, out);
    return Sse2CoefficientBits(out);
  }
  if (in->small) return QuantiseNextScaled<true>(r, in, out);
  return QuantiseNextScaled<false>(r, in, out);
}

// The forward DCT's products v c >> 11 (c below 2^15 in every 16-bit lane). The column pass's
// products pass 32 bits. With v = 2^16 h + l (h signed, l not), the floored
// quotient is 32 h c + (l c >> 11) exactly, and both products fit 32 bits: l c from PMULLW and
// PMULHUW, h c from PMULLW and PMULHW. The sum is taken modulo 2^32, as the plain cast takes it.
inline __m128i FdctScaleWide(__m128i v, __m128i c) {
  const __m128i lowHalf = _mm_set1_epi32(0xFFFF);
  __m128i low = _mm_mullo_epi16(v, c);
  __m128i highUnsigned = _mm_mulhi_epu16(v, c), highSigned = _mm_mulhi_epi16(v, c);
  __m128i lc = _mm_or_si128(_mm_and_si128(low, lowHalf), _mm_slli_epi32(highUnsigned, 16));
  __m128i hc = _mm_or_si128(_mm_srli_epi32(low, 16), _mm_andnot_si128(lowHalf, highSigned));
  return _mm_add_epi32(_mm_slli_epi32(hc, 5), _mm_srli_epi32(lc, 11));
}

// forward_dct.cpp's Pass over x[0..7], each lane a line of its own (the column pass).
inline void FdctPass(__m128i x[8]) {
  auto scale = [](__m128i v, int16_t c) { return FdctScaleWide(v, _mm_set1_epi16(c)); };
  __m128i s07 = _mm_add_epi32(x[0], x[7]), d07 = _mm_sub_epi32(x[0], x[7]);
  __m128i s16 = _mm_add_epi32(x[1], x[6]), d16 = _mm_sub_epi32(x[1], x[6]);
  __m128i s25 = _mm_add_epi32(x[2], x[5]), d25 = _mm_sub_epi32(x[2], x[5]);
  __m128i s34 = _mm_add_epi32(x[3], x[4]), d34 = _mm_sub_epi32(x[3], x[4]);
  __m128i t10 = _mm_add_epi32(s07, s34), t13 = _mm_sub_epi32(s07, s34);
  __m128i t11 = _mm_add_epi32(s16, s25), t12 = _mm_sub_epi32(s16, s25);
  x[0] = _mm_add_epi32(t10, t11);
  x[4] = _mm_sub_epi32(t10, t11);
  __m128i z1 = scale(_mm_add_epi32(t12, t13), 1448);
  x[2] = _mm_add_epi32(t13, z1);
  x[6] = _mm_sub_epi32(t13, z1);
  __m128i p10 = _mm_add_epi32(d34, d25), p11 = _mm_add_epi32(d25, d16), p12 = _mm_add_epi32(d16, d07);
  __m128i z5 = scale(_mm_sub_epi32(p10, p12), 784);
  __m128i z2 = _mm_add_epi32(scale(p10, 1108), z5);
  __m128i z4 = _mm_add_epi32(scale(p12, 2676), z5);
  __m128i z3 = scale(p11, 1448);
  __m128i z11 = _mm_add_epi32(d07, z3), z13 = _mm_sub_epi32(d07, z3);
  x[5] = _mm_add_epi32(z13, z2);
  x[3] = _mm_sub_epi32(z13, z2);
  x[1] = _mm_add_epi32(z11, z4);
  x[7] = _mm_sub_epi32(z11, z4);
}

// 256 v of the 16-bit lanes, in 32-bit lanes: lanes 0-3 to lo, 4-7 to hi.
inline void Widen256(__m128i v, __m128i* lo, __m128i* hi) {
  *lo = _mm_srai_epi32(_mm_unpacklo_epi16(_mm_setzero_si128(), v), 8);
  *hi = _mm_srai_epi32(_mm_unpackhi_epi16(_mm_setzero_si128(), v), 8);
}

// 256 v c >> 11 = v c >> 3 of the 16-bit lanes, in 32-bit lanes as Widen256 lays them out: the
// whole product from PMULLW and PMULHW.
inline void Eighth(__m128i v, int16_t c, __m128i* lo, __m128i* hi) {
  const __m128i k = _mm_set1_epi16(c);
  __m128i low = _mm_mullo_epi16(v, k), high = _mm_mulhi_epi16(v, k);
  *lo = _mm_srai_epi32(_mm_unpacklo_epi16(low, high), 3);
  *hi = _mm_srai_epi32(_mm_unpackhi_epi16(low, high), 3);
}

// FdctPass over 256 x[0..7] (the row pass), each lane a line of its own, results in 32-bit lanes
// (lines 0-3 to left, 4-7 to right). Every product's argument there is 256 times a sum of at most
// eight of the values with signs, so the sums are taken of the values themselves, within 16 bits
// (at most 8 x 255 in size), and only what goes on past a product is widened; no product of such
// a sum (c at most 2676) passes 2^31.
inline void FdctFirstPass(const __m128i x[8], __m128i left[8], __m128i right[8]) {
  __m128i s07 = _mm_add_epi16(x[0], x[7]), d07 = _mm_sub_epi16(x[0], x[7]);
  __m128i s16 = _mm_add_epi16(x[1], x[6]), d16 = _mm_sub_epi16(x[1], x[6]);
  __m128i s25 = _mm_add_epi16(x[2], x[5]), d25 = _mm_sub_epi16(x[2], x[5]);
  __m128i s34 = _mm_add_epi16(x[3], x[4]), d34 = _mm_sub_epi16(x[3], x[4]);
  __m128i t10 = _mm_add_epi16(s07, s34), t13 = _mm_sub_epi16(s07, s34);
  __m128i t11 = _mm_add_epi16(s16, s25), t12 = _mm_sub_epi16(s16, s25);
  Widen256(_mm_add_epi16(t10, t11), &left[0], &right[0]);
  Widen256(_mm_sub_epi16(t10, t11), &left[4], &right[4]);
  __m128i a[2], b[2], c[2], d[2], e[2];
  Eighth(_mm_add_epi16(t12, t13), 1448, &a[0], &a[1]);  // z1
  Widen256(t13, &b[0], &b[1]);
  left[2] = _mm_add_epi32(b[0], a[0]);
  right[2] = _mm_add_epi32(b[1], a[1]);
  left[6] = _mm_sub_epi32(b[0], a[0]);
  right[6] = _mm_sub_epi32(b[1], a[1]);
  __m128i p10 = _mm_add_epi16(d34, d25), p11 = _mm_add_epi16(d25, d16), p12 = _mm_add_epi16(d16, d07);
  Eighth(_mm_sub_epi16(p10, p12), 784, &a[0], &a[1]);  // z5
  Eighth(p10, 1108, &b[0], &b[1]);
  Eighth(p12, 2676, &c[0], &c[1]);
  Eighth(p11, 1448, &d[0], &d[1]);  // z3
  Widen256(d07, &e[0], &e[1]);
  __m128i* out[2] = {left, right};
  for (int h = 0; h < 2; h++) {
    __m128i z2 = _mm_add_epi32(b[h], a[h]), z4 = _mm_add_epi32(c[h], a[h]);
    __m128i z11 = _mm_add_epi32(e[h], d[h]), z13 = _mm_sub_epi32(e[h], d[h]);
    out[h][5] = _mm_add_epi32(z13, z2);
    out[h][3] = _mm_sub_epi32(z13, z2);
    out[h][1] = _mm_add_epi32(z11, z4);
    out[h][7] = _mm_sub_epi32(z11, z4);
  }
}

// Rows of sixteen-bit values in: the row pass with lanes for rows (after a transpose), the
// column pass with lanes for columns (after another), stored row by row.
void ForwardDctRows(__m128i rows[8], int32_t out[64]) {
  Transpose8x16(rows);  // rows[k] now holds column k
  __m128i left[8], right[8];
  FdctFirstPass(rows, left, right);  // rows 0-3, entry k in left[k]; rows 4-7 in right[k]
  // The 8x8 result, held with left[k] (rows 0-3 of entry k) and right[k] (rows 4-7), transposed
  // to rows.
  Transpose8x32(left, right);
  FdctPass(left);  // columns 0-3, row v in left[v]
  FdctPass(right);
  for (int v = 0; v < 8; v++) {
    _mm_storeu_si128((__m128i*)(void*)(out + 8 * v), left[v]);
    _mm_storeu_si128((__m128i*)(void*)(out + 8 * v + 4), right[v]);
  }
}

void Sse2ForwardDctPixels(const uint8_t pixels[64], int32_t out[64]) {
  __m128i rows[8];
  for (int i = 0; i < 4; i++) {
    __m128i two = Load16(pixels + 16 * i);
    rows[2 * i] = _mm_unpacklo_epi8(two, _mm_setzero_si128());
    rows[2 * i + 1] = _mm_unpackhi_epi8(two, _mm_setzero_si128());
  }
  ForwardDctRows(rows, out);
}

void Sse2ForwardDctResidue(const int8_t residue[64], int32_t out[64]) {
  __m128i rows[8];
  for (int i = 0; i < 4; i++) {
    __m128i two = Load16((const uint8_t*)residue + 16 * i);
    __m128i sign = _mm_cmpgt_epi8(_mm_setzero_si128(), two);
    rows[2 * i] = _mm_unpacklo_epi8(two, sign);
    rows[2 * i + 1] = _mm_unpackhi_epi8(two, sign);
  }
  ForwardDctRows(rows, out);
}

// PSADBW against zero sums the eight bytes from p + k in its lane 0 and those from p + k + 8 in
// its lane 4 (16-bit lanes, the others 0): eight of them, shifted into place, give sixteen sums.
void Sse2RowSums32(const uint8_t* p, uint16_t out[32]) {
  const __m128i zero = _mm_setzero_si128();
  for (int g = 0; g < 32; g += 16) {
    __m128i s[8];
    for (int k = 0; k < 8; k++) s[k] = _mm_sad_epu8(Load16(p + g + k), zero);
    __m128i a = _mm_or_si128(_mm_or_si128(s[0], _mm_slli_si128(s[1], 2)),
                             _mm_or_si128(_mm_slli_si128(s[2], 4), _mm_slli_si128(s[3], 6)));
    __m128i b = _mm_or_si128(_mm_or_si128(s[4], _mm_slli_si128(s[5], 2)),
                             _mm_or_si128(_mm_slli_si128(s[6], 4), _mm_slli_si128(s[7], 6)));
    // a: the sums from g to g + 3 and g + 8 to g + 11; b: g + 4 to g + 7 and g + 12 to g + 15.
    _mm_storeu_si128((__m128i*)(void*)(out + g), _mm_unpacklo_epi64(a, b));
    _mm_storeu_si128((__m128i*)(void*)(out + g + 8), _mm_unpackhi_epi64(a, b));
  }
}

// A row's sums 32 at a time; the last 32 overlap those before when the row has that many, else
// come from a copy with room behind it (nothing past p + count + 7 is read).
void Sse2RowSums(const uint8_t* p, uint32_t count, uint16_t* out) {
  uint32_t x = 0;
  for (; x + 32 <= count; x += 32) Sse2RowSums32(p + x, out + x);
  if (x < count && count >= 32) {
    Sse2RowSums32(p + count - 32, out + count - 32);
  } else if (x < count) {
    alignas(16) uint8_t copy[40] = {};
    memcpy(copy, p, count + 7);
    Sse2RowSums32(copy, out);
  }
}

// The bounds stay below 2^15 (8 x 2040), so 16-bit lanes hold them, and signed comparisons and
// minima (with the limit held to 32767) decide as the plain ones do. |h - s| = h + s - 2 min(h, s),
// so each row costs a minimum and two additions: the bound is the window's sum plus the block's
// less twice the sum of the minima (every partial sum stays below 2^15). Eight offsets at a time
// go down every line, so that the block's rows, the window and a line's rows fit the registers;
// each line's least is gathered over the four passes.
uint32_t Sse2MotionBounds(const uint16_t* sums, size_t pitch, const uint16_t rows[8],
                          uint32_t count, uint32_t lines, uint16_t (*bounds)[32], uint16_t* least) {
  const uint32_t kLines = 40;  // a search window's lines, at most
  if (lines > kLines) {
    uint32_t first = Sse2MotionBounds(sums, pitch, rows, count, kLines, bounds, least);
    uint32_t later = kLines + Sse2MotionBounds(sums + kLines * pitch, pitch, rows, count,
                                               lines - kLines, bounds + kLines, least + kLines);
    return least[later] < least[first] ? later : first;
  }
  __m128i s[8];
  uint32_t blockSum = 0;
  for (int r = 0; r < 8; r++) {
    s[r] = _mm_set1_epi16((short)rows[r]);
    blockSum += rows[r];
  }
  const __m128i block = _mm_set1_epi16((short)blockSum), top = _mm_set1_epi16(32767);
  const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), n = _mm_set1_epi16((short)count);
  __m128i smallest[kLines];  // per line, the least of each lane so far
  for (int q = 0; q < 4; q++) {
    // lanes from count on are left out of the minimum
    const __m128i outside = _mm_andnot_si128(
        _mm_cmplt_epi16(_mm_add_epi16(lanes, _mm_set1_epi16((short)(8 * q))), n), top);
    const uint8_t* column = (const uint8_t*)(sums + 8 * q);
    const size_t step = pitch * sizeof(uint16_t);
    // The window's sum slides down a line at a time: the line below comes in, the top one goes
    // (16-bit sums wrap alike either way, and the true ones stay below 2^15).
    __m128i window = block;
    for (int r = 0; r < 7; r++) window = _mm_add_epi16(window, Load16(column + r * step));
    for (uint32_t y = 0; y < lines; y++, column += step) {
      __m128i first = Load16(column), last = Load16(column + 7 * step);
      __m128i minima = _mm_add_epi16(_mm_min_epi16(first, s[0]), _mm_min_epi16(last, s[7]));
      for (int r = 1; r < 7; r++)
        minima = _mm_add_epi16(minima, _mm_min_epi16(Load16(column + r * step), s[r]));
      __m128i full = _mm_add_epi16(window, last);
      window = _mm_sub_epi16(full, first);
      __m128i acc = _mm_sub_epi16(full, _mm_add_epi16(minima, minima));
      _mm_storeu_si128((__m128i*)(void*)(bounds[y] + 8 * q), acc);
      __m128i kept = _mm_or_si128(acc, outside);
      smallest[y] = q == 0 ? kept : _mm_min_epi16(smallest[y], kept);
    }
  }
  uint32_t first = 0;
  for (uint32_t y = 0; y < lines; y++) {
    __m128i m = smallest[y];
    m = _mm_min_epi16(m, _mm_srli_si128(m, 8));
    m = _mm_min_epi16(m, _mm_srli_si128(m, 4));
    m = _mm_min_epi16(m, _mm_srli_si128(m, 2));
    least[y] = (uint16_t)_mm_cvtsi128_si32(m);
    first = least[y] < least[first] ? y : first;
  }
  return first;
}

uint32_t Sse2BoundsBelow(const uint16_t bounds[32], uint32_t limit) {
  __m128i c = _mm_set1_epi16((short)(limit > 32767 ? 32767 : limit));
  const uint8_t* b = (const uint8_t*)bounds;
  uint32_t low = (uint32_t)_mm_movemask_epi8(_mm_packs_epi16(
      _mm_cmplt_epi16(Load16(b), c), _mm_cmplt_epi16(Load16(b + 16), c)));
  uint32_t high = (uint32_t)_mm_movemask_epi8(_mm_packs_epi16(
      _mm_cmplt_epi16(Load16(b + 32), c), _mm_cmplt_epi16(Load16(b + 48), c)));
  return low | high << 16;
}

// The block's rows stay in registers across the offsets of the row; the open offsets turned by
// first are walked in rising order. Those whose bounds are not below the best are taken out at
// the start and whenever the best falls, in place of a test per offset; after a sum of 0 none
// is left.
uint32_t Sse2SadOpen(const uint8_t* row, size_t pitch, const uint8_t* block,
                     const uint16_t bounds[32], uint32_t open, uint32_t first, uint32_t best,
                     uint32_t* at) {
  const __m128i b0 = Load16(block), b1 = Load16(block + 16), b2 = Load16(block + 32),
                b3 = Load16(block + 48);
  open &= Sse2BoundsBelow(bounds, best);
  uint32_t turned = first == 0 ? open : open >> first | open << (32 - first);
  while (turned != 0) {
    uint32_t i = ((uint32_t)__builtin_ctz(turned) + first) & 31;
    turned &= turned - 1;
    const uint8_t* p = row + i;
    __m128i s = _mm_sad_epu8(LoadRows(p, pitch), b0);
    s = _mm_add_epi64(s, _mm_sad_epu8(LoadRows(p + 2 * pitch, pitch), b1));
    s = _mm_add_epi64(s, _mm_sad_epu8(LoadRows(p + 4 * pitch, pitch), b2));
    s = _mm_add_epi64(s, _mm_sad_epu8(LoadRows(p + 6 * pitch, pitch), b3));
    uint32_t sum = Total(s);
    if (sum < best) {  // the offsets left whose bounds are not below the new best are passed over
      best = sum;
      *at = i;
      uint32_t below = Sse2BoundsBelow(bounds, best);
      turned &= first == 0 ? below : below >> first | below << (32 - first);
    }
  }
  return best;
}

uint64_t Sse2LeastBytes(const uint8_t v[64], uint32_t* least) { return Sse2Least64(v, least); }

// Layer k (the ranges of k + 1 values from sixteen starts) from layer k - 1: the minimum and
// maximum of each start take the value k places on. Sixteen layers, one a register, are then
// turned into sixteen columns, one a start: four rounds of interleaving register i with register
// i + 8 (bytes, into registers 2i and 2i + 1) move a byte's register and lane numbers one bit
// along the eight bits they make together, so four of them swap the two.
void Sse2RangeColumns(const uint8_t v[80], uint8_t out[64][16]) {
  for (int g = 0; g < 64; g += 16) {
    __m128i x[16];
    __m128i low = Load16(v + g), high = low;
    x[0] = _mm_setzero_si128();
    for (int k = 1; k < 16; k++) {
      __m128i y = Load16(v + g + k);
      low = _mm_min_epu8(low, y);
      high = _mm_max_epu8(high, y);
      x[k] = _mm_subs_epu8(high, low);
    }
    for (int round = 0; round < 4; round++) {
      __m128i y[16];
      for (int i = 0; i < 8; i++) {
        y[2 * i] = _mm_unpacklo_epi8(x[i], x[i + 8]);
        y[2 * i + 1] = _mm_unpackhi_epi8(x[i], x[i + 8]);
      }
      for (int i = 0; i < 16; i++) x[i] = y[i];
    }
    for (int i = 0; i < 16; i++) _mm_storeu_si128((__m128i*)(void*)out[g + i], x[i]);
  }
}

// Each value repeated four times by unpacking sixteen of them with themselves twice.
uint32_t Sse2SadQuads(const uint8_t values[64], const uint8_t quads[256]) {
  __m128i s = _mm_setzero_si128();
  for (int k = 0; k < 64; k += 16) {
    __m128i v = Load16(values + k);
    __m128i pairs[2] = {_mm_unpacklo_epi8(v, v), _mm_unpackhi_epi8(v, v)};
    const uint8_t* q = quads + 4 * k;
    for (int h = 0; h < 2; h++) {
      s = _mm_add_epi64(s, _mm_sad_epu8(_mm_unpacklo_epi16(pairs[h], pairs[h]), Load16(q + 32 * h)));
      s = _mm_add_epi64(s, _mm_sad_epu8(_mm_unpackhi_epi16(pairs[h], pairs[h]), Load16(q + 32 * h + 16)));
    }
  }
  return Total(s);
}

// A bitonic sorting network over the four registers: at each stage value i meets value i ^ j
// and takes the smaller where (i & j) == 0 and (i & k) == 0 agree, else the larger. Partners in
// other registers are whole registers; within a register they come from swapping halves, 32-bit
// lanes, 16-bit lanes or bytes, and a mask per stage and register marks the bytes that take the
// larger (as in the runs' sort, min(max(v, p & m), p | m): four operations, not a select's five).
struct SortMasks {
  alignas(16) uint8_t mask[6][4][4][16];  // [log2 k - 1][log2 j][register][lane]
};

SortMasks MakeSortMasks() {
  SortMasks m;
  for (uint32_t kk = 0; kk < 6; kk++)
    for (uint32_t jj = 0; jj < 4; jj++)
      for (uint32_t r = 0; r < 4; r++)
        for (uint32_t lane = 0; lane < 16; lane++) {
          uint32_t i = 16 * r + lane, k = 2u << kk, j = 1u << jj;
          m.mask[kk][jj][r][lane] = ((i & j) == 0) == ((i & k) == 0) ? 0 : 0xFF;
        }
  return m;
}

// A stage whose partners (j = 2^jj, below 16) lie in the same register.
template <uint32_t kk, uint32_t jj>
inline void Within(__m128i* x, const SortMasks& masks) {
  for (uint32_t r = 0; r < 4; r++) {
    __m128i p = Sse2BytePartner<jj>(x[r]);
    __m128i m = Load16a(masks.mask[kk][jj][r]);
    x[r] = _mm_min_epu8(_mm_max_epu8(x[r], _mm_and_si128(p, m)), _mm_or_si128(p, m));
  }
}

// A stage whose partners lie d registers on (j = 16 d).
template <uint32_t k, uint32_t d>
inline void Across(__m128i* x) {
  for (uint32_t r = 0; r < 4; r++) {
    if (r & d) continue;
    __m128i low = _mm_min_epu8(x[r], x[r | d]), high = _mm_max_epu8(x[r], x[r | d]);
    bool ascending = ((16 * r) & k) == 0;
    x[r] = ascending ? low : high;
    x[r | d] = ascending ? high : low;
  }
}

void Sse2Sort64(uint8_t values[64]) {
  static const SortMasks masks = MakeSortMasks();
  __m128i x[4];
  for (int r = 0; r < 4; r++) x[r] = Load16(values + 16 * r);
  Within<0, 0>(x, masks);
  Within<1, 1>(x, masks);
  Within<1, 0>(x, masks);
  Within<2, 2>(x, masks);
  Within<2, 1>(x, masks);
  Within<2, 0>(x, masks);
  Within<3, 3>(x, masks);
  Within<3, 2>(x, masks);
  Within<3, 1>(x, masks);
  Within<3, 0>(x, masks);
  Across<32, 1>(x);
  Within<4, 3>(x, masks);
  Within<4, 2>(x, masks);
  Within<4, 1>(x, masks);
  Within<4, 0>(x, masks);
  Across<64, 2>(x);
  Across<64, 1>(x);
  Within<5, 3>(x, masks);
  Within<5, 2>(x, masks);
  Within<5, 1>(x, masks);
  Within<5, 0>(x, masks);
  for (int r = 0; r < 4; r++) _mm_storeu_si128((__m128i*)(void*)(values + 16 * r), x[r]);
}

// Two rows of the half block from four of the area. A byte and the one after it, in a row and
// in the next row (each row against a copy moved down a byte), give the four values at the even
// places: the middle two of four are the larger of the two pairs' minima (a with d, b with c) and
// the smaller of their maxima. Their mean rounded down is PAVGB's less its rounding bit.
void Sse2Downscale2x(const uint8_t area[256], uint8_t half[64]) {
  const __m128i evens = _mm_set1_epi16(0x00FF), one = _mm_set1_epi8(1);
  for (int i = 0; i < 8; i += 2) {
    __m128i out[2];
    for (int h = 0; h < 2; h++) {
      __m128i top = Load16(area + 32 * (i + h)), bottom = Load16(area + 32 * (i + h) + 16);
      __m128i topNext = _mm_srli_si128(top, 1), bottomNext = _mm_srli_si128(bottom, 1);
      __m128i lowAD = _mm_min_epu8(top, bottomNext), highAD = _mm_max_epu8(top, bottomNext);
      __m128i lowBC = _mm_min_epu8(topNext, bottom), highBC = _mm_max_epu8(topNext, bottom);
      __m128i second = _mm_max_epu8(lowAD, lowBC), third = _mm_min_epu8(highAD, highBC);
      __m128i mean = _mm_sub_epi8(_mm_avg_epu8(second, third),
                                  _mm_and_si128(_mm_xor_si128(second, third), one));
      out[h] = _mm_and_si128(mean, evens);
    }
    _mm_storeu_si128((__m128i*)(void*)(half + 8 * i), _mm_packus_epi16(out[0], out[1]));
  }
}

}  // namespace

// The series step (run_fill_sse2.cpp).
uint32_t Sse2RunFillStep(RunFillSeries* series);
// The half-resolution areas' fill (area_median_sse2.cpp).
uint32_t Sse2AreaMedian(const uint8_t area[256]);
// The pattern candidates' colours (pattern_colours_sse2.cpp).
bool Sse2PatternColours(const uint8_t v[64], uint32_t* lo, uint32_t* hi);

namespace {

// The quads of the area's raster order first, as 32-bit words: a row's two bytes interleaved in
// pairs with the next row's are the quads of four values. The scan then moves whole words.
void Sse2ScanQuads(const uint8_t area[256], uint32_t scan, uint8_t quads[256]) {
  alignas(16) uint8_t raster[256];
  for (int i = 0; i < 8; i++) {
    __m128i top = Load16(area + 32 * i), bottom = Load16(area + 32 * i + 16);
    _mm_store_si128((__m128i*)(void*)(raster + 32 * i), _mm_unpacklo_epi16(top, bottom));
    _mm_store_si128((__m128i*)(void*)(raster + 32 * i + 16), _mm_unpackhi_epi16(top, bottom));
  }
  const uint8_t* order = RunBlockScans[scan];
  for (uint32_t p = 0; p < 64; p++) memcpy(quads + 4 * p, raster + 4 * order[p], 4);
}

}  // namespace

extern const EncoderDsp kDspSse2 = {"sse2", Sse2Sad8x8, Sse2Sad16x16, Sse2SadBounded,
                                    Sse2ChooseRunScan, Sse2Quantise, Sse2SadRow, Sse2SadUpscaled,
                                    Sse2EqualNeighbours, Sse2CoefficientSquares,
                                    // the DCT candidate path
                                    Sse2CoefficientBits, Sse2QuantiseStart, Sse2QuantiseNext,
                                    Sse2ForwardDctPixels, Sse2ForwardDctResidue, Sse2DctTarget,
                                    Sse2DctError,
                                    Sse2DctPixels,
                                    // the motion search's bounds and the run fills
                                    Sse2RowSums, Sse2MotionBounds, Sse2BoundsBelow, Sse2SadOpen,
                                    Sse2LeastBytes, Sse2RangeColumns, Sse2SadQuads, Sse2Sort64,
                                    Sse2Downscale2x,
                                    // the half-resolution areas' fill
                                    Sse2AreaMedian,
                                    // the per-frame passes
                                    Sse2LumaRow, Sse2AlphaRow, Sse2ChromaRow, Sse2CountChanged,
                                    // the run fill series
                                    Sse2RunFillStep,
                                    // the pattern candidates' colours
                                    Sse2PatternColours,
                                    // the per-frame passes' colour count
                                    Sse2CountColours,
                                    // the run candidates' scans (without a byte shuffle, the
                                    // plain moves of bytes are the quickest)
                                    PlainScanBlock, PlainUnscanBlock, Sse2ScanQuads,
                                    CountRunBlockCosts, PlainRunFillStart};
