// The processor's time-stamp counter, which times the blit driver's self-tuning trials.
#pragma once
#include <stdint.h>

enum TscState { kTscNotProbed = 0, kTscAvailable, kTscFaulting };
extern TscState g_tscState;

// Settles g_tscState once: available when the processor reports the counter.
void ProbeTimeStampCounter();
uint64_t ReadTimeStampCounter();

// Tests force a state and script the counter (null reader: the real counter).
typedef uint64_t (*TscReader)();
void SetTimeStampCounterForTest(TscState state, TscReader reader);
