// zivomake.dll's QelTimerRead: the platform's steady clock, so the encoder library carries no part
// of the decoder runtime.
#include "include/zivomake.h"
#include "platform/plat.h"

extern "C" uint32_t QELAPI QelTimerRead(void) { return PlatSteadyMillis(); }
