// Real FFT and DCT of the audio codec: power-of-two lengths, single precision, in place.
//
// The caller owns two work tables per transform and keeps them between calls:
//   ints   at least AudioFftIntTableSize(n) entries; entry 0 must be 0 before the first call;
//   floats at least RealFftFloatTableSize(n) (real FFT) or RealDctFloatTableSize(n) (DCT) entries.
// The tables hold a quarter-wave cosine table; a call that needs a finer table than the one held
// rebuilds it, and calls of smaller lengths reuse a finer one. One pair of tables serves one
// transform at a time.
//
// RealFft, direction >= 0 (forward), from x[0..n):
//   data[0] = sum x_j, data[1] = sum x_j (-1)^j,
//   data[2k] = sum x_j cos(2 pi j k / n), data[2k+1] = sum x_j sin(2 pi j k / n), 0 < k < n/2.
// RealFft, direction < 0 (inverse, unscaled), from that layout:
//   x_j = (R_0 + R_{n/2} (-1)^j) / 2 + sum_{0<k<n/2} (R_k cos(2 pi j k / n) + I_k sin(2 pi j k / n)),
//   so forward then inverse gives the input times n / 2.
// RealDct, direction < 0 (forward, unscaled): C_k = sum_j x_j cos(pi (j + 1/2) k / n).
// RealDct, direction >= 0 (inverse, unscaled): y_j = sum_k C_k cos(pi k (j + 1/2) / n), so forward,
//   C_0 halved, then inverse gives the input times n / 2.
#pragma once
#include <stdint.h>

enum { kRealFftMinLength = 4, kRealFftMaxLength = 1 << 20, kRealDctMaxLength = 4096 };

inline uint32_t AudioFftIntTableSize(uint32_t n) {
  uint32_t r = 1;
  while ((r + 1) * (r + 1) <= n / 2) r++;
  return 2 + r;  // room for the two size entries and more; the transform uses entries 0 and 1
}
inline uint32_t RealFftFloatTableSize(uint32_t n) { return n / 2; }
inline uint32_t RealDctFloatTableSize(uint32_t n) { return n / 4 * 5; }

// n must be a power of two from 4 to kRealFftMaxLength (RealDct: kRealDctMaxLength); other
// lengths leave the data as it is.
void RealFft(uint32_t n, int direction, float* data, int32_t* ints, float* floats);
void RealDct(uint32_t n, int direction, float* data, int32_t* ints, float* floats);
