// The native guard: a plain call. Real faults stay faults, so AddressSanitizer, UBSan and the
// fuzzers report them where they happen; only the test fault is turned into a "crash".
#include "media/guard/guard.h"

extern "C" int QelGuardedCall(void (*fn)(void*), void* context, uint32_t* code) {
  try {
    fn(context);
    return 1;
  } catch (const QelTestFault& fault) {
    if (code) *code = fault.code;
    return 0;
  }
}

void QelRaiseTestFault(uint32_t code) { throw QelTestFault{code}; }
