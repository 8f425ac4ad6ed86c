// SSE2 per-frame passes. Luminance: blue and red, then green (and alpha, weighted 0), as 16-bit
// pairs multiplied and added by PMADDWD into one 32-bit sum a pixel, 16 pixels a step. Chroma:
// the four bytes of the two rows added as 16-bit lanes, the two pixels of a group folded, then
// PMADDWD with the weights of Cr and of Cb and a signed shift that truncates toward zero as the
// division does, eight groups a step. The changed-byte count compares 64 bytes a step and counts
// only those that changed.
#include <emmintrin.h>

#include "encoder/video/frame_ops.h"

namespace {

inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128((const __m128i*)(const void*)p); }

// The weighted sum of four pixels (16 bytes) shifted down, as 32-bit lanes (at most 218: the
// 16 is added to the packed bytes).
inline __m128i Luma4(__m128i px) {
  const __m128i blueRed = _mm_set1_epi32(100 | (263 << 16)), green = _mm_set1_epi32(516);
  __m128i br = _mm_and_si128(px, _mm_set1_epi32(0x00FF00FF));
  __m128i ga = _mm_srli_epi16(px, 8);
  return _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(br, blueRed), _mm_madd_epi16(ga, green)), 10);
}

// Two groups' channel sums (b g r a b g r a, 16-bit) from two pixels of each row a group.
inline __m128i GroupSums(__m128i top, __m128i bottom) {
  const __m128i zero = _mm_setzero_si128();
  __m128i low = _mm_add_epi16(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero));
  __m128i high = _mm_add_epi16(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero));
  return _mm_add_epi16(_mm_unpacklo_epi64(low, high), _mm_unpackhi_epi64(low, high));
}

// weights . sums of four groups (two vectors of two), each as one 32-bit lane, divided by 4096
// toward zero and 128 added.
inline __m128i Chroma4(__m128i g01, __m128i g23, __m128i weights) {
  __m128 m01 = _mm_castsi128_ps(_mm_madd_epi16(g01, weights));
  __m128 m23 = _mm_castsi128_ps(_mm_madd_epi16(g23, weights));
  __m128i even = _mm_castps_si128(_mm_shuffle_ps(m01, m23, _MM_SHUFFLE(2, 0, 2, 0)));
  __m128i odd = _mm_castps_si128(_mm_shuffle_ps(m01, m23, _MM_SHUFFLE(3, 1, 3, 1)));
  __m128i s = _mm_add_epi32(even, odd);
  // A negative sum gets 4095 added first, so that the shift rounds toward zero.
  __m128i bias = _mm_srli_epi32(_mm_srai_epi32(s, 31), 20);
  __m128i q = _mm_srai_epi32(_mm_add_epi32(s, bias), 12);
  return _mm_add_epi32(q, _mm_set1_epi32(128));
}

}  // namespace

void Sse2LumaRow(const uint8_t* bgra, uint32_t w, uint8_t* y) {
  uint32_t x = 0;
  for (; x + 16 <= w; x += 16) {
    const uint8_t* p = bgra + 4 * x;
    __m128i a = _mm_packs_epi32(Luma4(Load16(p)), Luma4(Load16(p + 16)));
    __m128i b = _mm_packs_epi32(Luma4(Load16(p + 32)), Luma4(Load16(p + 48)));
    __m128i luma = _mm_add_epi8(_mm_packus_epi16(a, b), _mm_set1_epi8(16));
    _mm_storeu_si128((__m128i*)(void*)(y + x), luma);
  }
  for (; x < w; x++) y[x] = LumaOf(bgra[4 * x], bgra[4 * x + 1], bgra[4 * x + 2]);
}

void Sse2AlphaRow(const uint8_t* bgra, uint32_t w, uint8_t* alpha) {
  uint32_t x = 0;
  for (; x + 16 <= w; x += 16) {
    const uint8_t* p = bgra + 4 * x;
    __m128i a = _mm_packs_epi32(_mm_srli_epi32(Load16(p), 24), _mm_srli_epi32(Load16(p + 16), 24));
    __m128i b =
        _mm_packs_epi32(_mm_srli_epi32(Load16(p + 32), 24), _mm_srli_epi32(Load16(p + 48), 24));
    _mm_storeu_si128((__m128i*)(void*)(alpha + x), _mm_packus_epi16(a, b));
  }
  for (; x < w; x++) alpha[x] = bgra[4 * x + 3];
}

void Sse2ChromaRow(const uint8_t* top, const uint8_t* bottom, uint32_t w, uint8_t* cr,
                   uint8_t* cb) {
  // Lanes b, g, r, a of a group: Cr = 450 r - 377 g - 73 b, Cb = 450 b - 298 g - 152 r.
  const __m128i crWeights = _mm_set_epi16(0, 450, -377, -73, 0, 450, -377, -73);
  const __m128i cbWeights = _mm_set_epi16(0, -152, -298, 450, 0, -152, -298, 450);
  // Whole groups only: a last odd column is left to the plain walk.
  const uint32_t whole = w / 2, groups = (w + 1) / 2;
  uint32_t i = 0;
  for (; i + 8 <= whole; i += 8) {
    const uint8_t *t = top + 8 * i, *b = bottom + 8 * i;
    __m128i g01 = GroupSums(Load16(t), Load16(b));
    __m128i g23 = GroupSums(Load16(t + 16), Load16(b + 16));
    __m128i g45 = GroupSums(Load16(t + 32), Load16(b + 32));
    __m128i g67 = GroupSums(Load16(t + 48), Load16(b + 48));
    // Within 16 to 240, so the saturating packs keep every value.
    __m128i crs = _mm_packs_epi32(Chroma4(g01, g23, crWeights), Chroma4(g45, g67, crWeights));
    __m128i cbs = _mm_packs_epi32(Chroma4(g01, g23, cbWeights), Chroma4(g45, g67, cbWeights));
    __m128i bytes = _mm_packus_epi16(crs, cbs);
    _mm_storel_epi64((__m128i*)(void*)(cr + i), bytes);
    _mm_storel_epi64((__m128i*)(void*)(cb + i), _mm_srli_si128(bytes, 8));
  }
  ChromaGroups(top, bottom, w, i, groups, cr, cb);
}

