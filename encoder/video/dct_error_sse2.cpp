// The error of a DCT candidate in 16-bit lanes, eight of them a register where the decoder's
// kernel has four 32-bit ones. Only the low 16 bits of every value are kept, and that is exact:
// the pixels are bits 8 to 15 of the second pass's results, and sums and differences keep low
// bits whatever the high ones were. What needs the whole value is a product, v k >> 11, whose
// low 16 bits depend on bits of v above 16: the block is taken only when every value that enters
// a product surely lies within 16 bits, and in the decoder's kernel otherwise.
//
// Those values are sums and differences of a line's entries 1, 2, 3, 5, 6 and 7 (entries 0 and
// 4, DC among them, only ever add), so per line they are at most the sum of those entries'
// magnitudes. In the first pass the entries are the dequantised values, checked to fit 16 bits
// (by the quantised value's magnitude, against a limit per entry) and summed per column. In the
// second pass they are the first pass's results in columns 1, 2, 3, 5, 6 and 7, which are exact
// when they fit 16 bits: a result is at most the sum of its column's magnitudes weighted by
// 1, 1, 1, 2, 1, 2, 3 and 6 (each weight at least the largest gain of that entry on a result)
// plus 5 for the products' roundings, and that sum is checked first. All sums saturate, so a sum
// that passes 16 bits fails its check. From those exact results the second pass's inputs are
// checked one by one, each against its saturating twin.
#include "encoder/video/dct_error.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "codec/video/transpose_sse2.h"
#include "codec/video/video_kernels.h"
#include "encoder/video/dct16_sse2.h"

