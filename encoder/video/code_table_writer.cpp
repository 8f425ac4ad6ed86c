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
  uint8_t out[17];  // a spare byte for the stores past the end, below
  for (uint32_t i = 0; i < n; i++) {
    out[i] = rank[i];
    listed[rank[i]] = true;
  }
  // Every symbol is stored and the count moves past the unlisted ones only: the store that a
  // listed symbol leaves behind is overwritten by the next, or lands in the spare byte.
  for (uint32_t s = 0; s < 16; s++) {
    out[n] = (uint8_t)s;
    n += !listed[s];
  }
  memcpy(order, out, 16);
}

// The merge codings after 0 to 3 rounds (c[d] after d rounds, its table and depth left to the
// caller): each pair puts the symbol with the shorter wished length first (the even one on a
// tie); each merge takes the second group's next element when its wished length is shorter, or
// equal while the second group has fewer elements left. Round d works on what round d - 1 left.
void MergedOrders(const uint8_t wished[16], CodeTableChoice c[4]) {
  uint8_t groups[32];  // 16 and room for the tails' whole copies below
  uint32_t pairBits = 0;
  for (uint32_t k = 0; k < 8; k++) {
    bool oddFirst = wished[2 * k + 1] < wished[2 * k];
    groups[2 * k] = (uint8_t)(oddFirst ? 2 * k + 1 : 2 * k);
    groups[2 * k + 1] = (uint8_t)(oddFirst ? 2 * k : 2 * k + 1);
    if (oddFirst) pairBits |= 1u << k;
  }
  uint64_t mergeBits = 0;
  uint32_t mergeBitCount = 0;
  for (uint32_t n = 2, round = 0;; round++, n *= 2) {
    c[round].pairBits = pairBits;
    c[round].mergeBits = mergeBits;
    c[round].mergeBitCount = mergeBitCount;
    memcpy(c[round].order, groups, 16);
    if (round == 3) break;
    // Which group gives each element, and how many each has left when the other runs out, are
    // the counts' business: the element is picked by a select and the tails are moved by two
    // copies of 8 (the group that ran out first, then the one left over its garbage; what spills
    // past a merge's end is written over by the next merge, or lands in the spare bytes).
    uint8_t merged[32];
    for (uint32_t g = 0; g < 16; g += 2 * n) {
      const uint8_t *a = groups + g, *b = groups + g + n;
      uint32_t ia = 0, ib = 0, out = g;
      while (ia < n && ib < n) {
        uint32_t la = wished[a[ia]], lb = wished[b[ib]];
        // Fewer of B left than of A: ib > ia.
        uint32_t takeB = (uint32_t)(lb < la) | ((uint32_t)(lb == la) & (uint32_t)(ib > ia));
        mergeBits |= (uint64_t)takeB << mergeBitCount;
        mergeBitCount++;
        uint32_t ea = a[ia], eb = b[ib], pick = 0u - takeB;
        merged[out++] = (uint8_t)((eb & pick) | (ea & ~pick));
        ib += takeB;
        ia += takeB ^ 1;
      }
      memcpy(merged + out, a + ia, 8);
      memcpy(merged + out + (n - ia), b + ib, 8);
    }
    memcpy(groups, merged, 16);
  }
}

// What every table's pricing shares: the symbols ranked and the explicit lists, which are the
// same for every table.
struct Ranking {
  uint8_t rank[16];
  uint8_t lists[8][16];
};

void RankHistogram(const uint32_t histogram[16], Ranking* r) {
  RankSymbols(histogram, r->rank);
  for (uint32_t n = 1; n <= 8; n++) ExplicitOrder(r->rank, n, r->lists[n - 1]);
}

