// SSE2 sums of absolute differences: sixteen bytes a step with PSADBW. The bounded block sum is
// taken whole (four steps are cheaper than testing the bound after each row) and then capped, so
// it gives exactly what the row-by-row plain version gives.
#include <emmintrin.h>
#include <string.h>

#include "encoder/video/block_ops.h"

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

}  // namespace

extern const EncoderDsp kDspSse2 = {"sse2", Sse2Sad8x8, Sse2Sad16x16, Sse2SadBounded};
