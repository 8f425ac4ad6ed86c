// Two greedy arrangements, one from the colours' side and one from the slots', each placing the
// pair whose cheapest cost is the largest first (the colour that would hurt most if left to the
// end); the one that changes the used slots less is kept.
#include "media/picture/palette_place.h"

#include <stdlib.h>

#include "media/picture/palette_builder.h"

namespace {

struct Costs {
  uint32_t n, m;
  std::vector<uint16_t> distance;  // [k * m + s]
  std::vector<uint64_t> usage;     // of the m slots
  uint64_t Cost(uint32_t k, uint32_t s) const { return usage[s] * distance[(size_t)k * m + s]; }
};

// a better (cheaper) than b for the same choosing side: lower cost, then larger usage, then
// smaller distance, then smaller |k - s|.
struct Pair {
  uint32_t k, s;
  uint64_t cost;
};
bool Cheaper(const Costs& c, const Pair& a, const Pair& b) {
  if (a.cost != b.cost) return a.cost < b.cost;
  if (c.usage[a.s] != c.usage[b.s]) return c.usage[a.s] > c.usage[b.s];
  uint16_t da = c.distance[(size_t)a.k * c.m + a.s], db = c.distance[(size_t)b.k * c.m + b.s];
  if (da != db) return da < db;
  return abs((int)a.k - (int)a.s) < abs((int)b.k - (int)b.s);
}
// For the pick among the cheapest pairs: the largest cost first, the other rules as before.
bool PickFirst(const Costs& c, const Pair& a, const Pair& b) {
  if (a.cost != b.cost) return a.cost > b.cost;
  return Cheaper(c, a, b);
}

// The next unused index at or after i (the cursor step of both arrangements).
uint32_t PaletteNextFree(const std::vector<char>& used, uint32_t i) {
  while (i < used.size() && used[i]) i++;
  return i;
}

// The cheapest free partner of one item of the choosing side (the first of equal ones).
bool CheapestPartner(const Costs& c, uint32_t a, const std::vector<char>& usedInner,
                     bool colourSide, Pair* out) {
  uint32_t inner = colourSide ? c.m : c.n;
  bool found = false;
  Pair best = {};
  for (uint32_t b = PaletteNextFree(usedInner, 0); b < inner;
       b = PaletteNextFree(usedInner, b + 1)) {
    Pair p = colourSide ? Pair{a, b, 0} : Pair{b, a, 0};
    p.cost = c.Cost(p.k, p.s);
    if (!found || Cheaper(c, p, best)) {
      found = true;
      best = p;
    }
  }
  *out = best;
  return found;
}

struct Arrangement {
  bool colourSide;
  std::vector<char> usedColour, usedSlot;
  std::vector<Pair> cheapest;  // per item of the choosing side, while its partner is free
  std::vector<char> known;
};

// One step of either arrangement: for every free item of the choosing side its cheapest free
// partner, and of those the pair to place. A partner found before stays the cheapest while it is
// free (partners only ever leave), so only items whose partner was just taken look again.
bool PaletteMatchStep(const Costs& c, Arrangement& a, Pair* out) {
  const bool cs = a.colourSide;
  std::vector<char>& usedOuter = cs ? a.usedColour : a.usedSlot;
  std::vector<char>& usedInner = cs ? a.usedSlot : a.usedColour;
  uint32_t outer = cs ? c.n : c.m;
  bool have = false;
  Pair pick = {};
  for (uint32_t i = PaletteNextFree(usedOuter, 0); i < outer; i = PaletteNextFree(usedOuter, i + 1)) {
    Pair& best = a.cheapest[i];
    if (!a.known[i] || usedInner[cs ? best.s : best.k]) {
      if (!CheapestPartner(c, i, usedInner, cs, &best)) return false;
      a.known[i] = 1;
    }
    if (!have || PickFirst(c, best, pick)) {
      have = true;
      pick = best;
    }
  }
  *out = pick;
  return have;
}

// Which colour each slot gets (-1: keeps its colour), arranged from one side.
std::vector<int32_t> Arrange(const Costs& c, bool colourSide) {
  Arrangement a;
  a.colourSide = colourSide;
  a.usedColour.assign(c.n, 0);
  a.usedSlot.assign(c.m, 0);
  uint32_t outer = colourSide ? c.n : c.m;
  a.cheapest.assign(outer, Pair{});
  a.known.assign(outer, 0);
  std::vector<int32_t> slotColour(c.m, -1);
  Pair p;
  while (PaletteMatchStep(c, a, &p)) {
    a.usedColour[p.k] = 1;
    a.usedSlot[p.s] = 1;
    slotColour[p.s] = (int32_t)p.k;
  }
  return slotColour;
}

uint64_t Total(const Costs& c, const std::vector<int32_t>& slotColour) {
  uint64_t t = 0;
  for (uint32_t s = 0; s < c.m; s++)
    if (slotColour[s] >= 0) t += c.Cost((uint32_t)slotColour[s], s);
  return t;
}

void Write(uint8_t* palette, int32_t first, uint32_t colour) {
  uint8_t* p = palette + first * 3;
  p[0] = (uint8_t)(colour >> 16);
  p[1] = (uint8_t)(colour >> 8);
  p[2] = (uint8_t)colour;
}

}  // namespace

void PalettePlace(uint8_t* palette, int32_t first, int32_t slots,
                  const std::vector<uint32_t>& colours, const uint32_t* usage,
                  StatusCallback callback) {
  if (slots <= 0 || first < 0 || first + slots > 256) return;
  uint32_t n = (uint32_t)colours.size();
  if (n > (uint32_t)slots) n = (uint32_t)slots;
  if (callback) callback("Minimizing palette changes...", 1);
  Costs c;
  c.n = n;
  c.m = (uint32_t)slots;
  c.distance.resize((size_t)c.n * c.m);
  c.usage.resize(c.m);
  for (uint32_t s = 0; s < c.m; s++) {
    c.usage[s] = usage ? usage[first + (int32_t)s] : 0;
    const uint8_t* p = palette + (first + (int32_t)s) * 3;
    uint32_t old = (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    for (uint32_t k = 0; k < c.n; k++)
      c.distance[(size_t)k * c.m + s] = (uint16_t)PaletteDistance(colours[k], old);
  }
  std::vector<int32_t> one = Arrange(c, true), two = Arrange(c, false);
  const std::vector<int32_t>& won = Total(c, two) <= Total(c, one) ? two : one;
  for (uint32_t s = 0; s < c.m; s++)
    if (won[s] >= 0) Write(palette, first + (int32_t)s, colours[(uint32_t)won[s]]);
}
