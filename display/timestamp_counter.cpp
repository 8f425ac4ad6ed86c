// Time-stamp counter state and reads.  The processor's CPUID feature bit tells whether the
// instruction exists; without it no trial runs (the driver then uses its safe defaults).
#include "display/timestamp_counter.h"

#include <x86intrin.h>

#include "platform/plat.h"

TscState g_tscState = kTscNotProbed;
static TscReader s_reader = nullptr;

void ProbeTimeStampCounter() {
  g_tscState = (PlatCpuFeatures() & PlatCpuTsc) ? kTscAvailable : kTscFaulting;
}

uint64_t ReadTimeStampCounter() { return s_reader ? s_reader() : __rdtsc(); }

void SetTimeStampCounterForTest(TscState state, TscReader reader) {
  g_tscState = state;
  s_reader = reader;
}
