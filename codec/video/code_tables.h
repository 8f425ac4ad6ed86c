// Code tables of a plane: which of the sixteen prefix codes a value stream uses and in which
// order its code indices stand for the sixteen 4-bit symbols.
#pragma once
#include <stdint.h>

#include "codec/video/bitreader.h"
#include "codec/video/tables.h"

struct SymbolCode {
  const uint8_t* lookup;  // CodeTable.lookup of the chosen code-length table
  uint32_t maxLength;     // its longest code, 4 to 7 bits
  uint8_t order[16];      // code index -> symbol
};

// The sixteen further tables of the Colours stream's high nibbles, one per high nibble of the
// previous Colours value, and that previous high nibble (0 at the start of every plane).
struct ColourContexts {
  SymbolCode context[16];
  uint32_t previousHigh;
};

// Reads one code table; a symbol order that lists a symbol twice marks the reader damaged and
// still yields a permutation.
void ReadCodeTable(BitReader& r, SymbolCode* code);

// The sixteen context tables, then the Colours stream's own (low nibble) table.
void ReadColourCodeTables(BitReader& r, SymbolCode* colours, ColourContexts* contexts);

// One symbol: peek the longest code, look it up, take only its length. Every peeked pattern
// decodes, since each code-length table is complete.
inline uint32_t ReadSymbol(BitReader& r, const SymbolCode& code) {
  uint32_t entry = code.lookup[BitPeek(r, code.maxLength)];
  BitSkip(r, entry >> 4);
  return code.order[entry & 15];
}

// A code's lookup with its symbol order folded in, so that a symbol costs one table look-up:
// worth building for a portion of more values than the table has entries.
struct SymbolTable {
  uint8_t entry[kCodeLookupSize];  // (code length << 4) | symbol
  uint32_t bits;                   // the code's longest code
};

inline void SymbolTableFor(const SymbolCode& code, SymbolTable* t) {
  t->bits = code.maxLength;
  for (uint32_t i = 0; i < (1u << code.maxLength); i++) {
    uint32_t entry = code.lookup[i];
    t->entry[i] = (uint8_t)((entry & 0xF0) | code.order[entry & 15]);
  }
}

inline uint32_t ReadTableSymbol(BitReader& r, const SymbolTable& t) {
  uint32_t entry = t.entry[BitPeek(r, t.bits)];
  BitSkip(r, entry >> 4);
  return entry & 15;
}
