#include "media/quicktime/qt_bytes.h"

uint64_t QtMulDiv(uint64_t a, uint64_t b, uint64_t c) {
  if (c == 0) return UINT64_MAX;
  // The 128-bit product in two halves, from four 32-bit partial products.
  uint64_t aL = (uint32_t)a, aH = a >> 32, bL = (uint32_t)b, bH = b >> 32;
  uint64_t ll = aL * bL, lh = aL * bH, hl = aH * bL, hh = aH * bH;
  uint64_t mid = (ll >> 32) + (uint32_t)lh + (uint32_t)hl;
  uint64_t lo = (mid << 32) | (uint32_t)ll;
  uint64_t hi = hh + (lh >> 32) + (hl >> 32) + (mid >> 32);
  if (hi == 0) return lo / c;
  if (hi >= c) return UINT64_MAX;
  // Long division of hi:lo by c, one bit at a time; the remainder stays below c.
  uint64_t rem = hi, q = 0;
  for (int i = 63; i >= 0; i--) {
    bool carry = rem >> 63;
    rem = rem << 1 | (lo >> i & 1);
    q <<= 1;
    if (carry || rem >= c) {
      rem -= c;
      q |= 1;
    }
  }
  return q;
}
