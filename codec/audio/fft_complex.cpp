// The complex FFT under both real transforms: iterative radix-2, decimation in time, over a
// quarter-wave cosine table kept in the caller's work area.
#include <math.h>

#include "codec/audio/fft_internal.h"

CosTable PrepareCosTable(uint32_t q, int32_t* ints, float* floats) {
  if (q < 1) q = 1;
  if (ints[0] <= 0 || (uint32_t)ints[0] < q) {
    // Computed in double and rounded once, so the table is the same in every build.
    const double quarter = 1.5707963267948966;
    for (uint32_t k = 0; k <= q; k++) floats[k] = (float)cos(quarter * k / q);
    floats[q] = 0.0f;
    ints[0] = (int32_t)q;
    ints[1] = (int32_t)q + 1;
  }
  CosTable t = {floats, (uint32_t)ints[0]};
  return t;
}

namespace {

void BitReverse(uint32_t m, float* z) {
  uint32_t j = 0;
  for (uint32_t i = 0; i < m - 1; i++) {
    if (i < j) {
      float re = z[2 * i], im = z[2 * i + 1];
      z[2 * i] = z[2 * j];
      z[2 * i + 1] = z[2 * j + 1];
      z[2 * j] = re;
      z[2 * j + 1] = im;
    }
    uint32_t bit = m >> 1;
    while (j & bit) {
      j ^= bit;
      bit >>= 1;
    }
    j |= bit;
  }
}

// One pass of butterflies of span `half` with the twiddle (wr, wi) at offset j in every block.
inline void Butterflies(uint32_t m, uint32_t half, uint32_t j, float wr, float wi, float* z) {
  for (uint32_t b = j; b < m; b += 2 * half) {
    float* p = z + 2 * b;
    float* q = p + 2 * half;
    float tr = q[0] * wr - q[1] * wi;
    float ti = q[0] * wi + q[1] * wr;
    q[0] = p[0] - tr;
    q[1] = p[1] - ti;
    p[0] += tr;
    p[1] += ti;
  }
}

}  // namespace

void ComplexFft(uint32_t m, int sign, float* z, const CosTable& t) {
  if (m < 2) return;
  BitReverse(m, z);
  // Span 1: the twiddle is 1.
  for (uint32_t b = 0; b < m; b += 2) {
    float* p = z + 2 * b;
    float r = p[2], i = p[3];
    p[2] = p[0] - r;
    p[3] = p[1] - i;
    p[0] += r;
    p[1] += i;
  }
  const float s = sign >= 0 ? 1.0f : -1.0f;
  for (uint32_t half = 2; half < m; half *= 2) {
    // Twiddle j of this span is the angle 2 pi j / (2 half) = (pi / 2) (j step) / q.
    const uint32_t step = t.q * 2 / half;
    const uint32_t quarter = half / 2;
    for (uint32_t j = 0; j < quarter; j++) {  // first quadrant
      uint32_t k = j * step;
      Butterflies(m, half, j, t.c[k], s * t.c[t.q - k], z);
    }
    for (uint32_t j = quarter; j < half; j++) {  // second quadrant
      uint32_t k = j * step - t.q;
      Butterflies(m, half, j, -t.c[t.q - k], s * t.c[k], z);
    }
  }
}
