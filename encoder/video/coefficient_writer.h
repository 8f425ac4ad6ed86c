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

// The events a reader of a block's residue code meets, in order, up to a limit: each refinement
// bit of 1 and each value becoming significant (with its sign), with the bits read up to and
// including it (from the 3-bit top plane on), the pixel it changes and the plane it is read in.
// The pixel's value after it is ResidueValuesAtPlane.value[plane][residue byte].
struct ResidueEvents {
  uint32_t count;
  uint32_t bits[128];
  uint8_t entry[128];
  uint8_t plane[128];
};
// What a reader holds for a residue byte (as unsigned) once the planes down to p have been read:
// the magnitude's bits from p up, with the byte's sign, modulo 256.
struct ResidueValueTable {
  uint8_t value[8][256];
};
extern const ResidueValueTable ResidueValuesAtPlane;
// Returns the count (0 when every value is 0); limit at most 128.
uint32_t ResidueCodeEvents(const int8_t residue[64], uint32_t limit, ResidueEvents* events);
// The same found by the entry list's shared walk.
uint32_t PlainResidueCodeEvents(const int8_t residue[64], uint32_t limit, ResidueEvents* events);

// The residue code as far as a reader given the block's 7-bit limit takes it (zero bits for a
// block of zeros included), and the residue that reader is left with (pixel order, modulo 256):
// what the whole code written, read back with the limit and copied as far as read gives.
void WriteCutResidue(const int8_t residue[64], uint32_t limit, BitWriter& w, int8_t seen[64]);

// Reads a residue with the given limit exactly as the decoder does, from a stream positioned after
// the block's 7-bit count; returns the bits it took.
uint64_t ReadBackResidue(uint32_t limit, BitReader& r, int8_t residue[64]);
