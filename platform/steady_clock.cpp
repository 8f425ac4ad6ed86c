// The steady millisecond clock: the high-resolution counter for resolution, the multimedia clock
// for stability. One reading at a time per state (the callers serialise), so a torn update can
// never let the clock step backwards.
#include <mutex>

#include "platform/plat.h"

uint32_t PlatSteadyRead(PlatSteadyClock* s, uint64_t (*counter)(), uint64_t (*frequency)(),
                        uint32_t (*millis)()) {
  if (!s->started) {
    s->started = true;
    s->frequency = frequency();
    if (s->frequency == 0) return millis();
    s->firstCounter = counter();
    s->last = 0;
    s->lastMillis = millis();
    return 0;
  }
  if (s->frequency == 0) return millis();
  uint64_t ticks = counter() - s->firstCounter;
  uint32_t ms = millis();
  // 64-bit quotient: the counter runs at MHz rates, its product with 1000 would wrap 32 bits.
  uint32_t now = (uint32_t)((ticks / s->frequency) * 1000 + (ticks % s->frequency) * 1000 / s->frequency) +
                 s->correction;
  int64_t counterMoved = (int32_t)(now - s->last);
  int64_t millisMoved = (int32_t)(ms - s->lastMillis);
  int64_t drift = millisMoved - counterMoved;
  if (drift > 200 || drift < -200) {
    s->correction += (uint32_t)drift;
    now += (uint32_t)drift;
  }
  if (now - s->last > 0xC0000000u) return s->last;
  s->last = now;
  s->lastMillis = ms;
  return now;
}

uint32_t PlatSteadyMillis() {
  static std::mutex lock;
  static PlatSteadyClock state;
  std::lock_guard<std::mutex> hold(lock);
  return PlatSteadyRead(&state, PlatHiresCounter, PlatHiresFrequency, PlatMillis);
}
