// Pieces of the residue code's walk for the writing side, with the block's answers taken as values
// rather than as branches. Positions are kept by pixel, so the block is read as it is and each
// event names its pixel. The walks built from these visit the questions in the order of the shared
// entry list (codec/video/coefficient_lists.h) and give the same bits; tests hold them to it.
#pragma once
#include <stdint.h>
#include <string.h>

#include "codec/video/tables.h"

// A residue block's magnitudes by pixel, and each group's magnitudes ORed together: the top bit
// of an OR is the top bit of the group's largest magnitude, which is all the walk asks of a group.
struct ResidueMagnitudes {
  const int8_t* value;    // the residue, by pixel
  uint8_t magnitude[64];  // by pixel (-128 is 128)
  uint8_t quad[16];       // by quad of code positions
  uint8_t sixteen[3], pair[3];
  uint8_t all;
};

// Each quad of code positions 4q to 4q + 3 covers a 2x2 square of pixels; its square's OR lands
// at this byte of the square ORs made by 64-bit words (8 by its row pair, then its first column).
static const uint8_t kResidueQuadSquareByte[16] = {0,  2,  4,  6,  12, 14, 8,  16,
                                                   18, 24, 26, 10, 20, 22, 28, 30};

inline void LoadResidueMagnitudes(const int8_t residue[64], ResidueMagnitudes* m) {
  const uint64_t ones = 0x0101010101010101ull;
  m->value = residue;
  uint64_t rows[8];
  memcpy(rows, residue, 64);
  // Eight bytes at a time: a negative byte x becomes (x ^ 255) + 1, which never carries into
  // the next byte (x ^ 255 is at most 127 for it).
  for (uint32_t r = 0; r < 8; r++) {
    uint64_t negative = (rows[r] >> 7) & ones;
    rows[r] = (rows[r] ^ (negative * 255)) + negative;
  }
  memcpy(m->magnitude, rows, 64);
  // Each 2x2 square's OR lands in the even bytes of its row pair's word.
  uint64_t squares[4];
  for (uint32_t r = 0; r < 4; r++) {
    uint64_t pair = rows[2 * r] | rows[2 * r + 1];
    squares[r] = pair | (pair >> 8);
  }
  uint8_t square[32];
  memcpy(square, squares, 32);
  for (uint32_t q = 0; q < 16; q++) m->quad[q] = square[kResidueQuadSquareByte[q]];
  uint8_t all = m->quad[0];
  for (uint32_t g = 0; g < 3; g++) {
    const uint8_t* quad = m->quad + 5 * g + 1;
    m->sixteen[g] = (uint8_t)(quad[1] | quad[2] | quad[3] | quad[4]);
    m->pair[g] = (uint8_t)(quad[0] | m->sixteen[g]);
    all |= m->pair[g];
  }
  m->all = all;
}

// The top bit of a magnitude (or of an OR of them), -1 for 0.
inline int32_t ResidueTop(uint32_t bits) { return 30 - __builtin_clz(2 * bits + 1); }

// The same by table for a byte, with 15 for 0 (a plane no walk reaches).
// Beside it, the byte's count of set bits.
struct ResidueTops {
  uint8_t top[256];
  uint8_t count[256];
};
constexpr ResidueTops MakeResidueTops() {
  ResidueTops t{};
  for (uint32_t b = 0; b < 256; b++) {
    uint32_t top = 15, count = 0;
    for (uint32_t k = 0; k < 8; k++) {
      top = (b >> k) != 0 ? k : top;
      count += (b >> k) & 1;
    }
    t.top[b] = (uint8_t)top;
    t.count[b] = (uint8_t)count;
  }
  return t;
}
inline constexpr ResidueTops kResidueTops = MakeResidueTops();
static_assert(kResidueTops.top[0] == 15 && kResidueTops.top[1] == 0 && kResidueTops.top[128] == 7 &&
                  kResidueTops.top[255] == 7 && kResidueTops.top[127] == 6 &&
                  kResidueTops.count[0] == 0 && kResidueTops.count[255] == 8 &&
                  kResidueTops.count[0xA5] == 4,
              "top bits of bytes, 15 for none, and their counts of set bits");

// The count of set bits of the list's places (16 of them).
inline uint32_t ResiduePlaceCount(uint32_t places) {
  return (uint32_t)kResidueTops.count[places & 255] + kResidueTops.count[(places >> 8) & 255];
}

// The groups' part of the entry list (everything but the singles, which always come first): the
// three pair groups and the first quad to start with; a pair becomes its sixteen, a sixteen its
// first quad with the other three appended, and a quad leaves the list when it opens. The list
// never has more than 13 places (4, and 3 appended by each sixteen), so a place that is used up
// is only marked so: the places keep the list's order.
struct ResidueGroupList {
  enum : uint8_t { kQuad = 0, kSixteen = 16, kPair = 32 };
  uint8_t group[16];            // kind + pair index (sixteens, pairs) or quad
  alignas(8) uint8_t bits[16];  // the group's OR; 0 for a place used up or not yet taken
  uint32_t places;              // taken so far
  uint32_t live;                // the places still in the list
};

