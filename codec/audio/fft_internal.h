// Pieces shared by the real FFT and the DCT: the quarter-wave cosine table and the complex FFT.
#pragma once
#include <stdint.h>

// The table holds cos((pi / 2) k / q) for k = 0 to q, where q (a power of two) is its resolution:
// an angle of (pi / 2) k / q has cosine table[k] and sine table[q - k] in the first quadrant.
struct CosTable {
  const float* c;
  uint32_t q;
};

// Makes sure the caller's tables hold a resolution of at least q and returns them.
CosTable PrepareCosTable(uint32_t q, int32_t* ints, float* floats);

// In-place complex FFT of m points (interleaved re, im) with the kernel exp(sign i 2 pi j k / m),
// unscaled; sign is +1 or -1. Needs a table resolution of at least m / 4.
void ComplexFft(uint32_t m, int sign, float* z, const CosTable& t);

inline bool IsPowerOfTwo(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }
