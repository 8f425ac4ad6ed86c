// qelmalloc of the encoder library: the host's allocator when it installed one, else the heap.
#include <stdlib.h>

#include <atomic>

#include "include/zivomake.h"
#include "util/alloc_layout.h"

// Blocks come from the installed hook or the heap, and each one records its source, so release
// does not depend on the hooks set at that time.
static std::atomic<QelAllocHook> g_alloc{nullptr};
static std::atomic<QelFreeHook> g_free{nullptr};

extern "C" void QELAPI QelSetMemory(QelAllocHook allocate, QelFreeHook release) {
  g_alloc.store(allocate);
  g_free.store(release);
}

extern "C" void* QELAPI qelmalloc(uint32_t size) {
  if (AllocSizeRefused(size, kSpareLong)) return nullptr;
  uint32_t total = size + kSpareLong;
  QelAllocHook hook = g_alloc.load();
  QelFreeHook release = g_free.load();
  if (hook) {
    void* raw = hook(total);
    // An all-ones answer, 32-bit or pointer-wide, refuses the request outright; a null answer
    // falls through to malloc.
    if (raw == (void*)(uintptr_t)0xFFFFFFFFu || raw == (void*)(intptr_t)-1) return nullptr;
    if (raw) {
      uint8_t* p = PlaceLongBlock(raw, kSourceHost);
      StoreHook(p, release);
      return p;
    }
  }
  void* raw = malloc(total);
  return raw ? PlaceLongBlock(raw, kSourceOwn) : nullptr;
}

extern "C" void QELAPI qelfree(void* block) {
  if (!block) return;
  void* start = LongBlockStart(block);
  if (LongBlockSource(block) == kSourceHost) {
    // This is the routine saved at allocation, so a later QelSetMemory does not change how older
    // blocks are released.
    QelFreeHook release = LoadHook<QelFreeHook>(block);
    if (release) release(start);
    return;
  }
  free(start);
}
