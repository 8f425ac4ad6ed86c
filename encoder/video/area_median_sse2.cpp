// The half-resolution areas' fill with SSE2: no count of each value, only counts of the values
// below a trial, sixteen at a compare.
#include <emmintrin.h>

#include "encoder/video/block_ops.h"

namespace {

// The area's values moved by 128, so that signed byte compares order them as unsigned ones do.
struct FlippedArea {
  __m128i v[16];
};

// The values below t (t at most 255): each compare gives -1 where a value is below, sixteen of
// them stay within a byte, and PSADBW adds the bytes up.
uint32_t CountBelow(const FlippedArea& a, uint32_t t) {
  const __m128i trial = _mm_set1_epi8((char)(t ^ 0x80));
  __m128i count = _mm_setzero_si128();
  for (int i = 0; i < 16; i++) count = _mm_sub_epi8(count, _mm_cmpgt_epi8(trial, a.v[i]));
  __m128i sums = _mm_sad_epu8(count, _mm_setzero_si128());
  return (uint32_t)_mm_cvtsi128_si32(sums) + (uint32_t)_mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
}

}  // namespace

// The value of rank 127 is the largest v with at most 127 values below it, found a bit at a time
// from the top. Rank 128 is the same value when more than 128 are at most it, else the least
// value above it.
uint32_t Sse2AreaMedian(const uint8_t area[256]) {
  const __m128i flip = _mm_set1_epi8((char)0x80);
  FlippedArea a;
  for (int i = 0; i < 16; i++)
    a.v[i] = _mm_xor_si128(_mm_loadu_si128((const __m128i*)(const void*)(area + 16 * i)), flip);
  uint32_t low = 0;
  for (uint32_t bit = 128; bit != 0; bit >>= 1)
    if (CountBelow(a, low | bit) <= 127) low |= bit;
  uint32_t high = low;
  if (low < 255 && CountBelow(a, low + 1) <= 128) {
    // The least value above low: the others become 255 (the flipped 127) before the minimum.
    const __m128i limit = _mm_set1_epi8((char)(low ^ 0x80));
    __m128i least = _mm_set1_epi8((char)0xFF);
    for (int i = 0; i < 16; i++) {
      __m128i above = _mm_cmpgt_epi8(a.v[i], limit);
      __m128i value = _mm_xor_si128(a.v[i], flip);
      least = _mm_min_epu8(least, _mm_or_si128(value, _mm_andnot_si128(above, _mm_set1_epi8((char)0xFF))));
    }
    least = _mm_min_epu8(least, _mm_srli_si128(least, 8));
    least = _mm_min_epu8(least, _mm_srli_si128(least, 4));
    least = _mm_min_epu8(least, _mm_srli_si128(least, 2));
    least = _mm_min_epu8(least, _mm_srli_si128(least, 1));
    high = (uint32_t)_mm_cvtsi128_si32(least) & 255;
  }
  return (low + high) >> 1;
}
