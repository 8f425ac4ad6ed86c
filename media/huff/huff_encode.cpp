// The Huffman coder's records and symbol writing: open and close, counting, and HuffEncode.
#include <string.h>

#include "media/huff/huff_internal.h"

namespace {

// Each symbol takes 5 bytes, one for its length and four for its code. Both symbol counts in use
// are multiples of 4, which keeps the codes aligned behind the lengths.
HuffTree* NewTree(uint32_t symbols) {
  HuffTree* t = (HuffTree*)qelmalloc(sizeof(HuffTree));
  if (!t) return nullptr;
  memset(t, 0, sizeof *t);
  // Lengths and codes in one block, the lengths first.
  uint8_t* block = (uint8_t*)qelmalloc(symbols * 5);
  if (!block) {
    qelfree(t);
    return nullptr;
  }
  memset(block, 0, symbols * 5);
  t->lengths = block;
  t->codes = (uint32_t*)(block + symbols);
  return t;
}

void FreeTree(HuffTree* t) {
  if (!t) return;
  qelfree(t->lengths);
  memset(t, 0, sizeof *t);
  qelfree(t);
}

// A length of 0 writes nothing, as for the one symbol of a single-leaf tree.
inline void PutCode(HuffTree* t, uint32_t symbol) {
  uint32_t n = t->lengths[symbol];
  if (n == 0 || n == kHuffNoCode) return;
  QelFilePutBits(t->output, t->codes[symbol], n);
  t->bitsWritten += n;
}

}  // namespace

extern "C" HuffTree* QELAPI HuffOpen(uint32_t kind) {
  if (kind & 0xFF) return NewTree(256);
  HuffTree* t = NewTree(65536);
  if (!t) return nullptr;
  t->lowTree = NewTree(256);
  t->highTree = NewTree(256);
  if (!t->lowTree || !t->highTree) {
    // HuffClose accepts a half-built tree, since FreeTree skips a null one.
    HuffClose(t);
    return nullptr;
  }
  return t;
}

extern "C" void QELAPI HuffSetOutput(HuffTree* t, QelFileHandle* file) {
  if (!t) return;
  t->output = file;
  if (HuffIsWide(t)) {
    t->lowTree->output = file;
    t->highTree->output = file;
  }
}

// The codes array holds counts until HuffStartEncode replaces them with codes, so it must be
// cleared before counting again.
extern "C" void QELAPI HuffInitStats(HuffTree* t) {
  if (!t) return;
  memset(t->codes, 0, HuffSymbols(t) * sizeof(uint32_t));
  memset(t->lengths, 0, HuffSymbols(t));
  t->counted = 0;
  memset(t->recent, 0, sizeof t->recent);
  memset(t->escapes, 0, sizeof t->escapes);
}

extern "C" void QELAPI HuffInitLasts(HuffTree* t) {
  if (t) memset(t->recent, 0, sizeof t->recent);
}

// A repeat of one of the three recent values counts towards that slot's escape instead of the
// value.
extern "C" void QELAPI HuffAddStat(HuffTree* t, uint32_t symbol) {
  if (!t) return;
  t->counted = 1;
  if (!HuffIsWide(t)) {
    t->codes[symbol & 0xFF]++;
    return;
  }
  uint32_t v = symbol & 0xFFFF;
  int j = v == t->recent[0] ? 0 : v == t->recent[1] ? 1 : v == t->recent[2] ? 2 : -1;
  if (j >= 0) {
    t->escapes[j]++;
    if (t->codes[v] == 0) t->codes[v] = 1;  // the value keeps a code of its own
  } else {
    t->codes[v]++;
  }
  HuffNoteRecent(t, v);
}

// The byte trees need their codes by now, so StartEncode codes both before it writes any wide
// leaf.
void HuffPutLeaf(HuffTree* t, uint32_t v) {
  if (!HuffIsWide(t)) {
    QelFilePutBits(t->output, v & 0xFF, 8);
    return;
  }
  PutCode(t->lowTree, v & 0xFF);
  PutCode(t->highTree, (v >> 8) & 0xFF);
}

extern "C" void QELAPI HuffEncode(HuffTree* t, uint32_t symbol) {
  if (!t) return;
  if (!HuffIsWide(t)) {
    PutCode(t, symbol & 0xFF);
    t->symbolsWritten += 1;
    return;
  }
  uint32_t v = symbol & 0xFFFF;
  uint32_t chosen = v;
  for (int j = 0; j < 3; j++) {
    uint32_t e = t->escapes[j] & 0xFFFF;
    // An escape is taken only when strictly shorter: with lengths 3 and 9, the 3-bit code stands
    // for the repeated value.
    if (v == t->recent[j] && t->lengths[e] < t->lengths[v]) {
      chosen = e;
      break;
    }
  }
  PutCode(t, chosen);
  t->symbolsWritten += 2;
  // The value itself is noted even when an escape was written, matching what HuffAddStat did while
  // counting.
  HuffNoteRecent(t, v);
}

// The lengths pointer frees the codes too, as they share a block. The output file is left open.
extern "C" void QELAPI HuffClose(HuffTree* t) {
  if (!t) return;
  FreeTree(t->lowTree);
  FreeTree(t->highTree);
  FreeTree(t);
}
