// The real FFT and the DCT, both over the complex FFT of half their length.
#include "codec/audio/fft.h"

#include "codec/audio/fft_internal.h"

namespace {

// Split the complex FFT of the n/2 pairs into the spectrum of the n real values: each bin pair
// k, n/2 - k is separated into its even and odd halves and the odd half turned by exp(i 2 pi k/n).
void RealForwardPost(uint32_t n, float* a, const CosTable& t) {
  const uint32_t m = n / 2, step = t.q * 4 / n;
  for (uint32_t k = 1; k < n / 4; k++) {
    float* x = a + 2 * k;
    float* y = a + 2 * (m - k);
    float er = 0.5f * (x[0] + y[0]), ei = 0.5f * (x[1] - y[1]);
    float orr = 0.5f * (x[1] + y[1]), oi = -0.5f * (x[0] - y[0]);
    float wr = t.c[k * step], wi = t.c[t.q - k * step];
    float tr = wr * orr - wi * oi, ti = wr * oi + wi * orr;
    x[0] = er + tr;
    x[1] = ei + ti;
    y[0] = er - tr;
    y[1] = ti - ei;
  }
  // Bin n/4 pairs with itself and comes out of the split unchanged.
  float d0 = a[0], d1 = a[1];
  a[0] = d0 + d1;
  a[1] = d0 - d1;
}

// The inverse of RealForwardPost, leaving the spectrum of the n/2 pairs for the backward FFT.
void RealInversePre(uint32_t n, float* a, const CosTable& t) {
  const uint32_t m = n / 2, step = t.q * 4 / n;
  float d1 = 0.5f * (a[0] - a[1]);
  a[0] = a[0] - d1;
  a[1] = d1;
  for (uint32_t k = 1; k < n / 4; k++) {
    float* x = a + 2 * k;
    float* y = a + 2 * (m - k);
    float er = 0.5f * (x[0] + y[0]), ei = 0.5f * (x[1] - y[1]);
    float tr = 0.5f * (x[0] - y[0]), ti = 0.5f * (x[1] + y[1]);
    float wr = t.c[k * step], wi = t.c[t.q - k * step];
    float orr = wr * tr + wi * ti, oi = wr * ti - wi * tr;  // (tr + i ti) exp(-i 2 pi k / n)
    x[0] = er - oi;
    x[1] = ei + orr;
    y[0] = er + oi;
    y[1] = orr - ei;
  }
}

void RealFftWith(uint32_t n, int direction, float* a, const CosTable& t) {
  if (direction >= 0) {
    ComplexFft(n / 2, 1, a, t);
    RealForwardPost(n, a, t);
  } else {
    RealInversePre(n, a, t);
    ComplexFft(n / 2, -1, a, t);
  }
}

}  // namespace

void RealFft(uint32_t n, int direction, float* data, int32_t* ints, float* floats) {
  if (n < kRealFftMinLength || n > kRealFftMaxLength || !IsPowerOfTwo(n)) return;
  CosTable t = PrepareCosTable(n / 4, ints, floats);
  RealFftWith(n, direction, data, t);
}

// The DCT rides on a real FFT of the same length over the reordered input (even samples forward,
// odd samples backward); a quarter-wave table fine enough for the rotation angles pi k / (2n)
// also serves that FFT.
void RealDct(uint32_t n, int direction, float* data, int32_t* ints, float* floats) {
  if (n < kRealFftMinLength || n > kRealDctMaxLength || !IsPowerOfTwo(n)) return;
  CosTable t = PrepareCosTable(n, ints, floats);
  const uint32_t step = t.q / n, half = n / 2;
  float v[kRealDctMaxLength];
  if (direction < 0) {
    for (uint32_t j = 0; j < half; j++) {
      v[j] = data[2 * j];
      v[n - 1 - j] = data[2 * j + 1];
    }
    RealFftWith(n, 1, v, t);
    data[0] = v[0];
    data[half] = v[1] * t.c[half * step];
    for (uint32_t k = 1; k < half; k++) {
      float c = t.c[k * step], s = t.c[t.q - k * step];
      float re = v[2 * k], im = v[2 * k + 1];
      data[k] = re * c - im * s;
      data[n - k] = re * s + im * c;
    }
  } else {
    v[0] = 2.0f * data[0];
    v[1] = 2.0f * t.c[half * step] * data[half];
    for (uint32_t k = 1; k < half; k++) {
      float c = t.c[k * step], s = t.c[t.q - k * step];
      float a = data[k], b = data[n - k];
      v[2 * k] = a * c + b * s;
      v[2 * k + 1] = b * c - a * s;
    }
    RealFftWith(n, -1, v, t);
    for (uint32_t j = 0; j < half; j++) {
      data[2 * j] = v[j];
      data[2 * j + 1] = v[n - 1 - j];
    }
  }
}
