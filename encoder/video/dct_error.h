// The error of a DCT candidate (prediction + inverse DCT against the source), the sum the
// candidates measure at every quantiser. Its SSE2 kernel works in 16-bit lanes where the block's
// values allow that without changing a bit of the result, and in the decoder's 32-bit lanes
// otherwise.
#pragma once
#include <stdint.h>

// A dequantiser table in the form the 16-bit lanes take: each multiplier d split as
// 32 d = 65536 whole + fraction (fraction from -32768 to 32767), so that c d >> 11 is
// c whole + (c fraction >> 16), and per entry the largest quantised magnitude whose dequantised
// value (value x multiplier >> 11) surely fits 16 bits (32767 at the four entries that only ever
// add to the result and may wrap), and twice that: a value c is within the limit when c + limit,
// modulo 65536, is at most twice the limit.
struct NarrowDequant {
  const int32_t* d;  // the table itself
  alignas(16) int16_t whole[64];
  alignas(16) int16_t fraction[64];
  alignas(16) int16_t limit[64];
  alignas(16) uint16_t span[64];
};
struct NarrowDequantTables {
  NarrowDequant q[16];
};
extern const NarrowDequantTables IntraNarrowDequant;
extern const NarrowDequantTables InterNarrowDequant;
// The form of any table of multipliers from 1 to 2^25 - 1 (for tests).
void MakeNarrowDequant(const int32_t dequant[64], NarrowDequant* n);

// A block's prediction and target, laid out once for the error kernel, which then measures the
// block at every quantiser against them: the variant's own layout beside the two blocks, and
// what the kernel has learnt of the block so far.
struct DctTarget {
  const uint8_t* prediction;
  const uint8_t* target;
  // Set once the block's values at some quantiser were too large for the 16-bit lanes: at the
  // next quantisers they mostly are too, and the kernel goes to the 32-bit ones at once (either
  // gives the same sum).
  uint32_t wide;
  alignas(16) uint8_t predictionColumns[64];  // column by column
  alignas(16) uint8_t targetColumns[64];
};
void PlainDctTarget(const uint8_t prediction[64], const uint8_t target[64], DctTarget* t);
void Sse2DctTarget(const uint8_t prediction[64], const uint8_t target[64], DctTarget* t);

// The sum of absolute differences of prediction + inverse DCT (modulo 256) against target, as
// the decoder's IdctAddSadPlain gives it for n's table.
uint32_t PlainDctError(const int16_t coefficients[64], const NarrowDequant* n, DctTarget* t);
uint32_t Sse2DctError(const int16_t coefficients[64], const NarrowDequant* n, DctTarget* t);
// The 64 pixels of the inverse DCT (row-major), as InverseDctPixels gives them for n's table.
void PlainDctPixels(const int16_t coefficients[64], const NarrowDequant* n, uint8_t out[64]);
void Sse2DctPixels(const int16_t coefficients[64], const NarrowDequant* n, uint8_t out[64]);
// True when the SSE2 kernel takes the 16-bit lanes for these values (for tests).
bool Sse2DctErrorNarrow(const int16_t coefficients[64], const NarrowDequant* n);
