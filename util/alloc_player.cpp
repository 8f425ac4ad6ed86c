// qelmalloc of the player: movable global memory, locked once and kept locked.
#include <stdlib.h>

#include "include/qelutil.h"
#include "util/alloc_layout.h"
#ifdef _WIN32
#include <windows.h>
#endif

// The handle is not stored: release steps back from the aligned address to the locked one and
// finds the handle from that.
extern "C" void* QELAPI qelmalloc(uint32_t size) {
  if (AllocSizeRefused(size, kSpareLong)) return nullptr;
#ifdef _WIN32
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, (SIZE_T)size + kSpareLong);
  if (!g) return nullptr;
  void* raw = GlobalLock(g);
  if (!raw) {
    GlobalFree(g);
    return nullptr;
  }
#else
  void* raw = malloc((size_t)size + kSpareLong);
  if (!raw) return nullptr;
#endif
  // A raw start of 0x1008 gives an offset of 64 - 8 = 56, so the caller's block begins at 0x1040.
  return PlaceLongBlock(raw, kSourceOwn);
}

extern "C" void QELAPI qelfree(void* block) {
  if (!block) return;
  void* start = LongBlockStart(block);
#ifdef _WIN32
  HGLOBAL g = GlobalHandle(start);
  if (g) {
    GlobalUnlock(g);
    GlobalFree(g);
  }
#else
  free(start);
#endif
}
