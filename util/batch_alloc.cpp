// Grouped allocation over qelmalloc. Pieces are rounded to 32 bytes and padded so that
// consecutive pieces start at staggered offsets (the pad formula is what record sizes and the
// statistics that report them rely on). Sizes that would wrap 32-bit arithmetic, and a pending
// table that cannot grow, make the next commit fail cleanly instead of handing out a short block.
#include "include/qelutil.h"

#include <string.h>

namespace {

const uint32_t kInitialCapacity = 32;

struct PendingTable {
  void*** slots;
  uint32_t* sizes;
  uint32_t capacity;
  uint32_t count;
  uint32_t total;
  bool failed;  // sticky until the next commit: an overflow or a failed growth
  void* grown;  // the qelmalloc block holding both columns, or none while the static one serves
};

void** g_initialSlots[kInitialCapacity];
uint32_t g_initialSizes[kInitialCapacity];
PendingTable g_table = {g_initialSlots, g_initialSizes, kInitialCapacity, 0, 0, false, nullptr};

bool Grow(PendingTable& t) {
  if (t.capacity > 0x7FFFFFFFu / 2) return false;
  uint32_t capacity = t.capacity * 2;
  uint64_t bytes = (uint64_t)capacity * (sizeof(void**) + sizeof(uint32_t));
  if (bytes > 0xFFFF0000u) return false;
  uint8_t* block = (uint8_t*)qelmalloc((uint32_t)bytes);
  if (!block) return false;
  void*** slots = (void***)block;
  uint32_t* sizes = (uint32_t*)(block + (size_t)capacity * sizeof(void**));
  memcpy(slots, t.slots, t.count * sizeof(void**));
  memcpy(sizes, t.sizes, t.count * sizeof(uint32_t));
  if (t.grown) qelfree(t.grown);
  t.grown = block;
  t.slots = slots;
  t.sizes = sizes;
  t.capacity = capacity;
  return true;
}

void Reset(PendingTable& t) {
  t.count = 0;
  t.total = 0;
  t.failed = false;
}

}  // namespace

extern "C" void QELAPI BatchAlloc(void** slot, uint32_t size) {
  PendingTable& t = g_table;
  if (t.failed) return;
  if (t.count == t.capacity && !Grow(t)) {
    t.failed = true;
    return;
  }
  if (size > 0xFFFFFFFFu - 31) {
    t.failed = true;
    return;
  }
  uint32_t r = (size + 31) & ~31u;
  uint32_t pad = ((t.total / 32 - r / 32 + 1) % 32) * 32;
  uint64_t length = (uint64_t)r + pad;
  if ((uint64_t)t.total + length > 0xFFFFFFFFu) {
    t.failed = true;
    return;
  }
  t.slots[t.count] = slot;
  t.sizes[t.count] = (uint32_t)length;
  t.count++;
  t.total += (uint32_t)length;
}

extern "C" void* QELAPI BatchAllocCommit(uint32_t recordSize) {
  PendingTable& t = g_table;
  uint8_t* block = nullptr;
  if (!t.failed && recordSize <= 0xFFFFFFFFu - 31) {
    uint32_t r0 = (recordSize + 31) & ~31u;
    if ((uint64_t)t.total + r0 <= 0xFFFFFFFFu) block = (uint8_t*)qelmalloc(t.total + r0);
    if (block) {
      uint8_t* piece = block + r0;
      for (uint32_t i = 0; i < t.count; i++) {
        *t.slots[i] = piece;
        piece += t.sizes[i];
      }
    }
  }
  Reset(t);
  return block;
}

extern "C" uint32_t QELAPI BatchAllocPending(void) { return g_table.total; }
