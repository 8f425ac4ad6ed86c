// The two colours of a pattern with SSE2: every split of the sorted values priced at once, in
// 16-bit lanes, and the best found by two minimums, with no branch on the values.
#include <emmintrin.h>

#include "encoder/video/block_ops.h"

namespace {

inline __m128i Load8(const uint8_t* p) { return _mm_loadl_epi64((const __m128i*)(const void*)p); }

inline __m128i Words(const uint8_t* p) { return _mm_unpacklo_epi8(Load8(p), _mm_setzero_si128()); }

// Every lane of x set to its lane 7.
inline __m128i LastWord(__m128i x) {
  return _mm_shuffle_epi32(_mm_shufflehi_epi16(x, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// Every lane of x set to the least of its lanes (signed).
inline __m128i LeastWord(__m128i x) {
  x = _mm_min_epi16(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 3, 2)));
  x = _mm_min_epi16(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_min_epi16(x, _mm_shufflelo_epi16(_mm_shufflehi_epi16(x, _MM_SHUFFLE(2, 3, 0, 1)),
                                              _MM_SHUFFLE(2, 3, 0, 1)));
}

inline __m128i Select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

}  // namespace

// The splits i = 1 to 63 go in two families, the even i = 2m and the odd i = 2m + 1 (m < 32,
// lane m % 8 of vector m / 8), so that each family's colours and sums come from values and
// prefix sums at consecutive places:
//   even: lo = v[m], hi = (v[31 + m] + v[32 + m]) / 2,
//         error = 2 lo + P[64] + 2 (P[2m] - P[m + 1] - P[32 + m]);
//   odd:  lo = (v[m] + v[m + 1]) / 2, hi = v[32 + m],
//         error = lo + hi + P[64] + 2 (P[2m + 1] - P[m + 1] - P[33 + m]),
// where P[j] is the sum of v[0, j). The error is at most 64 x 255, so the lanes' wrapping sums end
// where the 32-bit ones do. A split counts where a stretch of equal values starts and its colours'
// sum is above that of every split before it (the colours only grow with the split, so a pair
// differs from the last counted one exactly when its sum does).
bool Sse2PatternColours(const uint8_t v[64], uint32_t* lo, uint32_t* hi) {
  if (v[63] == v[0]) return false;  // sorted: one value
  const __m128i zero = _mm_setzero_si128();
  const __m128i low32 = _mm_set1_epi32(0xFFFF);
  const __m128i evenBytes = _mm_set1_epi16(0xFF);
  const __m128i one = _mm_set1_epi16(1);
  const __m128i none = _mm_set1_epi16(0x7FFF);  // above every error
  __m128i w[8], prefix[8];  // v[8j + r] and P[8j + r + 1] in lane r of vector j
  __m128i carry = zero;
  for (int j = 0; j < 8; j++) {
    w[j] = Words(v + 8 * j);
    __m128i x = _mm_add_epi16(w[j], _mm_slli_si128(w[j], 2));
    x = _mm_add_epi16(x, _mm_slli_si128(x, 4));
    x = _mm_add_epi16(x, _mm_slli_si128(x, 8));
    prefix[j] = _mm_add_epi16(x, carry);
    carry = LastWord(prefix[j]);
  }
  const __m128i total = carry;  // P[64]
  __m128i evenKey[4], oddKey[4];
  __m128i before = zero;  // lane by lane: the largest colour sum + 1 of the splits so far
  // v[2m + 1] of the vector before in lane 7, for v[2m - 1]; before the first, v[0], so that
  // place 0 is no split.
  __m128i lastOdd = _mm_slli_si128(w[0], 14);
  for (int q = 0; q < 4; q++) {
    __m128i bytes = _mm_loadu_si128((const __m128i*)(const void*)(v + 16 * q));
    __m128i at2m = _mm_and_si128(bytes, evenBytes);
    __m128i at2m1 = _mm_srli_epi16(bytes, 8);
    __m128i at2mLess1 = _mm_or_si128(_mm_slli_si128(at2m1, 2), _mm_srli_si128(lastOdd, 14));
    lastOdd = at2m1;
    // All ones where no stretch starts.
    __m128i evenSame = _mm_cmpeq_epi16(at2m, at2mLess1), oddSame = _mm_cmpeq_epi16(at2m1, at2m);
    // P[2m + 1] is the sum up to v[2m], an even lane of the prefix.
    __m128i p2m1 = _mm_packs_epi32(_mm_and_si128(prefix[2 * q], low32),
                                   _mm_and_si128(prefix[2 * q + 1], low32));
    __m128i p2m = _mm_sub_epi16(p2m1, at2m);
    __m128i pm1 = prefix[q], p33 = prefix[4 + q], p32 = _mm_sub_epi16(p33, w[4 + q]);
    __m128i vm = w[q], vm1 = Words(v + 8 * q + 1), v31 = Words(v + 8 * q + 31), v32 = w[4 + q];

    __m128i evenLo = vm, evenHi = _mm_srli_epi16(_mm_add_epi16(v31, v32), 1);
    __m128i evenError = _mm_add_epi16(
        _mm_add_epi16(_mm_add_epi16(evenLo, evenLo), total),
        _mm_slli_epi16(_mm_sub_epi16(_mm_sub_epi16(p2m, pm1), p32), 1));
    __m128i oddLo = _mm_srli_epi16(_mm_add_epi16(vm, vm1), 1), oddHi = v32;
    __m128i oddError = _mm_add_epi16(
        _mm_add_epi16(_mm_add_epi16(oddLo, oddHi), total),
        _mm_slli_epi16(_mm_sub_epi16(_mm_sub_epi16(p2m1, pm1), p33), 1));

    // Sums + 1 of the counted-or-not splits (0 where no stretch starts), in split order: the
    // largest before the even split of lane m comes from the lanes before it, the odd split's
    // also from the even one beside it.
    __m128i evenSum = _mm_add_epi16(_mm_add_epi16(evenLo, evenHi), one);
    __m128i oddSum = _mm_add_epi16(_mm_add_epi16(oddLo, oddHi), one);
    __m128i evenMark = _mm_andnot_si128(evenSame, evenSum);
    __m128i pairMark = _mm_max_epi16(evenMark, _mm_andnot_si128(oddSame, oddSum));
    __m128i x = _mm_max_epi16(pairMark, _mm_slli_si128(pairMark, 2));
    x = _mm_max_epi16(x, _mm_slli_si128(x, 4));
    x = _mm_max_epi16(x, _mm_slli_si128(x, 8));
    __m128i evenBefore = _mm_max_epi16(_mm_slli_si128(x, 2), before);
    __m128i oddBefore = _mm_max_epi16(evenBefore, evenMark);
    before = LastWord(_mm_max_epi16(x, before));
    __m128i evenCounts = _mm_andnot_si128(evenSame, _mm_cmpgt_epi16(evenSum, evenBefore));
    __m128i oddCounts = _mm_andnot_si128(oddSame, _mm_cmpgt_epi16(oddSum, oddBefore));
    evenKey[q] = Select(evenCounts, evenError, none);
    oddKey[q] = Select(oddCounts, oddError, none);
  }
  __m128i least = _mm_min_epi16(_mm_min_epi16(_mm_min_epi16(evenKey[0], evenKey[1]),
                                              _mm_min_epi16(evenKey[2], evenKey[3])),
                                _mm_min_epi16(_mm_min_epi16(oddKey[0], oddKey[1]),
                                              _mm_min_epi16(oddKey[2], oddKey[3])));
  least = LeastWord(least);
  // The first split of that error: its place where a lane holds it, 0x7FFF elsewhere (a split
  // that counts always has an error below that, and the first one always counts).
  __m128i place = _mm_set_epi16(14, 12, 10, 8, 6, 4, 2, 0);
  const __m128i step = _mm_set1_epi16(16);
  __m128i first = none;
  for (int q = 0; q < 4; q++) {
    __m128i evenAt = _mm_or_si128(place, _mm_andnot_si128(_mm_cmpeq_epi16(evenKey[q], least), none));
    __m128i oddAt = _mm_or_si128(_mm_add_epi16(place, one),
                                 _mm_andnot_si128(_mm_cmpeq_epi16(oddKey[q], least), none));
    first = _mm_min_epi16(first, _mm_min_epi16(evenAt, oddAt));
    place = _mm_add_epi16(place, step);
  }
  uint32_t i = (uint32_t)_mm_cvtsi128_si32(LeastWord(first)) & 63;
  // The colours of split i, both forms made and one kept by a mask (the parity is the block's).
  uint32_t a = i / 2, k = i + (63 - i) / 2;
  uint32_t odd = 0u - (i & 1);
  uint32_t evenL = v[a], oddL = ((uint32_t)v[a] + v[a + 1]) >> 1;
  uint32_t oddH = v[k], evenH = ((uint32_t)v[k] + v[k + 1 - (i & 1)]) >> 1;  // v[64] is not ours
  *lo = (oddL & odd) | (evenL & ~odd);
  *hi = (oddH & odd) | (evenH & ~odd);
  return true;
}
