// Writers of the coefficient and residue codes of the DCT and residue blocks, and the read-back of
// a cut residue as the decoder will see it.
#pragma once
#include <stdint.h>

#include "codec/video/bitreader.h"
#include "encoder/video/bitwriter.h"

// Entries 1 to 63 of a quantised block (entry 0, the DC value, travels in a bundle). False, with
// nothing written, when a magnitude needs more than the code's 15 bits.
bool WriteCoefficients(const int16_t block[64], BitWriter& w);
// The bits WriteCoefficients would write.
uint64_t CoefficientBits(const int16_t block[64]);

// The whole residue code of a residue block (pixel order); returns 0, writing nothing, when every
// value is 0.
int WriteResidue(const int8_t residue[64], BitWriter& w);

// Reads a residue with the given limit exactly as the decoder does, from a stream positioned after
// the block's 7-bit count; returns the bits it took.
uint64_t ReadBackResidue(uint32_t limit, BitReader& r, int8_t residue[64]);
