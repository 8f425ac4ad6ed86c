// The forward transform of the DCT blocks and the quantiser that is the exact counterpart of the
// decoder's dequantisation tables.
#pragma once
#include <stdint.h>

// The scaled integer DCT of a pixel block (unsigned bytes) or a residue block (signed bytes),
// rows first, entry 8v + u, left in the transform's own scale: a flat block of v gives
// t[0] = 16384 v and every other entry 0.
void ForwardDctPixels(const uint8_t pixels[64], int32_t out[64]);
void ForwardDctResidue(const int8_t residue[64], int32_t out[64]);

// Reciprocals of the dequantisers: R[q][i] is about 2^35 / D[q][i].
struct QuantReciprocal {
  alignas(16) uint32_t r[16][64];  // aligned, as QuantiseNext takes them
};
extern const QuantReciprocal IntraReciprocal;
extern const QuantReciprocal InterReciprocal;

// (t x R + 2^29 - 1) >> 30 per entry, so exact halves go downward.
void QuantiseIntra(uint32_t q, const int32_t t[64], int16_t out[64]);
void QuantiseInter(uint32_t q, const int32_t t[64], int16_t out[64]);

// The same quotients for one block at several quantisers: QuantiseStart once (t must outlive
// the calls), then QuantiseNext with IntraReciprocal.r[q] or InterReciprocal.r[q] for q in
// increasing order (each table 16-byte aligned). QuantiseNext returns the quantised block's
// CoefficientBits.
struct QuantiseInput;
void QuantiseStart(const int32_t t[64], QuantiseInput* in);
uint64_t QuantiseNext(const uint32_t reciprocal[64], QuantiseInput* in, int16_t out[64]);

// True when entries 1 to 63 are all 0.
bool AcZero(const int16_t block[64]);
