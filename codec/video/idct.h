// The integer inverse DCT of the DCT blocks, with the dequantisation folded into its first pass.
// Results are stored modulo 256 without clamping, exactly as the encoder reconstructs them.
#pragma once
#include <stddef.h>
#include <stdint.h>

// Intra tables; writes the 8x8 result.
void InverseDctWrite(const int16_t coefficients[64], uint32_t q, uint8_t* dst, size_t pitch);
// Inter tables; writes prediction + result, the prediction being an 8x8 block of its own pitch.
void InverseDctAdd(const int16_t coefficients[64], uint32_t q, uint8_t* dst, size_t pitch,
                   const uint8_t* prediction, size_t predictionPitch);
// Intra tables; writes each result pixel as a 2x2 square (16x16 in all).
void InverseDctDoubled(const int16_t coefficients[64], uint32_t q, uint8_t* dst, size_t pitch);

// The 64 result pixels (row-major) before they are stored; for tests and the encoder.
void InverseDctPixels(const int16_t coefficients[64], const int32_t dequant[64], uint8_t out[64]);
