// A stand-in for an encoder host's allocator: hands out blocks at chosen start addresses modulo
// 32, can refuse or defer to the library, and records what comes back through its free hooks.
#pragma once
#include <stdint.h>

#include <vector>

#include "include/zivomake.h"

namespace hostheap {

enum Answer { kGive, kDefer, kRefuse };  // a block, 0 (use the library's heap), 0xFFFFFFFF

struct State {
  Answer answer = kGive;
  uint32_t residue = 0;                 // start address modulo 32 of the next block
  std::vector<uint32_t> asked;          // byte counts the allocate hook saw
  std::vector<void*> given;             // starts it returned
  std::vector<void*> freedByFirst;      // starts that came back through FreeFirst
  std::vector<void*> freedBySecond;     // ... and through FreeSecond
};

State& Get();
void Reset();  // forgets the record and removes the library's hooks

void* QELAPI Allocate(uint32_t bytes);
void QELAPI FreeFirst(void* start);
void QELAPI FreeSecond(void* start);

}  // namespace hostheap
