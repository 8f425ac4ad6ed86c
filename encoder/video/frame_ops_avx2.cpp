// AVX2 per-frame passes, twice the SSE2 kernels' pixels a step. The file is built with AVX2 code
// on its own, so it uses no inline function of outside linkage (the linker could take this
// file's copy for code that runs on any processor): rows too short for a whole step go to the
// plain kernels, and a longer row's last step is taken again over the step's width ending at
// the row's end, which writes the same values twice rather than leaving a tail.
#include <immintrin.h>

#include "encoder/video/frame_ops.h"

namespace {

inline __m256i Load(const void* p) { return _mm256_loadu_si256((const __m256i*)p); }
inline void Store(void* p, __m256i v) { _mm256_storeu_si256((__m256i*)p, v); }

// The weighted sum of eight pixels shifted down, as 32-bit lanes (at most 218; the 16 is added
// to the packed bytes): blue and red, then green and alpha (weighted 0), as 16-bit pairs.
inline __m256i Luma8(__m256i px) {
  const __m256i blueRed = _mm256_set1_epi32(100 | (263 << 16)), green = _mm256_set1_epi32(516);
  __m256i br = _mm256_and_si256(px, _mm256_set1_epi32(0x00FF00FF));
  __m256i ga = _mm256_srli_epi16(px, 8);
  return _mm256_srli_epi32(
      _mm256_add_epi32(_mm256_madd_epi16(br, blueRed), _mm256_madd_epi16(ga, green)), 10);
}

// 32 pixels' luminance. The packs work within 128-bit halves, which leaves the four-pixel
// groups in the order 0 2 4 6 1 3 5 7; the permutation puts them back.
inline void Luma32(const uint8_t* p, uint8_t* y) {
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  __m256i a = _mm256_packs_epi32(Luma8(Load(p)), Luma8(Load(p + 32)));
  __m256i b = _mm256_packs_epi32(Luma8(Load(p + 64)), Luma8(Load(p + 96)));
  __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(a, b), order);
  Store(y, _mm256_add_epi8(bytes, _mm256_set1_epi8(16)));
}

// 32 pixels' alpha, the top byte of each.
inline void Alpha32(const uint8_t* p, uint8_t* alpha) {
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  __m256i a = _mm256_packs_epi32(_mm256_srli_epi32(Load(p), 24), _mm256_srli_epi32(Load(p + 32), 24));
  __m256i b =
      _mm256_packs_epi32(_mm256_srli_epi32(Load(p + 64), 24), _mm256_srli_epi32(Load(p + 96), 24));
  Store(alpha, _mm256_permutevar8x32_epi32(_mm256_packus_epi16(a, b), order));
}

// Four groups' channel sums (b g r a, 16-bit; groups 0 and 1 in the low half, 2 and 3 in the
// high one) from eight pixels of each row: a group's two blues, greens, reds and alphas put
// side by side, then each pair added by PMADDUBSW.
inline __m256i GroupSums(const uint8_t* top, const uint8_t* bottom) {
  const __m256i pairs = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15,
                                         0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
  const __m256i ones = _mm256_set1_epi8(1);
  __m256i t = _mm256_maddubs_epi16(_mm256_shuffle_epi8(Load(top), pairs), ones);
  __m256i b = _mm256_maddubs_epi16(_mm256_shuffle_epi8(Load(bottom), pairs), ones);
  return _mm256_add_epi16(t, b);
}

// The sums divided by 4096 toward zero: the magnitude shifted, with the sum's sign again.
inline __m256i Quarter4096(__m256i s) {
  return _mm256_sign_epi32(_mm256_srli_epi32(_mm256_abs_epi32(s), 12), s);
}

