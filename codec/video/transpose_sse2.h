// Transposes of 16-bit and 32-bit values in SSE2 registers, shared by the inverse DCTs and the
// encoder's forward DCT. Include only from files built with SSE2. Each file keeps copies of its
// own (an unnamed namespace), so that a file built for a wider instruction set never lends its
// copy to code that runs on any processor.
#pragma once
#include <emmintrin.h>

namespace {

// The 4x4 matrix of rows a, b, c, d becomes its transpose.
inline void Transpose4x32(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
  __m128i ab0 = _mm_unpacklo_epi32(a, b), cd0 = _mm_unpacklo_epi32(c, d);
  __m128i ab2 = _mm_unpackhi_epi32(a, b), cd2 = _mm_unpackhi_epi32(c, d);
  a = _mm_unpacklo_epi64(ab0, cd0);
  b = _mm_unpackhi_epi64(ab0, cd0);
  c = _mm_unpacklo_epi64(ab2, cd2);
  d = _mm_unpackhi_epi64(ab2, cd2);
}

// The 8x8 matrix held as left[r] (entries 0-3 of row r) and right[r] (entries 4-7) becomes its
// transpose in the same form.
inline void Transpose8x32(__m128i left[8], __m128i right[8]) {
  Transpose4x32(left[0], left[1], left[2], left[3]);
  Transpose4x32(right[0], right[1], right[2], right[3]);
  Transpose4x32(left[4], left[5], left[6], left[7]);
  Transpose4x32(right[4], right[5], right[6], right[7]);
  for (int i = 0; i < 4; i++) {
    __m128i t = left[4 + i];
    left[4 + i] = right[i];
    right[i] = t;
  }
}

// The 8x8 matrix of 16-bit values with rows[v] its row v becomes its transpose.
inline void Transpose8x16(__m128i rows[8]) {
  __m128i a[8], b[8];
  for (int i = 0; i < 4; i++) {
    a[2 * i] = _mm_unpacklo_epi16(rows[2 * i], rows[2 * i + 1]);
    a[2 * i + 1] = _mm_unpackhi_epi16(rows[2 * i], rows[2 * i + 1]);
  }
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++) {
      b[4 * i + 2 * j] = _mm_unpacklo_epi32(a[4 * i + j], a[4 * i + 2 + j]);
      b[4 * i + 2 * j + 1] = _mm_unpackhi_epi32(a[4 * i + j], a[4 * i + 2 + j]);
    }
  for (int i = 0; i < 4; i++) {
    rows[2 * i] = _mm_unpacklo_epi64(b[i], b[4 + i]);
    rows[2 * i + 1] = _mm_unpackhi_epi64(b[i], b[4 + i]);
  }
}

}  // namespace
