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

// Batcher's odd-even merge sort of 16 keys: 63 compare-exchanges in an order fixed in advance.
struct SortingNetwork {
  uint8_t low[63], high[63];
  uint32_t count;
  constexpr SortingNetwork() : low(), high(), count(0) {
    uint32_t& n = count;
    for (uint32_t p = 1; p < 16; p *= 2)
      for (uint32_t k = p; k >= 1; k /= 2)
        for (uint32_t j = k % p; j + k < 16; j += 2 * k)
          for (uint32_t i = 0; i < k && i + j + k < 16; i++)
            if ((i + j) / (2 * p) == (i + j + k) / (2 * p)) {
              low[n] = (uint8_t)(i + j);
              high[n] = (uint8_t)(i + j + k);
              n++;
            }
  }
};
static constexpr SortingNetwork kSortingNetwork;
static_assert(kSortingNetwork.count == 63, "the merge sort of 16 takes 63 compare-exchanges");

// Sorts 16 distinct keys into rising order with no branch on them.
void SortSixteen(uint64_t keys[16]) {
#pragma GCC unroll 63
  for (uint32_t c = 0; c < 63; c++) {
    uint64_t a = keys[kSortingNetwork.low[c]], b = keys[kSortingNetwork.high[c]];
    keys[kSortingNetwork.low[c]] = a < b ? a : b;
    keys[kSortingNetwork.high[c]] = a < b ? b : a;
  }
}