// 16 groups' Cr and Cb from 32 pixels of each row. PMADDWD with a plane's weights leaves two
// partial sums a group, which PHADDD adds, two registers of groups at a time (groups 0 1 4 5
// in the low half, 2 3 6 7 in the high one). Within 16 to 240, so the saturating packs keep
// every value; 128 is added to the bytes as their top bit. The packs leave each half holding
// pairs of groups 0 1, 4 5, 8 9, 12 13 (low) and 2 3, 6 7, 10 11, 14 15 (high), which the
// 16-bit interleave of the two halves puts in order.
inline void Chroma16(const uint8_t* top, const uint8_t* bottom, uint8_t* cr, uint8_t* cb) {
  // Lanes b, g, r, a of a group: Cr = 450 r - 377 g - 73 b, Cb = 450 b - 298 g - 152 r.
  const __m256i crWeights = _mm256_setr_epi16(-73, -377, 450, 0, -73, -377, 450, 0, -73, -377,
                                              450, 0, -73, -377, 450, 0);
  const __m256i cbWeights = _mm256_setr_epi16(450, -298, -152, 0, 450, -298, -152, 0, 450,
                                              -298, -152, 0, 450, -298, -152, 0);
  __m256i s[4];
  for (int k = 0; k < 4; k++) s[k] = GroupSums(top + 32 * k, bottom + 32 * k);
  __m256i crs[2], cbs[2];
  for (int h = 0; h < 2; h++) {
    __m256i a = s[2 * h], b = s[2 * h + 1];
    crs[h] = Quarter4096(_mm256_hadd_epi32(_mm256_madd_epi16(a, crWeights),
                                           _mm256_madd_epi16(b, crWeights)));
    cbs[h] = Quarter4096(_mm256_hadd_epi32(_mm256_madd_epi16(a, cbWeights),
                                           _mm256_madd_epi16(b, cbWeights)));
  }
  __m256i bytes = _mm256_packs_epi16(_mm256_packs_epi32(crs[0], crs[1]),
                                     _mm256_packs_epi32(cbs[0], cbs[1]));
  bytes = _mm256_xor_si256(bytes, _mm256_set1_epi8((char)0x80));
  __m128i low = _mm256_castsi256_si128(bytes), high = _mm256_extracti128_si256(bytes, 1);
  _mm_storeu_si128((__m128i*)(void*)cr, _mm_unpacklo_epi16(low, high));
  _mm_storeu_si128((__m128i*)(void*)cb, _mm_unpackhi_epi16(low, high));
}

}  // namespace

void Avx2LumaRow(const uint8_t* bgra, uint32_t w, uint8_t* y) {
  if (w < 32) return PlainLumaRow(bgra, w, y);
  for (uint32_t x = 0; x + 32 <= w; x += 32) Luma32(bgra + 4 * x, y + x);
  if (w % 32) Luma32(bgra + 4 * (w - 32), y + w - 32);
}

void Avx2AlphaRow(const uint8_t* bgra, uint32_t w, uint8_t* alpha) {
  if (w < 32) return PlainAlphaRow(bgra, w, alpha);
  for (uint32_t x = 0; x + 32 <= w; x += 32) Alpha32(bgra + 4 * x, alpha + x);
  if (w % 32) Alpha32(bgra + 4 * (w - 32), alpha + w - 32);
}

void Avx2ChromaRow(const uint8_t* top, const uint8_t* bottom, uint32_t w, uint8_t* cr,
                   uint8_t* cb) {
  // Whole groups only: a last odd column is left to the plain kernel.
  const uint32_t whole = w / 2;
  if (whole < 16) return PlainChromaRow(top, bottom, w, cr, cb);
  for (uint32_t i = 0; i + 16 <= whole; i += 16) Chroma16(top + 8 * i, bottom + 8 * i, cr + i, cb + i);
  if (whole % 16) {
    uint32_t i = whole - 16;
    Chroma16(top + 8 * i, bottom + 8 * i, cr + i, cb + i);
  }
  if (w % 2) PlainChromaRow(top + 8 * whole, bottom + 8 * whole, 1, cr + whole, cb + whole);
}

namespace {

// Bytes not 0 where p's byte changed from previous's by more than limit.
inline __m256i Over(const uint8_t* p, const uint8_t* previous, __m256i limit) {
  __m256i a = Load(p), b = Load(previous);
  return _mm256_subs_epu8(_mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a)), limit);
}

// Bit k set where byte k of over is 0.
inline uint32_t ZeroBits(__m256i over) {
  return (uint32_t)_mm256_movemask_epi8(_mm256_cmpeq_epi8(over, _mm256_setzero_si256()));
}

}  // namespace

