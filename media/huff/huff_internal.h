// What the Huffman coder's two files share.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "include/qelutil.h"

enum : uint32_t {
  kHuffNoCode = 255,        // the length of a symbol that has no code
  kHuffMaxLength = 30,      // the longest code
  kHuffFirstNode = 0x10000, // internal nodes are numbered from here, symbols below
  kHuffMaxLeftNodes = 65535 // internal nodes the reader can jump over in one branch
};

// Outside tools read the two counters in place.
static_assert(offsetof(HuffTree, symbolsWritten) == 0 && offsetof(HuffTree, bitsWritten) == 4,
              "HuffTree counters at offsets 0 and 4");

inline bool HuffIsWide(const HuffTree* t) { return t->lowTree != nullptr; }
inline uint32_t HuffSymbols(const HuffTree* t) { return HuffIsWide(t) ? 65536u : 256u; }

// The shared recent-value rule: a value different from the first recent one shifts them.
inline void HuffNoteRecent(HuffTree* t, uint32_t v) {
  if (v == t->recent[0]) return;
  t->recent[2] = t->recent[1];
  t->recent[1] = t->recent[0];
  t->recent[0] = (uint16_t)v;
}

// A leaf's value into the stream: 8 bits, or the two bytes through the byte trees' codes.
void HuffPutLeaf(HuffTree* t, uint32_t v);
