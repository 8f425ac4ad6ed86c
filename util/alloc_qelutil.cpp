// qelmalloc of the utility library: the runtime heap, and a message box when it runs out.
#include <stdio.h>
#include <stdlib.h>

#include "include/qelutil.h"
#include "util/alloc_layout.h"
#ifdef _WIN32
#include <windows.h>
#endif

static void ReportOutOfMemory() {
#ifdef _WIN32
  MessageBoxA(nullptr, "Error: ran out of memory!", "Memory Error", MB_OK | MB_ICONERROR);
#else
  fputs("Memory Error: Error: ran out of memory!\n", stderr);
#endif
}

extern "C" void* QELAPI qelmalloc(uint32_t size) {
  if (size == 0 || size == 0xFFFFFFFFu) return nullptr;
  void* raw = AllocSizeRefused(size, kSpareShort) ? nullptr : malloc((size_t)size + kSpareShort);
  if (!raw) {
    ReportOutOfMemory();
    return nullptr;
  }
  return PlaceShortBlock(raw);
}

extern "C" void QELAPI qelfree(void* block) {
  if (block) free(ShortBlockStart(block));
}