uint32_t Avx2CountChanged(const uint8_t* p, const uint8_t* previous, size_t n,
                          uint32_t threshold, uint32_t histogram[256]) {
  // No two bytes differ by more than 255.
  if (threshold >= 255) return 0;
  const __m256i limit = _mm256_set1_epi8((char)threshold);
  uint32_t total = 0;
  size_t i = 0;
  // 64 bytes a step: most often none of them changed, which one test tells; else one walk over
  // the 64 (each walk's end is a branch no predictor learns, so the fewer the better).
  for (; i + 64 <= n; i += 64) {
    __m256i o0 = Over(p + i, previous + i, limit), o1 = Over(p + i + 32, previous + i + 32, limit);
    __m256i any = _mm256_or_si256(o0, o1);
    if (_mm256_testz_si256(any, any)) continue;
    uint64_t changed = ~((uint64_t)ZeroBits(o0) | (uint64_t)ZeroBits(o1) << 32);
    const uint8_t* q = p + i;
    if (changed == ~(uint64_t)0) {
      for (uint32_t k = 0; k < 64; k++) histogram[q[k]]++;
      total += 64;
      continue;
    }
    for (; changed; changed &= changed - 1, total++) histogram[q[__builtin_ctzll(changed)]]++;
  }
  return total + PlainCountChanged(p + i, previous + i, n - i, threshold, histogram);
}

namespace {

// Bytes 0xFF where p's byte equals the one before it, or (with a reference) is within 1 of the
// reference's (the two saturated differences are at most 1).
template <bool kReference>
inline __m256i Same(const uint8_t* p, const uint8_t* reference) {
  __m256i a = Load(p), same = _mm256_cmpeq_epi8(a, Load(p - 1));
  if (!kReference) return same;
  __m256i r = Load(reference);
  __m256i d = _mm256_or_si256(_mm256_subs_epu8(a, r), _mm256_subs_epu8(r, a));
  return _mm256_or_si256(
      same, _mm256_cmpeq_epi8(_mm256_subs_epu8(d, _mm256_set1_epi8(1)), _mm256_setzero_si256()));
}

// The whole steps of 64 bytes from i on (each byte with one before it): most often none of them
// counts, which one test tells. One loop with the reference and one without, so that neither
// asks about it at every step.
template <bool kReference>
uint32_t CountColourSteps(const uint8_t* plane, const uint8_t* reference, size_t* at, size_t to,
                          uint32_t histogram[256]) {
  uint32_t counted = 0;
  size_t i = *at;
  for (; i + 64 <= to; i += 64) {
    const uint8_t* r = kReference ? reference + i : nullptr;
    __m256i s0 = Same<kReference>(plane + i, r);
    __m256i s1 = Same<kReference>(plane + i + 32, kReference ? r + 32 : nullptr);
    if (_mm256_testc_si256(_mm256_and_si256(s0, s1), _mm256_set1_epi8(-1))) continue;
    uint64_t same = (uint64_t)(uint32_t)_mm256_movemask_epi8(s0) |
                    (uint64_t)(uint32_t)_mm256_movemask_epi8(s1) << 32;
    for (uint64_t c = ~same; c; c &= c - 1, counted++) histogram[plane[i + __builtin_ctzll(c)]]++;
  }
  *at = i;
  return counted;
}

}  // namespace

uint32_t Avx2CountColours(const uint8_t* plane, const uint8_t* reference, size_t from, size_t to,
                          uint32_t histogram[256]) {
  if (to - from <= 64) return PlainCountColours(plane, reference, from, to, histogram);
  // Every byte but the plane's first has one before it to load.
  uint32_t counted = from == 0 ? PlainCountColours(plane, reference, 0, 1, histogram) : 0;
  size_t i = from == 0 ? 1 : from;
  counted += reference ? CountColourSteps<true>(plane, reference, &i, to, histogram)
                       : CountColourSteps<false>(plane, reference, &i, to, histogram);
  return counted + PlainCountColours(plane, reference, i, to, histogram);
}