inline void ResidueGroupListStart(ResidueGroupList* list, const ResidueMagnitudes& m) {
  memset(list->bits, 0, sizeof list->bits);
  for (uint32_t g = 0; g < 3; g++) {
    list->group[g] = (uint8_t)(ResidueGroupList::kPair + g);
    list->bits[g] = m.pair[g];
  }
  list->group[3] = ResidueGroupList::kQuad;
  list->bits[3] = m.quad[0];
  list->places = 4;
  list->live = 15;
}

// The places whose group has this plane as its top, as a mask: with the bits below the plane
// cleared, a byte ^ (1 << plane) is zero exactly for those (no place without a group has bits).
inline uint32_t ResidueGroupsOpening(const ResidueGroupList& list, uint32_t plane) {
  const uint64_t ones = 0x0101010101010101ull, lows = 0x7F7F7F7F7F7F7F7Full;
  uint32_t mask = 0;
  for (uint32_t half = 0; half < 2; half++) {
    uint64_t v;
    memcpy(&v, list.bits + 8 * half, 8);
    v = (v & ((0xFFu << plane & 0xFFu) * ones)) ^ ((1u << plane) * ones);
    uint64_t zero = ~(((v & lows) + lows) | v | lows);  // the high bit of each zero byte
    mask |= (uint32_t)(((zero >> 7) * 0x0102040810204080ull) >> 56) << (8 * half);
  }
  return mask;
}

// The count of set bits of a 64-bit word, without a population-count instruction.
inline uint32_t ResidueCount(uint64_t v) {
  v -= (v >> 1) & 0x5555555555555555ull;
  v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return (uint32_t)((v * 0x0101010101010101ull) >> 56);
}

// The groups' part of one pass. put(value, n) takes the list's bits; open(q) opens quad q at this
// plane (its positions' bits and what follows) and returns false to end the code. Returns false
// when open did.
template <typename Put, typename Open>
bool ResidueGroupPass(ResidueGroupList& list, const ResidueMagnitudes& m, uint32_t plane, Put put,
                      Open open) {
  typedef ResidueGroupList L;
  const uint8_t* top = kResidueTops.top;
  uint32_t asked = 0;  // the places before this one have had their bits
  for (uint32_t found = ResidueGroupsOpening(list, plane); found != 0; found &= found - 1) {
    uint32_t at = (uint32_t)__builtin_ctz(found);
    uint32_t zeros = ResiduePlaceCount(list.live & ((1u << at) - (1u << asked)));
    put(1u << zeros, zeros + 1);  // the places that wait, then this one's 1
    asked = at + 1;
    uint32_t g = list.group[at] & 15;
    // A pair group opens its quad (which has no bit of its own) and becomes its sixteen, which is
    // asked at once; a sixteen becomes its first quad, asked at once, and appends the others
    // (asked in this pass when it reaches them).
    if (list.group[at] >= L::kPair) {
      if (!open(5 * g + 1)) return false;
      list.group[at] = (uint8_t)(L::kSixteen + g);
      list.bits[at] = m.sixteen[g];
      uint32_t now = top[m.sixteen[g]] == plane;
      put(now, 1);
      if (!now) continue;
    }
    if (list.group[at] >= L::kSixteen) {
      uint32_t q = 5 * g + 2, end = list.places;
      list.group[at] = (uint8_t)(L::kQuad + q);
      list.bits[at] = m.quad[q];
      for (uint32_t j = 0; j < 3; j++) {
        list.group[end + j] = (uint8_t)(L::kQuad + q + 1 + j);
        list.bits[end + j] = m.quad[q + 1 + j];
        found |= (uint32_t)(top[m.quad[q + 1 + j]] == plane) << (end + j);
      }
      list.places = end + 3;
      list.live |= 7u << end;
      uint32_t now = top[m.quad[q]] == plane;
      put(now, 1);
      if (!now) continue;
    }
    if (!open(list.group[at])) return false;
    list.bits[at] = 0;
    list.live &= ~(1u << at);
  }
  put(0, ResiduePlaceCount(list.live >> asked));
  return true;
}

