// A clock for fuzz targets that reach the decoder runtime: it advances only when read, slept on or
// yielded to, and starts afresh for every input, so that the runtime's timing rules (late frames,
// the reader's pacing) take the same paths on every run and a fixed seed repeats its run (the
// machine's clock made the coverage, and so the mutations, depend on its load).
#pragma once
#include <stdint.h>

#include "codec/runtime/movie_timer.h"

namespace fuzz_clock {
inline uint32_t g_ms = 0;
inline uint64_t NoCounter() { return 0; }
inline uint32_t Millis() { return g_ms += 1; }
inline void Sleep(uint32_t ms) { g_ms += ms; }
inline void Yield() { g_ms += 1; }
inline const RuntimeClock kScripted = {NoCounter, NoCounter, Millis, Sleep, Yield};
}  // namespace fuzz_clock

// Call at the start of every input.
inline void StartScriptedClock() {
  fuzz_clock::g_ms = 0;
  SetRuntimeClock(&fuzz_clock::kScripted);
}
