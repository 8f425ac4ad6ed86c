// Choosing and writing a value stream's code table: the code-length table and symbol order that
// code the stream's symbol counts in the fewest bits, written in the format's syntax.
#pragma once
#include <stdint.h>

#include "encoder/video/bitwriter.h"

// How each symbol is written under the chosen table.
struct SymbolCodeWrite {
  uint8_t length[16];  // bits of the symbol's code
  uint8_t code[16];    // the code as written, first bit least significant
};

// A code table as it is written: the table index, and for tables 1 to 15 the symbol order coded
// either as an explicit list of its first `listed` symbols or by `depth` merge rounds of pairs.
struct CodeTableChoice {
  uint32_t table;
  bool explicitList;
  uint32_t listed;          // explicit list: 1 to 8
  uint32_t depth;           // merge coding: 0 to 3
  uint32_t pairBits;        // merge coding: bit k set when pair k is in the order (odd, even)
  uint64_t mergeBits;       // merge coding: the merge choices in the order they are written
  uint32_t mergeBitCount;   // at most 12 + 14 + 15
  uint8_t order[16];        // code index -> symbol
};

// The cheapest choice for a histogram of the 16 symbols. Ties go to the smaller table index; an
// explicit list is taken only when strictly cheaper than the merge coding.
CodeTableChoice ChooseCodeTable(const uint32_t histogram[16]);
// The same choice by pricing every table in turn, which ChooseCodeTable must equal.
CodeTableChoice ChooseCodeTableByEveryTable(const uint32_t histogram[16]);

// Writes a choice and returns how its symbols are coded.
void PutCodeTable(BitWriter& w, const CodeTableChoice& choice, SymbolCodeWrite* codes);

// Both: the table for the histogram, written.
void WriteCodeTable(BitWriter& w, const uint32_t histogram[16], SymbolCodeWrite* codes);

inline void PutSymbol(BitWriter& w, const SymbolCodeWrite& codes, uint32_t symbol) {
  PutBits(w, codes.code[symbol], codes.length[symbol]);
}
