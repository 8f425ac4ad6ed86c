// The run fills' SSE2 kernels that the series step also runs inline. Include only from files
// built with SSE2; each gets its own copy (internal linkage), built for that file's instruction
// set.
#pragma once
#include <emmintrin.h>
#include <stdint.h>

namespace {

// Each byte's partner at distance 2^jj (below 16) in a sorting network: the byte i ^ 2^jj.
template <uint32_t jj>
inline __m128i Sse2BytePartner(__m128i v) {
  if constexpr (jj == 0) return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
  if constexpr (jj == 1) return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
  if constexpr (jj == 2) return _mm_shuffle_epi32(v, 0xB1);
  if constexpr (jj == 3) return _mm_shuffle_epi32(v, 0x4E);
}

// A bitonic sorting network over one register (as Sse2Sort64's over four): at the stage of
// block size k and distance j, element i takes the smaller of itself and element i ^ j where
// (i & j) == 0 and (i & k) == 0 agree, else the larger. Element i lives in the byte whose place
// has i's bits 0, 1, 2 and 3 as bits 2, 3, 1 and 0: the partners of the stages at distances 1
// and 2 (five of the first six) are then 4 or 8 bytes apart, one shuffle of dwords, and only the
// stage at distance 8 (the seventh) takes the shifts of bytes in words. A sort does not care
// where its values start: they go in with values 0 to 7 as elements 0 to 7, in the even bytes.
inline constexpr uint32_t Sse2SortPlace(uint32_t i) {
  return (i & 1) << 2 | (i & 2) << 2 | (i >> 1 & 2) | (i >> 3 & 1);
}
// Per stage, the bytes that take the larger.
struct Sse2Sort16Masks {
  alignas(16) uint8_t mask[10][16];
};

constexpr Sse2Sort16Masks MakeSse2Sort16Masks() {
  Sse2Sort16Masks m{};
  uint32_t stage = 0;
  for (uint32_t k = 2; k <= 16; k *= 2)
    for (uint32_t j = k / 2; j > 0; j /= 2, stage++)
      for (uint32_t i = 0; i < 16; i++)
        m.mask[stage][Sse2SortPlace(i)] = ((i & j) == 0) == ((i & k) == 0) ? 0 : 0xFF;
  return m;
}

inline constexpr Sse2Sort16Masks kSse2Sort16Masks = MakeSse2Sort16Masks();

// The stage's partners, at distance j = 2^jj between elements, are 2^placeBit bytes apart. With
// the partner p and m the bytes that take the larger, min(max(v, p & m), p | m): a byte that
// takes the smaller gets min(max(v, 0), p), one that takes the larger min(max(v, p), 255). Four
// operations where a select between the smaller and the larger takes five.
template <uint32_t stage, uint32_t jj>
inline __m128i Sse2Sort16Stage(__m128i v) {
  constexpr uint32_t placeBit = jj == 0 ? 2 : jj == 1 ? 3 : jj == 2 ? 1 : 0;
  static_assert(Sse2SortPlace(1u << jj) == 1u << placeBit, "partners a place bit apart");
  __m128i p = Sse2BytePartner<placeBit>(v);
  __m128i m = _mm_load_si128((const __m128i*)(const void*)kSse2Sort16Masks.mask[stage]);
  return _mm_min_epu8(_mm_max_epu8(v, _mm_and_si128(p, m)), _mm_or_si128(p, m));
}

// Per count n, the bytes of the sorted elements (n - 1) / 2 and n / 2.
struct Sse2MedianPlaces {
  uint8_t low[17], high[17];
};
constexpr Sse2MedianPlaces MakeSse2MedianPlaces() {
  Sse2MedianPlaces m{};
  for (uint32_t n = 1; n <= 16; n++) {
    m.low[n] = (uint8_t)Sse2SortPlace((n - 1) / 2);
    m.high[n] = (uint8_t)Sse2SortPlace(n / 2);
  }
  return m;
}
inline constexpr Sse2MedianPlaces kSse2MedianPlaces = MakeSse2MedianPlaces();

// The places behind the values, 255 from place n on, are 16 bytes of a table from 16 - n on.
struct Sse2BehindBytes {
  alignas(16) uint8_t byte[32];
};
constexpr Sse2BehindBytes MakeSse2BehindBytes() {
  Sse2BehindBytes b{};
  for (uint32_t i = 16; i < 32; i++) b.byte[i] = 255;
  return b;
}
inline constexpr Sse2BehindBytes kSse2BehindBytes = MakeSse2BehindBytes();

// The median of the n (1 to 16) values from values on (16 bytes read), from as many of the
// network's stages as sort the first n elements: those of blocks up to 8 sort elements 0 to 7
// (the places behind the values, 255, stay behind them). Most runs are no longer than 8: the
// branch on the length, though mispredicted now and then, costs less than the four stages they
// skip.
// The run's values sorted as far as the median needs, each stage stages.Apply<stage, jj>
// (all of them when Stages::kEveryStage is set).
template <class Stages>
inline __m128i Sse2RunNetwork(const uint8_t* values, uint32_t n, const Stages& stages) {
  __m128i behind = _mm_loadu_si128((const __m128i*)(const void*)(kSse2BehindBytes.byte + 16 - n));
  __m128i v = _mm_or_si128(_mm_loadu_si128((const __m128i*)(const void*)values), behind);
  v = _mm_unpacklo_epi8(v, _mm_srli_si128(v, 8));  // value i to byte 2 i, value 8 + i to 2 i + 1
  v = stages.template Apply<0, 0>(v);
  v = stages.template Apply<1, 1>(v);
  v = stages.template Apply<2, 0>(v);
  v = stages.template Apply<3, 2>(v);
  v = stages.template Apply<4, 1>(v);
  v = stages.template Apply<5, 0>(v);
  if (Stages::kEveryStage || n > 8) {
    v = stages.template Apply<6, 3>(v);
    v = stages.template Apply<7, 2>(v);
    v = stages.template Apply<8, 1>(v);
    v = stages.template Apply<9, 0>(v);
  }
  return v;
}

struct Sse2RunStages {
  static constexpr bool kEveryStage = false;
  template <uint32_t stage, uint32_t jj>
  __m128i Apply(__m128i v) const {
    return Sse2Sort16Stage<stage, jj>(v);
  }
};

inline uint32_t Sse2RunMedian(const uint8_t* values, uint32_t n) {
  __m128i v = Sse2RunNetwork(values, n, Sse2RunStages{});
  alignas(16) uint8_t sorted[16];
  _mm_store_si128((__m128i*)(void*)sorted, v);
  return ((uint32_t)sorted[kSse2MedianPlaces.low[n]] + sorted[kSse2MedianPlaces.high[n]]) >> 1;
}

// A run's length from its column of ranges: the first range past the tolerance (in every byte)
// or the limit, whichever comes first (bit 16 of the inverted mask is set: 16 at most).
inline uint32_t Sse2RunLength(const uint8_t column[16], __m128i tolerance, uint32_t limitBit) {
  __m128i c = _mm_load_si128((const __m128i*)(const void*)column);
  __m128i within = _mm_cmpeq_epi8(_mm_subs_epu8(c, tolerance), _mm_setzero_si128());
  return (uint32_t)__builtin_ctz(~(uint32_t)_mm_movemask_epi8(within) | limitBit);
}

// The least of 64 bytes, and bit i set where v[i] is that least.
inline uint64_t Sse2Least64Of(__m128i a, __m128i b, __m128i c, __m128i d, uint32_t* least) {
  __m128i m = _mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d));
  m = _mm_min_epu8(m, _mm_srli_si128(m, 8));
  m = _mm_min_epu8(m, _mm_srli_si128(m, 4));
  m = _mm_min_epu8(m, _mm_srli_si128(m, 2));
  m = _mm_min_epu8(m, _mm_srli_si128(m, 1));
  uint32_t x = (uint32_t)_mm_cvtsi128_si32(m) & 255;
  *least = x;
  __m128i all = _mm_set1_epi8((char)x);
  uint64_t low = (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(a, all)) |
                 (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(b, all)) << 16;
  uint64_t high = (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(c, all)) |
                  (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(d, all)) << 16;
  return low | high << 32;
}

