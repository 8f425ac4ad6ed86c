// Greatest common divisors: the fraction reducer of the text routines and GCDNums, which the
// encoder library carries on its own.
#include "util/text.h"

void ReduceUnsigned(uint32_t* n, uint32_t* d) {
  for (;;) {
    if (*n == 0 || *d == 0) return;
    uint32_t a = *n, b = *d;
    while (b) {
      uint32_t t = a % b;
      a = b;
      b = t;
    }
    if (a == 1) return;
    *n /= a;
    *d /= a;
  }
}

// Reduces by the greatest common divisor of the magnitudes and keeps each sign.
extern "C" void QELAPI GCDNums(int32_t* num, int32_t* den) {
  if (!num || !den || *num == 0 || *den == 0) return;
  bool nNeg = *num < 0, dNeg = *den < 0;
  uint32_t n = nNeg ? 0u - (uint32_t)*num : (uint32_t)*num;
  uint32_t d = dNeg ? 0u - (uint32_t)*den : (uint32_t)*den;
  ReduceUnsigned(&n, &d);
  *num = (int32_t)(nNeg ? 0u - n : n);
  *den = (int32_t)(dNeg ? 0u - d : d);
}