namespace {

// Bytes of p not 0 where the byte changed from previous by more than limit.
inline __m128i Over(const uint8_t* p, const uint8_t* previous, __m128i limit) {
  __m128i a = Load16(p), b = Load16(previous);
  return _mm_subs_epu8(_mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a)), limit);
}

// Bit k set where byte k of over is not 0.
inline uint32_t OverBits(__m128i over) {
  return (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(over, _mm_setzero_si128())) ^ 0xFFFFu;
}

// The bytes p[k] with bit k of changed set (k < width), added to histogram; returns how many.
inline uint32_t CountBits(uint32_t changed, uint32_t width, const uint8_t* p,
                          uint32_t histogram[256]) {
  if (changed == 0xFFFFFFFFu >> (32 - width)) {
    for (uint32_t k = 0; k < width; k++) histogram[p[k]]++;
    return width;
  }
  uint32_t total = 0;
  for (; changed; changed &= changed - 1, total++) histogram[p[__builtin_ctz(changed)]]++;
  return total;
}

// The 16 bytes at p whose over byte is not 0, added to histogram; returns how many.
inline uint32_t CountOver(__m128i over, const uint8_t* p, uint32_t histogram[256]) {
  return CountBits(OverBits(over), 16, p, histogram);
}

}  // namespace

uint32_t Sse2CountChanged(const uint8_t* p, const uint8_t* previous, size_t n,
                          uint32_t threshold, uint32_t histogram[256]) {
  // No two bytes differ by more than 255.
  if (threshold >= 255) return 0;
  const __m128i limit = _mm_set1_epi8((char)threshold), zero = _mm_setzero_si128();
  uint32_t total = 0;
  size_t i = 0;
  // 64 bytes a step: most often none of them changed, which one test tells.
  for (; i + 64 <= n; i += 64) {
    __m128i o0 = Over(p + i, previous + i, limit), o1 = Over(p + i + 16, previous + i + 16, limit);
    __m128i o2 = Over(p + i + 32, previous + i + 32, limit);
    __m128i o3 = Over(p + i + 48, previous + i + 48, limit);
    __m128i any = _mm_or_si128(_mm_or_si128(o0, o1), _mm_or_si128(o2, o3));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) == 0xFFFF) continue;
    // Two walks of 32 bytes, not four of 16: each walk's end is a branch no predictor learns
    // (it falls where the changed bytes run out), and a chunk of none is one more.
    total += CountBits(OverBits(o0) | OverBits(o1) << 16, 32, p + i, histogram) +
             CountBits(OverBits(o2) | OverBits(o3) << 16, 32, p + i + 32, histogram);
  }
  for (; i + 16 <= n; i += 16) total += CountOver(Over(p + i, previous + i, limit), p + i, histogram);
  return total + CountChangedBytes(p, previous, i, n, threshold, histogram);
}

namespace {

// Bytes 0xFF where p's byte equals the one before it, or (with a reference) is within 1 of the
// reference's (the two saturated differences are at most 1).
inline __m128i Same(const uint8_t* p, const uint8_t* reference) {
  __m128i a = Load16(p), same = _mm_cmpeq_epi8(a, Load16(p - 1));
  if (!reference) return same;
  __m128i r = Load16(reference);
  __m128i d = _mm_or_si128(_mm_subs_epu8(a, r), _mm_subs_epu8(r, a));
  return _mm_or_si128(same, _mm_cmpeq_epi8(_mm_subs_epu8(d, _mm_set1_epi8(1)), _mm_setzero_si128()));
}

}  // namespace

uint32_t Sse2CountColours(const uint8_t* plane, const uint8_t* reference, size_t from, size_t to,
                          uint32_t histogram[256]) {
  if (to - from <= 32) return PlainCountColours(plane, reference, from, to, histogram);
  // Every byte but the plane's first has one before it to load.
  uint32_t counted = from == 0 ? PlainCountColours(plane, reference, 0, 1, histogram) : 0;
  size_t i = from == 0 ? 1 : from;
  // 32 bytes a step: most often none of them counts, which one test tells.
  for (; i + 32 <= to; i += 32) {
    const uint8_t* r = reference ? reference + i : nullptr;
    __m128i s0 = Same(plane + i, r), s1 = Same(plane + i + 16, r ? r + 16 : nullptr);
    uint32_t same = (uint32_t)_mm_movemask_epi8(s0) | (uint32_t)_mm_movemask_epi8(s1) << 16;
    for (uint32_t c = ~same; c; c &= c - 1, counted++) histogram[plane[i + __builtin_ctz(c)]]++;
  }
  return counted + PlainCountColours(plane, reference, i, to, histogram);
}