inline uint64_t Sse2Least64(const uint8_t v[64], uint32_t* least) {
  const __m128i* p = (const __m128i*)(const void*)v;
  return Sse2Least64Of(_mm_loadu_si128(p), _mm_loadu_si128(p + 1), _mm_loadu_si128(p + 2),
                       _mm_loadu_si128(p + 3), least);
}

// Sse2Least64 over the bytes whose bit in starts is set, the others taken as 255. Each byte of
// starts goes to 8 bytes (by doubling into words, dwords and qwords), compared with the bits of
// their places.
inline uint64_t Sse2LeastAtStarts(const uint8_t v[64], uint64_t starts, uint32_t* least) {
  const __m128i place = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  const __m128i zero = _mm_setzero_si128();
  __m128i x = _mm_loadl_epi64((const __m128i*)(const void*)&starts);
  x = _mm_unpacklo_epi8(x, x);
  __m128i low = _mm_unpacklo_epi16(x, x), high = _mm_unpackhi_epi16(x, x);
  __m128i bits[4] = {_mm_unpacklo_epi32(low, low), _mm_unpackhi_epi32(low, low),
                     _mm_unpacklo_epi32(high, high), _mm_unpackhi_epi32(high, high)};
  const __m128i* p = (const __m128i*)(const void*)v;
  __m128i at[4];
  for (int i = 0; i < 4; i++)
    at[i] = _mm_or_si128(_mm_loadu_si128(p + i), _mm_cmpeq_epi8(_mm_and_si128(bits[i], place), zero));
  return Sse2Least64Of(at[0], at[1], at[2], at[3], least);
}

}  // namespace
