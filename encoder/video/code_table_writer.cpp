// Pricing every code-length table with both ways of coding a symbol order. Prices leave out what
// every table pays alike (the 4-bit index and the order's flag bit).
#include "encoder/video/code_table_writer.h"

#include <string.h>

#include "codec/video/tables.h"

namespace {

// Symbols ranked by count, most frequent first, ties by the smaller symbol.
void RankSymbols(const uint32_t histogram[16], uint8_t rank[16]) {
  for (uint32_t i = 0; i < 16; i++) rank[i] = (uint8_t)i;
  for (uint32_t i = 1; i < 16; i++) {
    uint8_t s = rank[i];
    uint32_t j = i;
    while (j > 0 && histogram[rank[j - 1]] < histogram[s]) {
      rank[j] = rank[j - 1];
      j--;
    }
    rank[j] = s;
  }
}

uint64_t OrderCost(const uint32_t histogram[16], const uint8_t lengths[16],
                   const uint8_t order[16]) {
  uint64_t bits = 0;
  for (uint32_t i = 0; i < 16; i++) bits += (uint64_t)histogram[order[i]] * lengths[i];
  return bits;
}

// The explicit list of the first n ranked symbols, the others following in increasing value.
void ExplicitOrder(const uint8_t rank[16], uint32_t n, uint8_t order[16]) {
  bool listed[16] = {};
  for (uint32_t i = 0; i < n; i++) {
    order[i] = rank[i];
    listed[rank[i]] = true;
  }
  for (uint32_t s = 0; s < 16; s++)
    if (!listed[s]) order[n++] = (uint8_t)s;
}

// The merge coding after `depth` rounds: each pair puts the symbol with the shorter wished length
// first (the even one on a tie); each merge takes the second group's next element when its wished
// length is shorter, or equal while the second group has fewer elements left.
void MergedOrder(const uint8_t wished[16], uint32_t depth, CodeTableChoice* c) {
  uint8_t groups[16];
  c->pairBits = 0;
  for (uint32_t k = 0; k < 8; k++) {
    bool oddFirst = wished[2 * k + 1] < wished[2 * k];
    groups[2 * k] = (uint8_t)(oddFirst ? 2 * k + 1 : 2 * k);
    groups[2 * k + 1] = (uint8_t)(oddFirst ? 2 * k : 2 * k + 1);
    if (oddFirst) c->pairBits |= 1u << k;
  }
  c->mergeBits = 0;
  c->mergeBitCount = 0;
  for (uint32_t n = 2, round = 0; round < depth; round++, n *= 2) {
    uint8_t merged[16];
    for (uint32_t g = 0; g < 16; g += 2 * n) {
      const uint8_t *a = groups + g, *b = groups + g + n;
      uint32_t ia = 0, ib = 0, out = g;
      while (ia < n && ib < n) {
        uint32_t la = wished[a[ia]], lb = wished[b[ib]];
        bool takeB = lb < la || (lb == la && n - ib < n - ia);
        if (takeB) c->mergeBits |= 1ull << c->mergeBitCount;
        c->mergeBitCount++;
        merged[out++] = takeB ? b[ib++] : a[ia++];
      }
      while (ia < n) merged[out++] = a[ia++];
      while (ib < n) merged[out++] = b[ib++];
    }
    memcpy(groups, merged, 16);
  }
  memcpy(c->order, groups, 16);
}

}  // namespace

CodeTableChoice ChooseCodeTable(const uint32_t histogram[16]) {
  CodeTableChoice best{};
  uint64_t total = 0;
  for (uint32_t s = 0; s < 16; s++) total += histogram[s];
  for (uint32_t i = 0; i < 16; i++) best.order[i] = (uint8_t)i;
  uint64_t bestPrice = 4 * total;  // table 0: every symbol as a plain 4-bit number

  uint8_t rank[16];
  RankSymbols(histogram, rank);
  for (uint32_t t = 1; t < kCodeTableCount; t++) {
    const uint8_t* lengths = CodeLengths[t];
    uint8_t wished[16];
    for (uint32_t i = 0; i < 16; i++) wished[rank[i]] = lengths[i];

    CodeTableChoice merge{};
    merge.table = t;
    uint64_t mergePrice = UINT64_MAX;
    for (uint32_t d = 0; d < 4; d++) {
      CodeTableChoice c{};
      c.table = t;
      c.depth = d;
      MergedOrder(wished, d, &c);
      uint64_t price = 8 + c.mergeBitCount + 2 + OrderCost(histogram, lengths, c.order);
      if (price < mergePrice) {
        mergePrice = price;
        merge = c;
      }
    }
    CodeTableChoice list{};
    list.table = t;
    list.explicitList = true;
    uint64_t listPrice = UINT64_MAX;
    for (uint32_t n = 1; n <= 8; n++) {
      uint8_t order[16];
      ExplicitOrder(rank, n, order);
      uint64_t price = 7 + 4 * (n - 1) + OrderCost(histogram, lengths, order);
      if (price < listPrice) {
        listPrice = price;
        list.listed = n;
        memcpy(list.order, order, 16);
      }
    }
    const CodeTableChoice& chosen = listPrice < mergePrice ? list : merge;
    uint64_t price = listPrice < mergePrice ? listPrice : mergePrice;
    if (price < bestPrice) {
      bestPrice = price;
      best = chosen;
    }
  }
  return best;
}

void PutCodeTable(BitWriter& w, const CodeTableChoice& c, SymbolCodeWrite* codes) {
  PutBits(w, c.table, 4);
  if (c.table != 0) {
    PutBits(w, c.explicitList ? 1 : 0, 1);
    if (c.explicitList) {
      PutBits(w, c.listed - 1, 3);
      for (uint32_t i = 0; i < c.listed; i++) PutBits(w, c.order[i], 4);
    } else {
      PutBits(w, c.depth, 2);
      PutBits(w, c.pairBits, 8);
      uint32_t low = c.mergeBitCount < 32 ? c.mergeBitCount : 32;
      PutBits(w, (uint32_t)c.mergeBits, low);
      PutBits(w, (uint32_t)(c.mergeBits >> 32), c.mergeBitCount - low);
    }
  }
  for (uint32_t i = 0; i < 16; i++) {
    codes->length[c.order[i]] = CodeLengths[c.table][i];
    codes->code[c.order[i]] = CodeTable.bits[c.table][i];
  }
}

void WriteCodeTable(BitWriter& w, const uint32_t histogram[16], SymbolCodeWrite* codes) {
  PutCodeTable(w, ChooseCodeTable(histogram), codes);
}
