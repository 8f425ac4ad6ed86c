// Writers of the bundles' portions, one coding per bundle kind, and the symbol counts that price
// them for the code tables. Values are passed as 16-bit numbers whatever the bundle stores.
#pragma once
#include <stdint.h>

#include "codec/video/bundles.h"
#include "encoder/video/bitwriter.h"
#include "encoder/video/code_table_writer.h"

// Code tables of the nine bundles: the Colours bundle has 17 (the high-nibble contexts 0 to 15,
// then its own low-nibble table), the others one each, the DC bundles none.
enum { kColourLowTable = 16, kPortionTables = 17 };

// A portion with no values: the bundle has nothing more in this plane.
void WriteEmptyPortion(BitWriter& w, uint32_t countBits);

// Writes a portion of n values (1 to the bundle's limit) of bundle id. previousHigh is the
// Colours context, carried from portion to portion through the plane. False when a value cannot
// be coded (outside the bundle's range, or a DC step beyond 15 bits).
bool WritePortion(BitWriter& w, uint32_t id, const int16_t* values, uint32_t n,
                  uint32_t countBits, const SymbolCodeWrite* codes, uint32_t* previousHigh);

// Adds the symbols WritePortion would code to the histograms (kPortionTables of them for
// Colours, one for the others).
void CountPortion(uint32_t id, const int16_t* values, uint32_t n, uint32_t (*histograms)[16],
                  uint32_t* previousHigh);
