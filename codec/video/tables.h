// Constant tables of the video bitstream, shared by the decoder and the encoder so that the two
// can never disagree on a code, a scan or a dequantiser.
#pragma once
#include <stdint.h>

// ---- Prefix codes ---------------------------------------------------------------------------
// Sixteen fixed codes for the code indices 0 to 15; a plane picks one per value stream.
enum { kCodeTableCount = 16, kCodeLookupSize = 128 };

extern const uint8_t CodeLengths[kCodeTableCount][16];
extern const uint8_t CodeMaxLength[kCodeTableCount];

struct CodeTables {
  // Decoding: indexed by the next CodeMaxLength[t] stream bits (first-read bit in bit 0); each
  // entry is (code length << 4) | code index.
  uint8_t lookup[kCodeTableCount][kCodeLookupSize];
  // Encoding: the code of each index as the value to write with its length, least significant
  // (first-read) bit first.
  uint8_t bits[kCodeTableCount][16];
};
extern const CodeTables CodeTable;

// ---- Block layouts ---------------------------------------------------------------------------
// The sixteen orders in which a RunBlock's runs fill the 64 positions (8 x row + column).
extern const uint8_t RunBlockScans[16][64];
// Code position k of the coefficient and residue codes stands for block entry CoefficientOrder[k].
extern const uint8_t CoefficientOrder[64];

// ---- Dequantisation ----------------------------------------------------------------------------
// Multipliers in block-entry order (8 x vertical frequency + horizontal frequency), with the
// transform's scale factors folded in; 4096 x QuantiserScale[q] x M[v][u] x a(u) x a(v), rounded.
struct DequantTable {
  int32_t d[16][64];
};
extern const DequantTable IntraDequant;
extern const DequantTable InterDequant;

// The ingredients, for the encoder's reciprocal tables, which must come from the same numbers.
extern const double QuantiserScale[16];
extern const double DctAxisScale[8];   // a(0) = 1, a(k) = sqrt(2) cos(k pi / 16)
extern const uint8_t IntraBaseMatrix[8][8];
extern const uint8_t InterBaseMatrix[8][8];
