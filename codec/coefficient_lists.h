// The entry list shared by the coefficient and the residue codes: a bit-plane code over a fixed
// quadtree of the 64 code positions (singles, quads of one 2x2 square, sixteens of four quads and
// pair groups of a quad and the sixteen behind it).
#pragma once
#include <stdint.h>

#include "codec/bitreader.h"

enum CodeGroupKind : uint32_t { GroupPair = 0, GroupSixteen = 1, GroupQuad = 2, GroupSingle = 3 };

inline uint16_t CodeGroup(uint32_t first, uint32_t kind) { return (uint16_t)(4 * first + kind); }

// Entries put in front go below head, entries appended above tail. The quadtree bounds both: each
// of the 64 positions is put in front at most once and the three sixteens append nine quads.
struct CodeGroupList {
  enum : uint16_t { kEmpty = 0xFFFF };
  enum { kFront = 64, kCapacity = kFront + 6 + 9 };
  uint16_t entry[kCapacity];
  uint32_t head, tail;
};

inline void CodeGroupListStart(CodeGroupList* list, const uint16_t* initial, uint32_t count) {
  list->head = CodeGroupList::kFront;
  list->tail = CodeGroupList::kFront;
  for (uint32_t i = 0; i < count; i++) list->entry[list->tail++] = initial[i];
}

// Decodes the four positions of a quad: a bit 1 leaves the position for a later plane (a single
// put in front of the list), a bit 0 makes it significant now.
template <typename Significant>
inline bool CodeGroupQuad(CodeGroupList& list, BitReader& r, uint32_t first,
                          Significant& significant) {
  for (uint32_t k = first; k < first + 4; k++) {
    if (BitRead1(r)) {
      list.entry[--list.head] = CodeGroup(k, GroupSingle);
    } else if (!significant(k)) {
      return false;
    }
  }
  return true;
}

// One pass over the list at one bit plane. significant(position) is called for each position
// whose magnitude has this plane's bit as its top bit; it reads the position's value bits and
// returns false to end the code at once (the residue's event limit). Entries appended during the
// pass are processed in it; entries put in front wait for the next pass.
template <typename Significant>
inline bool CodeGroupPass(CodeGroupList& list, BitReader& r, Significant& significant) {
  for (uint32_t i = list.head; i < list.tail; i++) {
    uint32_t e = list.entry[i];
    if (e == CodeGroupList::kEmpty) continue;
    // An entry that changes kind is processed again at once, with a new bit.
    while (BitRead1(r)) {
      uint32_t first = e >> 2;
      uint32_t kind = e & 3;
      if (kind == GroupSingle || kind == GroupQuad) {
        list.entry[i] = CodeGroupList::kEmpty;
        bool more = kind == GroupSingle ? significant(first)
                                        : CodeGroupQuad(list, r, first, significant);
        if (!more) return false;
        break;
      }
      if (kind == GroupSixteen) {
        e = CodeGroup(first, GroupQuad);
        for (uint32_t q = 1; q < 4; q++)
          list.entry[list.tail++] = CodeGroup(first + 4 * q, GroupQuad);
      } else {
        e = CodeGroup(first + 4, GroupSixteen);  // a pair group's quad has no bit of its own
        list.entry[i] = (uint16_t)e;
        if (!CodeGroupQuad(list, r, first, significant)) return false;
      }
      list.entry[i] = (uint16_t)e;
    }
  }
  return true;
}