// Table t's cheapest coding of the order and its price: the merge coding, unless an explicit
// list is strictly cheaper. No order of the table codes the symbols in fewer than least bits
// (0 knows nothing): a coding whose fixed bits and least together cannot be strictly cheaper
// than the best so far is not priced.
uint64_t PriceTable(const uint32_t histogram[16], const Ranking& r, uint32_t t, uint64_t least,
                    CodeTableChoice* choice) {
  const uint8_t* lengths = CodeLengths[t];
  uint8_t wished[16];
  for (uint32_t i = 0; i < 16; i++) wished[r.rank[i]] = lengths[i];

  CodeTableChoice merges[4] = {};
  MergedOrders(wished, merges);
  uint32_t depth = 0;
  uint64_t mergePrice = UINT64_MAX;
  for (uint32_t d = 0; d < 4; d++) {
    uint64_t fixed = 8 + merges[d].mergeBitCount + 2;
    if (fixed + least >= mergePrice) continue;
    uint64_t price = fixed + OrderCost(histogram, lengths, merges[d].order);
    if (price < mergePrice) {
      mergePrice = price;
      depth = d;
    }
  }
  uint32_t listed = 0;
  uint64_t listPrice = UINT64_MAX;
  for (uint32_t n = 1; n <= 8; n++) {
    // The fixed bits only grow with the list.
    if (7 + 4 * (n - 1) + least >= listPrice) break;
    uint64_t price = 7 + 4 * (n - 1) + OrderCost(histogram, lengths, r.lists[n - 1]);
    if (price < listPrice) {
      listPrice = price;
      listed = n;
    }
  }
  if (listPrice < mergePrice) {
    *choice = CodeTableChoice{};
    choice->table = t;
    choice->explicitList = true;
    choice->listed = listed;
    memcpy(choice->order, r.lists[listed - 1], 16);
    return listPrice;
  }
  *choice = merges[depth];
  choice->table = t;
  choice->depth = depth;
  return mergePrice;
}

// Table 0: every symbol as a plain 4-bit number, in its own order.
CodeTableChoice PlainTable() {
  CodeTableChoice c{};
  for (uint32_t i = 0; i < 16; i++) c.order[i] = (uint8_t)i;
  return c;
}

uint64_t Total(const uint32_t histogram[16]) {
  uint64_t total = 0;
  for (uint32_t s = 0; s < 16; s++) total += histogram[s];
  return total;
}

}  // namespace

CodeTableChoice ChooseCodeTableByEveryTable(const uint32_t histogram[16]) {
  CodeTableChoice best = PlainTable();
  uint64_t total = Total(histogram);
  uint64_t bestPrice = 4 * total;
  if (total == 0) return best;  // nothing to code: no other table costs nothing
  Ranking r;
  RankHistogram(histogram, &r);
  for (uint32_t t = 1; t < kCodeTableCount; t++) {
    CodeTableChoice c;
    uint64_t price = PriceTable(histogram, r, t, 0, &c);
    if (price < bestPrice) {
      bestPrice = price;
      best = c;
    }
  }
  return best;
}

// Every order of table t costs at least its lengths given to the symbols by rank (each row of
// lengths rises, so no order gives shorter codes to larger counts), and every way of coding the
// order at least 7 bits. Tables are priced in the order of that floor; once it passes the best
// price so far, no later table can win.
CodeTableChoice ChooseCodeTable(const uint32_t histogram[16]) {
  CodeTableChoice best = PlainTable();
  uint64_t total = Total(histogram);
  uint64_t bestPrice = 4 * total;
  if (total == 0) return best;
  Ranking r;
  RankHistogram(histogram, &r);
  uint32_t ranked[16];
  for (uint32_t i = 0; i < 16; i++) ranked[i] = histogram[r.rank[i]];
  uint64_t floor[kCodeTableCount];
  uint8_t tables[kCodeTableCount];
  uint32_t n = 0;
  for (uint32_t t = 1; t < kCodeTableCount; t++) {
    uint64_t bits = 7;
    for (uint32_t i = 0; i < 16; i++) bits += (uint64_t)ranked[i] * CodeLengths[t][i];
    floor[t] = bits;
    // By floor; of equal prices the smaller table wins below, whichever came first.
    uint32_t j = n++;
    for (; j > 0 && floor[tables[j - 1]] > bits; j--) tables[j] = tables[j - 1];
    tables[j] = (uint8_t)t;
  }
  uint32_t bestTable = 0;
  for (uint32_t k = 0; k < n; k++) {
    uint32_t t = tables[k];
    if (floor[t] > bestPrice) break;
    if (floor[t] == bestPrice && t > bestTable) continue;
    CodeTableChoice c;
    uint64_t price = PriceTable(histogram, r, t, floor[t] - 7, &c);
    if (price < bestPrice || (price == bestPrice && t < bestTable)) {
      bestPrice = price;
      bestTable = t;
      best = c;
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
