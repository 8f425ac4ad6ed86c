// The entry list shared by the coefficient and the residue codes: a bit-plane code over a fixed
// quadtree of the 64 code positions (singles, quads of one 2x2 square, sixteens of four quads and
// pair groups of a quad and the sixteen behind it).
#pragma once
#include <stdint.h>

#include "codec/video/bitreader.h"

enum CodeGroupKind : uint32_t { GroupPair = 0, GroupSixteen = 1, GroupQuad = 2, GroupSingle = 3 };

constexpr uint16_t CodeGroup(uint32_t first, uint32_t kind) { return (uint16_t)(4 * first + kind); }

// Entries put in front go below head, entries appended above tail. The quadtree bounds both: each
// of the 64 positions is put in front at most once and the three sixteens append nine quads.
// Used-up entries are dropped as a pass goes, so no entry is ever empty between head and tail.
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

// The list walk is shared by the readers and the writers of both codes, so that the two sides
// can never walk it differently. A Coder answers, for its side, the three questions the code asks:
//   bool GroupHasNew(uint32_t entry): does the group hold a position whose magnitude has this
//     plane's bit as its top bit (one bit, read or written);
//   bool PositionWaits(uint32_t position): inside a quad, is the position left for a later plane
//     (one bit: 1 waits, 0 is significant now);
//   bool Significant(uint32_t position): the newly significant position's value bits; false ends
//     the code at once (the residue's event limit).

template <typename Coder>
inline bool CodeGroupQuad(CodeGroupList& list, uint32_t first, Coder& coder) {
  for (uint32_t k = first; k < first + 4; k++) {
    if (coder.PositionWaits(k)) {
      list.entry[--list.head] = CodeGroup(k, GroupSingle);
    } else if (!coder.Significant(k)) {
      return false;
    }
  }
  return true;
}

// One pass over the list at one bit plane. Entries appended during the pass are processed in it;
// entries put in front wait for the next pass. Entries that are used up leave the list as the
// pass goes (the order of the others is kept).
template <typename Coder>
inline bool CodeGroupPass(CodeGroupList& list, Coder& coder) {
  uint32_t kept = list.head;
  for (uint32_t i = list.head; i < list.tail; i++) {
    uint32_t e = list.entry[i];
    // An entry that changes kind is processed again at once, with a new bit.
    while (coder.GroupHasNew(e)) {
      uint32_t first = e >> 2;
      uint32_t kind = e & 3;
      if (kind == GroupSingle || kind == GroupQuad) {
        e = CodeGroupList::kEmpty;
        bool more = kind == GroupSingle ? coder.Significant(first)
                                        : CodeGroupQuad(list, first, coder);
        if (!more) return false;
        break;
      }
      if (kind == GroupSixteen) {
        e = CodeGroup(first, GroupQuad);
        for (uint32_t q = 1; q < 4; q++)
          list.entry[list.tail++] = CodeGroup(first + 4 * q, GroupQuad);
      } else {
        e = CodeGroup(first + 4, GroupSixteen);  // a pair group's quad has no bit of its own
        if (!CodeGroupQuad(list, first, coder)) return false;
      }
    }
    if (e != CodeGroupList::kEmpty) list.entry[kept++] = (uint16_t)e;
  }
  list.tail = kept;
  return true;
}

// The initial lists: the coefficient code's (position 0 is the DC value, which travels in a
// bundle) and the residue code's.
inline constexpr uint16_t kCoefficientGroups[6] = {
  CodeGroup(4, GroupPair), CodeGroup(24, GroupPair), CodeGroup(44, GroupPair),
  CodeGroup(1, GroupSingle), CodeGroup(2, GroupSingle), CodeGroup(3, GroupSingle),
};
inline constexpr uint16_t kResidueGroups[4] = {
  CodeGroup(4, GroupPair), CodeGroup(24, GroupPair), CodeGroup(44, GroupPair),
  CodeGroup(0, GroupQuad),
};

// The reading side's answers for both codes. It works on its own copy of the bit reader (kept
// in registers through the walk), which the caller stores back.
struct CodeGroupReader {
  BitReader r;
  bool GroupHasNew(uint32_t) { return BitRead1(r) != 0; }
  bool PositionWaits(uint32_t) { return BitRead1(r) != 0; }
};
