// The decoder's millisecond clock (QelTimerRead), the processor's MMX switch, and the clock the
// runtime reads, sleeps and yields through (the platform's, or a scripted one in tests).
#pragma once
#include <stdint.h>

#include "include/qelutil.h"

// Milliseconds from the first call of the process: the high-resolution counter, kept within
// 200 ms of the multimedia clock, never going backwards. Safe from any thread.
extern "C" uint32_t QELAPI QelTimerRead(void);

struct RuntimeClock {
  uint64_t (*counter)();     // high-resolution counter, ticks
  uint64_t (*frequency)();   // its ticks a second; 0 = none (QelTimerRead follows millis)
  uint32_t (*millis)();      // the multimedia millisecond clock
  void (*sleep)(uint32_t ms);
  void (*yield)();
};
// Null restores the platform's. Also starts QelTimerRead afresh.
void SetRuntimeClock(const RuntimeClock* clock);

// QelTimerRead for the runtime's own records, where 0 means "not set": never 0.
uint32_t RuntimeNow();
void RuntimeSleep(uint32_t ms);
void RuntimeYield();

// Sets the process-wide use-MMX switch: the processor has MMX and the flags lack OpenNoMmx.
void DetectMmx(uint32_t openFlags);
bool UseMmx();
