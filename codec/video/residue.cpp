// The residue code: an embedded bit-plane code whose writer may cut it after any event (a
// refinement bit of 1 or a newly significant value); the block says how many events it keeps.
#include "codec/video/coefficient_lists.h"
#include "codec/video/coefficients.h"
#include "codec/video/tables.h"

namespace {

struct ResidueReader : CodeGroupReader {
  int32_t value[64];         // block-entry order
  uint8_t significant[64];   // block entries in the order they became significant
  uint32_t significantCount;
  uint32_t eventsLeft;
  uint32_t plane;
  // A newly significant value reads only its sign.
  bool Significant(uint32_t position) {
    uint32_t entry = CoefficientOrder[position];
    int32_t v = (int32_t)(1u << plane);
    value[entry] = BitRead1(r) ? -v : v;
    significant[significantCount++] = (uint8_t)entry;
    return --eventsLeft != 0;
  }
  // Bit p of every value already significant, in the order they became significant.
  bool Refine() {
    for (uint32_t i = 0; i < significantCount; i++) {
      if (!BitRead1(r)) continue;
      int32_t& v = value[significant[i]];
      v += v >= 0 ? (int32_t)(1u << plane) : -(int32_t)(1u << plane);
      if (--eventsLeft == 0) return false;
    }
    return true;
  }
};

}  // namespace

void ReadResidue(BitReader& r, int8_t residue[64], uint32_t limit) {
  ResidueReader coder{{r}, {}, {}, 0, limit + 1, 0};
  uint32_t top = BitRead(coder.r, 3);
  CodeGroupList list;
  CodeGroupListStart(&list, kResidueGroups, 4);
  for (uint32_t p = top + 1; p-- > 0;) {
    coder.plane = p;
    if (!coder.Refine() || !CodeGroupPass(list, coder)) break;
  }
  for (uint32_t i = 0; i < 64; i++) residue[i] = (int8_t)(uint8_t)(coder.value[i] & 255);
  r = coder.r;
}
