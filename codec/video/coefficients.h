// The coefficient and residue codes of the DCT and residue blocks. Both leave the bit reader after
// the last bit they took and write nothing outside their 64-entry block, whatever the bits say.
#pragma once
#include <stdint.h>

#include "codec/video/bitreader.h"

// Fills entries 1 to 63 of a coefficient block (row-major, entry 0 holds the DC value already).
void ReadCoefficients(BitReader& r, int16_t coefficients[64]);

// Fills a residue block (pixel order) with the code's first limit + 1 events; values are stored
// modulo 256.
void ReadResidue(BitReader& r, int8_t residue[64], uint32_t limit);
