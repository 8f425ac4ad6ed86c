#include "tests/util/host_heap.h"

#include <stdlib.h>

#include <map>

namespace hostheap {

namespace {
std::map<void*, void*> g_raw;  // start handed out -> the malloc block behind it
}

State& Get() {
  static State s;
  return s;
}

void Reset() {
  QelSetMemory(nullptr, nullptr);
  Get() = State();
}

void* QELAPI Allocate(uint32_t bytes) {
  State& s = Get();
  s.asked.push_back(bytes);
  if (s.answer == kDefer) return nullptr;
  if (s.answer == kRefuse) return (void*)(uintptr_t)0xFFFFFFFFu;
  // Exactly `bytes` usable from the chosen start, so the sanitizers see any overrun past it.
  uint8_t* raw = (uint8_t*)malloc((size_t)bytes + 64);
  if (!raw) return (void*)(uintptr_t)0xFFFFFFFFu;
  uint8_t* start = raw + (32 - (uintptr_t)raw % 32) % 32 + s.residue % 32;
  g_raw[start] = raw;
  s.given.push_back(start);
  return start;
}

static void Release(void* start, std::vector<void*>* log) {
  log->push_back(start);
  auto it = g_raw.find(start);
  if (it != g_raw.end()) {
    free(it->second);
    g_raw.erase(it);
  }
}

void QELAPI FreeFirst(void* start) { Release(start, &Get().freedByFirst); }
void QELAPI FreeSecond(void* start) { Release(start, &Get().freedBySecond); }

}  // namespace hostheap