namespace {

inline __m128i Load(const void* p) { return _mm_loadu_si128((const __m128i*)p); }
inline __m128i LoadAligned(const void* p) { return _mm_load_si128((const __m128i*)p); }

// |v|, with -32768 taken as 32767 (only the checks see it: they fail either way).
inline __m128i Magnitude(__m128i v) { return _mm_max_epi16(v, _mm_subs_epi16(_mm_setzero_si128(), v)); }

// Sums of magnitudes (0 to 32767), saturated at 32767.
inline __m128i Add(__m128i a, __m128i b) { return _mm_adds_epi16(a, b); }

inline __m128i Above(__m128i v, int16_t limit) { return _mm_cmpgt_epi16(v, _mm_set1_epi16(limit)); }

// The 64 pixels as the decoder's kernel makes them, column by column (columns[i] holds columns 2i
// and 2i + 1), or false when the values are too large for the 16-bit lanes; the coefficients
// lie in the first kRows rows and kColumns columns (2, 4 or 8 each).
// Row v of the dequantised values, low 16 bits, with the row's fit test ORed into over:
// c d >> 11 = c 32 d >> 16 = c whole + (c fraction >> 16) for any c, as c 32 d is 65536 c whole
// + c fraction; PMULLW gives the first term's low 16 bits, PMULHW the second (as in Scale).
// The tables' rows are aligned (as NarrowDequant lays them out), so that their loads fold into
// the arithmetic.
inline __m128i Dequantise(const int16_t* coefficients, const NarrowDequant& n, int v, __m128i* over) {
  __m128i c = Load(coefficients + 8 * v);
  *over = _mm_or_si128(*over, _mm_subs_epu16(_mm_add_epi16(c, LoadAligned(n.limit + 8 * v)), LoadAligned(n.span + 8 * v)));
  return _mm_add_epi16(_mm_mullo_epi16(c, LoadAligned(n.whole + 8 * v)), _mm_mulhi_epi16(c, LoadAligned(n.fraction + 8 * v)));
}

template <int kRows, int kColumns>
bool NarrowPixels(const int16_t* coefficients, const NarrowDequant& n, __m128i columns[4]) {
  // Per column the products' inputs (the magnitudes of rows 1, 2, 3, 5, 6 and 7), and for
  // columns 1, 2, 3, 5, 6 and 7 (the others hold the entries that may wrap) the weighted sum
  // that bounds the results, 1, 1, 1, 2, 1, 2, 3 and 6 times the magnitudes of rows 0 to 7:
  // the inputs and the rest.
  __m128i x[8], over = _mm_setzero_si128();
  x[0] = Dequantise(coefficients, n, 0, &over);
  x[1] = Dequantise(coefficients, n, 1, &over);
  __m128i rest = Magnitude(x[0]), inputs = Magnitude(x[1]);
  if (kRows > 2) {
    x[2] = Dequantise(coefficients, n, 2, &over);
    x[3] = Dequantise(coefficients, n, 3, &over);
    __m128i m3 = Magnitude(x[3]);
    inputs = Add(Add(inputs, Magnitude(x[2])), m3);
    rest = Add(rest, m3);
  }
  if (kRows > 4) {
    x[4] = Dequantise(coefficients, n, 4, &over);
    x[5] = Dequantise(coefficients, n, 5, &over);
    x[6] = Dequantise(coefficients, n, 6, &over);
    x[7] = Dequantise(coefficients, n, 7, &over);
    __m128i m5 = Magnitude(x[5]), m6 = Magnitude(x[6]), m7 = Magnitude(x[7]);
    inputs = Add(Add(inputs, m5), Add(m6, m7));
    __m128i m7twice = Add(m7, m7);
    rest = Add(Add(rest, Magnitude(x[4])), Add(Add(m5, Add(m6, m6)), Add(Add(m7twice, m7twice), m7)));
  }
  const __m128i bounded = _mm_setr_epi16(0, -1, -1, -1, 0, -1, -1, -1);
  __m128i weighted = Add(inputs, _mm_and_si128(rest, bounded));
  over = _mm_or_si128(over, Above(weighted, 32767 - 5));
  if (!AllZero(over)) return false;
  Transform<kRows>(x);  // the columns; x[v] holds row v
  Transpose8x16(x);     // x[u] now holds column u
  if (kColumns > 2 && !ExactProductInputs<kColumns>(x)) return false;
  // The rows. Every result holds x[0] once, added, so the rounding's 127 goes in there.
  x[0] = _mm_add_epi16(x[0], _mm_set1_epi16(127));
  Transform<kColumns>(x);
  // (y + 127) >> 8, low 8 bits: bits 8 to 15 of y + 127.
  for (int u = 0; u < 8; u++) x[u] = _mm_srli_epi16(x[u], 8);
  for (int i = 0; i < 4; i++) columns[i] = _mm_packus_epi16(x[2 * i], x[2 * i + 1]);
  return true;
}

typedef bool (*NarrowShape)(const int16_t*, const NarrowDequant&, __m128i*);

// By the rows and the columns in use, each rounded up to 2, 4 or 8.
const NarrowShape kShapes[3][3] = {
  {NarrowPixels<2, 2>, NarrowPixels<2, 4>, NarrowPixels<2, 8>},
  {NarrowPixels<4, 2>, NarrowPixels<4, 4>, NarrowPixels<4, 8>},
  {NarrowPixels<8, 2>, NarrowPixels<8, 4>, NarrowPixels<8, 8>},
};


bool Narrow(const int16_t* coefficients, const NarrowDequant& n, __m128i columns[4]) {
  const int16_t* c = coefficients;
  __m128i lower = _mm_or_si128(_mm_or_si128(Load(c + 32), Load(c + 40)), _mm_or_si128(Load(c + 48), Load(c + 56)));
  __m128i middle = _mm_or_si128(Load(c + 16), Load(c + 24));
  __m128i all = _mm_or_si128(_mm_or_si128(_mm_or_si128(Load(c), Load(c + 8)), middle), lower);
  // Two mask bits a column, set where the column holds a value.
  uint32_t used = 0xFFFF ^ (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi16(all, _mm_setzero_si128()));
  // The shapes as sums of flags, not chains of tests: which shape a block takes from one
  // quantiser to the next follows no pattern a branch could learn. A value in columns 4 to 7 is
  // one in columns 2 to 7 as well, so the two flags add up to the shape; rows likewise.
  int lowerUsed = !AllZero(lower), middleUsed = !AllZero(middle);
  int rowShape = lowerUsed + (lowerUsed | middleUsed);
  int columnShape = (int)(used >> 8 != 0) + (int)(used >> 4 != 0);
  return kShapes[rowShape][columnShape](coefficients, n, columns);
}

// The 8x8 bytes held two lines a register (v[i] holds lines 2i and 2i + 1) become their
// transpose in the same form.
inline void TransposeBytes(__m128i v[4]) {
  __m128i b0 = _mm_unpacklo_epi8(v[0], v[1]), b1 = _mm_unpackhi_epi8(v[0], v[1]);  // lines 0, 2; 1, 3
  __m128i b2 = _mm_unpacklo_epi8(v[2], v[3]), b3 = _mm_unpackhi_epi8(v[2], v[3]);  // lines 4, 6; 5, 7
  __m128i c0 = _mm_unpacklo_epi8(b0, b1), c1 = _mm_unpackhi_epi8(b0, b1);  // entries 0-3, 4-7 of lines 0-3
  __m128i c2 = _mm_unpacklo_epi8(b2, b3), c3 = _mm_unpackhi_epi8(b2, b3);  // of lines 4-7
  v[0] = _mm_unpacklo_epi32(c0, c2);
  v[1] = _mm_unpackhi_epi32(c0, c2);
  v[2] = _mm_unpacklo_epi32(c1, c3);
  v[3] = _mm_unpackhi_epi32(c1, c3);
}

}  // namespace