// The same ranking by a sort of keys that put a larger count first and, of equal counts, the
// smaller symbol.
void RankSymbolsByNetwork(const uint32_t histogram[16], uint8_t rank[16]) {
  uint64_t keys[16];
  for (uint32_t s = 0; s < 16; s++) keys[s] = (uint64_t)(uint32_t)~histogram[s] << 4 | s;
  SortSixteen(keys);
  for (uint32_t i = 0; i < 16; i++) rank[i] = (uint8_t)(keys[i] & 15);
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

// The merge codings after 0 to 3 rounds, one round at a time: each pair puts the symbol with the
// shorter wished length first (the even one on a tie); each merge takes the second group's next
// element when its wished length is shorter, or equal while the second group has fewer elements
// left. Round d works on what round d - 1 left. A round of merges of groups of n takes at least
// n choices a merge (one group runs out after n), 8 a round: after d rounds, 8 d merge bits.
struct MergeState {
  uint8_t groups[32];  // 16 and room for the tails' whole copies below
  uint32_t pairBits;
  uint64_t mergeBits;
  uint32_t mergeBitCount;
};
const uint32_t kLeastMergeBitsARound = 8;

void PairOrder(const uint8_t wished[16], MergeState* m) {
  uint32_t pairBits = 0;
  for (uint32_t k = 0; k < 8; k++) {
    bool oddFirst = wished[2 * k + 1] < wished[2 * k];
    m->groups[2 * k] = (uint8_t)(oddFirst ? 2 * k + 1 : 2 * k);
    m->groups[2 * k + 1] = (uint8_t)(oddFirst ? 2 * k : 2 * k + 1);
    if (oddFirst) pairBits |= 1u << k;
  }
  m->pairBits = pairBits;
  m->mergeBits = 0;
  m->mergeBitCount = 0;
}

// Merges the groups of n (2, 4 or 8) into groups of 2 n. Which group gives each element, and how
// many each has left when the other runs out, are the counts' business: the element is picked by
// a select and the tails are moved by two copies of 8 (the group that ran out first, then the one
// left over its garbage; what spills past a merge's end is written over by the next merge, or
// lands in the spare bytes).
void MergeRound(const uint8_t wished[16], uint32_t n, MergeState* m) {
  uint64_t mergeBits = m->mergeBits;
  uint32_t mergeBitCount = m->mergeBitCount;
  uint8_t merged[32];
  for (uint32_t g = 0; g < 16; g += 2 * n) {
    const uint8_t *a = m->groups + g, *b = m->groups + g + n;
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
  memcpy(m->groups, merged, 16);
  m->mergeBits = mergeBits;
  m->mergeBitCount = mergeBitCount;
}

// What every table's pricing shares: the symbols ranked and the explicit lists, which are the
// same for every table; a list is made when a table first prices it.
struct Ranking {
  uint8_t rank[16];
  uint8_t lists[8][16];
  uint32_t listsMade;
};


// The explicit list of the first n ranked symbols (1 to 8).
const uint8_t* ExplicitList(Ranking* r, uint32_t n) {
  for (; r->listsMade < n; r->listsMade++)
    ExplicitOrder(r->rank, r->listsMade + 1, r->lists[r->listsMade]);
  return r->lists[n - 1];
}

// Table t's cheapest coding of the order and its price: the merge coding, unless an explicit
// list is strictly cheaper. No order of the table codes the symbols in fewer than least bits
// (0 knows nothing), and only a price of at most cap can matter to the caller (UINT64_MAX when
// every price does): a coding whose fixed bits and least together cannot come in strictly under
// the best so far of its kind, or under or at the other kind's best, or at or under cap, is not
// priced, nor is a merge round made that no depth from it on could use. When nothing at or
// under cap is left, the price returned is above cap and the choice is not to be used.
uint64_t PriceTable(const uint32_t histogram[16], Ranking& r, uint32_t t, uint64_t least,
                    uint64_t cap, CodeTableChoice* choice) {
  const uint8_t* lengths = CodeLengths[t];
  uint8_t wished[16];
  for (uint32_t i = 0; i < 16; i++) wished[r.rank[i]] = lengths[i];

  uint32_t listed = 0;
  uint64_t listPrice = UINT64_MAX;
  for (uint32_t n = 1; n <= 8; n++) {
    // The fixed bits only grow with the list.
    uint64_t fixed = 7 + 4 * (n - 1);
    if (fixed + least >= listPrice || fixed + least > cap) break;
    uint64_t price = fixed + OrderCost(histogram, lengths, ExplicitList(&r, n));
    if (price < listPrice) {
      listPrice = price;
      listed = n;
    }
  }
  // A merge coding wins a tie with the list; the list's price caps what a merge may cost.
  uint64_t mergeCap = listPrice < cap ? listPrice : cap;
  MergeState m, best;
  uint32_t depth = 0;
  uint64_t mergePrice = UINT64_MAX;
  PairOrder(wished, &m);
  for (uint32_t d = 0; d < 4; d++) {
    // What every depth from d on pays at least rises with d.
    uint64_t leastFixed = 8 + kLeastMergeBitsARound * d + 2;
    if (leastFixed + least >= mergePrice || leastFixed + least > mergeCap) break;
    if (d > 0) MergeRound(wished, 1u << d, &m);
    uint64_t fixed = 8 + m.mergeBitCount + 2;
    if (fixed + least >= mergePrice || fixed + least > mergeCap) continue;
    uint64_t price = fixed + OrderCost(histogram, lengths, m.groups);
    if (price < mergePrice) {
      mergePrice = price;
      depth = d;
      best = m;
    }
  }
  if (listPrice < mergePrice) {
    *choice = CodeTableChoice{};
    choice->table = t;
    choice->explicitList = true;
    choice->listed = listed;
    memcpy(choice->order, ExplicitList(&r, listed), 16);
    return listPrice;
  }
  if (mergePrice == UINT64_MAX) return UINT64_MAX;  // nothing at or under cap
  *choice = CodeTableChoice{};
  choice->table = t;
  choice->depth = depth;
  choice->pairBits = best.pairBits;
  choice->mergeBits = best.mergeBits;
  choice->mergeBitCount = best.mergeBitCount;
  memcpy(choice->order, best.groups, 16);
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
  RankSymbols(histogram, r.rank);
  r.listsMade = 0;
  for (uint32_t t = 1; t < kCodeTableCount; t++) {
    CodeTableChoice c;
    uint64_t price = PriceTable(histogram, r, t, 0, UINT64_MAX, &c);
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
  RankSymbolsByNetwork(histogram, r.rank);
  r.listsMade = 0;
  uint32_t ranked[16];
  for (uint32_t i = 0; i < 16; i++) ranked[i] = histogram[r.rank[i]];
  // By floor, and of equal floors the smaller table first (the smaller table wins a tie below
  // whichever came first); a key past every other fills the sort's sixteenth place.
  uint64_t floor[kCodeTableCount], keys[16];
  keys[0] = UINT64_MAX;
  for (uint32_t t = 1; t < kCodeTableCount; t++) {
    uint64_t bits = 7;
    for (uint32_t i = 0; i < 16; i++) bits += (uint64_t)ranked[i] * CodeLengths[t][i];
    floor[t] = bits;
    keys[t] = bits << 4 | t;
  }
  SortSixteen(keys);
  uint8_t tables[kCodeTableCount];
  const uint32_t n = kCodeTableCount - 1;
  for (uint32_t k = 0; k < n; k++) tables[k] = (uint8_t)(keys[k] & 15);
  uint32_t bestTable = 0;
  for (uint32_t k = 0; k < n; k++) {
    uint32_t t = tables[k];
    if (floor[t] > bestPrice) break;
    if (floor[t] == bestPrice && t > bestTable) continue;
    CodeTableChoice c;
    // Only a price under the best, or at it from a smaller table, can win.
    uint64_t cap = t < bestTable ? bestPrice : bestPrice - 1;
    uint64_t price = PriceTable(histogram, r, t, floor[t] - 7, cap, &c);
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