// The walk over the planes. Only events are visited one by one: the questions between two events
// answer 0 (a refinement bit of 0, a single or a group that waits), so they are put together, as
// many as masks of the list's members count. A Sink takes
//   void Put(uint32_t value, uint32_t n): the next n bits (n at most 32), the first in bit 0;
//   void sink.PutLong(uint64_t value, uint32_t n): the same for n at most 64;
//   bool Event(uint32_t pixel, uint32_t plane, uint32_t happened): called after each event's
//     bits (and, with happened 0, after each position of an opened quad that waits); false ends
//     the code at once;
//   uint32_t Room(): how many more events can happen before Event ends the code.
template <typename Sink>
struct ResidueWalk {
  const ResidueMagnitudes& m;
  Sink& sink;
  // Values in the order they became significant, with their magnitudes (so that a plane's
  // refinement bits can be gathered eight at a time; past the count they are left as they are).
  uint8_t significant[64];
  alignas(8) uint8_t significantMagnitude[64];
  uint32_t significantCount;
  // The singles by the order they were put in front (the list holds them newest first), those
  // of them found significant, and which have each top bit (15: zeros, which stay for good). A
  // quad puts at most three of its positions there (the one with its top bit does not wait),
  // and a pair group's quad four, so there are never more than 51.
  uint8_t single[64];
  uint32_t singles;
  uint64_t found;
  uint64_t byTop[16];

  ResidueWalk(const ResidueMagnitudes& magnitudes, Sink& s)
      : m(magnitudes), sink(s), significantCount(0), singles(0), found(0), byTop{} {
    memset(significantMagnitude, 0, sizeof significantMagnitude);  // read before it is written
  }

  uint32_t Sign(uint32_t pixel) const { return (uint32_t)(uint8_t)m.value[pixel] >> 7; }
  void BecomeSignificant(uint32_t pixel, uint32_t happened) {
    significant[significantCount] = (uint8_t)pixel;
    significantMagnitude[significantCount] = m.magnitude[pixel];
    significantCount += happened;
  }

  // Bit `plane` of every value already significant, in the order they became so.
  bool Refine(uint32_t plane) {
    const uint64_t ones = 0x0101010101010101ull;
    uint64_t bits = 0;
    for (uint32_t w = 0; w < 8; w++) {
      uint64_t v;
      memcpy(&v, significantMagnitude + 8 * w, 8);
      bits |= (((v >> plane) & ones) * 0x0102040810204080ull) >> 56 << (8 * w);
    }
    bits &= significantCount < 64 ? (1ull << significantCount) - 1 : ~0ull;
    uint32_t from = 0;
    for (uint64_t set = bits; set != 0; set &= set - 1) {
      uint32_t s = (uint32_t)__builtin_ctzll(set);
      sink.PutLong(bits >> from, s + 1 - from);
      from = s + 1;
      if (!sink.Event(significant[s], plane, 1)) return false;
    }
    sink.PutLong(bits >> (from & 63), significantCount - from);
    return true;
  }
  // Each single's bit, and a sign for one whose top bit is this plane.
  bool Singles(uint32_t plane) {
    uint64_t waiting = ((1ull << singles) - 1) & ~found;
    uint32_t asked = 0;
    for (uint64_t now = byTop[plane]; now != 0;) {
      uint32_t x = 63 - (uint32_t)__builtin_clzll(now);
      now ^= 1ull << x;
      uint32_t ahead = ResidueCount(waiting >> x >> 1), pixel = single[x];
      sink.PutLong(0, ahead - asked);
      sink.Put(1 | Sign(pixel) << 1, 2);
      asked = ahead + 1;
      BecomeSignificant(pixel, 1);
      if (!sink.Event(pixel, plane, 1)) return false;
    }
    sink.PutLong(0, ResidueCount(waiting) - asked);
    found |= byTop[plane];
    return true;
  }
  // A quad opened: each position's bit (1: it waits), then its sign or its place among the
  // singles. Every position is filed under its top bit: one that does not wait goes under this
  // plane's, which no later pass reads, and its place is taken by the next. With room for four
  // more events the sink cannot end the code within the quad, and is not asked.
  template <bool kMayEnd>
  bool OpenQuadPositions(uint32_t q, uint32_t plane) {
#pragma GCC unroll 4
    for (uint32_t j = 0; j < 4; j++) {
      uint32_t pixel = CoefficientOrder[4 * q + j], top = kResidueTops.top[m.magnitude[pixel]];
      uint32_t now = top == plane, waits = 1 - now;
      sink.Put(waits | Sign(pixel) << 1, 1 + now);
      BecomeSignificant(pixel, now);
      single[singles] = (uint8_t)pixel;
      byTop[top] |= 1ull << singles;
      singles += waits;
      if (!sink.Event(pixel, plane, now) && kMayEnd) return false;
    }
    return true;
  }
  bool OpenQuad(uint32_t q, uint32_t plane) {
    return sink.Room() > 4 ? OpenQuadPositions<false>(q, plane) : OpenQuadPositions<true>(q, plane);
  }
  // Every plane from top down; false when the sink ended the code.
  bool Run(uint32_t top) {
    ResidueGroupList list;
    ResidueGroupListStart(&list, m);
    for (uint32_t plane = top + 1; plane-- > 0;) {
      if (!Refine(plane) || !Singles(plane)) return false;
      auto put = [&](uint32_t value, uint32_t n) { sink.Put(value, n); };
      auto open = [&](uint32_t q) { return OpenQuad(q, plane); };
      if (!ResidueGroupPass(list, m, plane, put, open)) return false;
    }
    return true;
  }
};