bool Sse2DctErrorNarrow(const int16_t coefficients[64], const NarrowDequant* n) {
  __m128i rows[4];
  return Narrow(coefficients, *n, rows);
}

void Sse2DctPixels(const int16_t coefficients[64], const NarrowDequant* n, uint8_t out[64]) {
  __m128i v[4];
  if (!Narrow(coefficients, *n, v)) return IdctPixelsSse2(coefficients, n->d, out);
  TransposeBytes(v);
  for (int i = 0; i < 4; i++) _mm_storeu_si128((__m128i*)(void*)(out + 16 * i), v[i]);
}

void Sse2DctTarget(const uint8_t prediction[64], const uint8_t target[64], DctTarget* t) {
  t->prediction = prediction;
  t->target = target;
  t->wide = 0;
  __m128i p[4], s[4];
  for (int i = 0; i < 4; i++) {
    p[i] = Load(prediction + 16 * i);
    s[i] = Load(target + 16 * i);
  }
  TransposeBytes(p);
  TransposeBytes(s);
  for (int i = 0; i < 4; i++) {
    _mm_store_si128((__m128i*)(void*)(t->predictionColumns + 16 * i), p[i]);
    _mm_store_si128((__m128i*)(void*)(t->targetColumns + 16 * i), s[i]);
  }
}

uint32_t Sse2DctError(const int16_t coefficients[64], const NarrowDequant* n, DctTarget* t) {
  __m128i v[4];
  if (t->wide || !Narrow(coefficients, *n, v)) {
    t->wide = 1;
    return IdctAddSadSse2(coefficients, n->d, t->prediction, t->target);
  }
  __m128i sum = _mm_setzero_si128();
  for (int i = 0; i < 4; i++) {
    __m128i p = _mm_load_si128((const __m128i*)(const void*)(t->predictionColumns + 16 * i));
    __m128i s = _mm_load_si128((const __m128i*)(const void*)(t->targetColumns + 16 * i));
    sum = _mm_add_epi64(sum, _mm_sad_epu8(_mm_add_epi8(v[i], p), s));
  }
  return (uint32_t)_mm_cvtsi128_si32(sum) + (uint32_t)_mm_cvtsi128_si32(_mm_srli_si128(sum, 8));
}

#endif  // __SSE2__
