// Reading a plane's code tables: the code-length table index and the symbol order, which comes
// as an explicit list of the first symbols or as a merge of pairs into ever longer groups.
#include "codec/video/code_tables.h"

#include <string.h>

namespace {

void ReadExplicitOrder(BitReader& r, uint8_t* order) {
  uint32_t listedCount = BitRead(r, 3) + 1;
  bool listed[16] = {};
  uint32_t n = 0;
  for (uint32_t i = 0; i < listedCount; i++) {
    uint32_t s = BitRead(r, 4);
    if (listed[s]) {
      r.damaged = true;  // a symbol listed twice keeps its first place only
      continue;
    }
    listed[s] = true;
    order[n++] = (uint8_t)s;
  }
  for (uint32_t s = 0; s < 16; s++)
    if (!listed[s]) order[n++] = (uint8_t)s;
}

// Merges groups A and B of length n: each bit picks the next element of A (0) or B (1) until
// one of them is used up; the rest of the other follows without bits.
void MergeGroups(BitReader& r, const uint8_t* a, const uint8_t* b, uint32_t n, uint8_t* out) {
  uint32_t ia = 0, ib = 0;
  while (ia < n && ib < n) *out++ = BitRead1(r) ? b[ib++] : a[ia++];
  while (ia < n) *out++ = a[ia++];
  while (ib < n) *out++ = b[ib++];
}

void ReadMergedOrder(BitReader& r, uint8_t* order) {
  uint32_t depth = BitRead(r, 2);
  uint8_t groups[16];
  for (uint32_t even = 0; even < 16; even += 2) {
    bool oddFirst = BitRead1(r) != 0;
    groups[even] = (uint8_t)(oddFirst ? even + 1 : even);
    groups[even + 1] = (uint8_t)(oddFirst ? even : even + 1);
  }
  for (uint32_t n = 2; depth > 0; depth--, n *= 2) {
    uint8_t merged[16];
    for (uint32_t g = 0; g < 16; g += 2 * n)
      MergeGroups(r, groups + g, groups + g + n, n, merged + g);
    memcpy(groups, merged, 16);
  }
  memcpy(order, groups, 16);
}

}  // namespace

void ReadCodeTable(BitReader& r, SymbolCode* code) {
  uint32_t t = BitRead(r, 4);
  code->lookup = CodeTable.lookup[t];
  code->maxLength = CodeMaxLength[t];
  if (t == 0) {
    for (uint32_t i = 0; i < 16; i++) code->order[i] = (uint8_t)i;
  } else if (BitRead1(r)) {
    ReadExplicitOrder(r, code->order);
  } else {
    ReadMergedOrder(r, code->order);
  }
}

void ReadColourCodeTables(BitReader& r, SymbolCode* colours, ColourContexts* contexts) {
  for (uint32_t i = 0; i < 16; i++) ReadCodeTable(r, &contexts->context[i]);
  ReadCodeTable(r, colours);
  contexts->previousHigh = 0;
}
