// The native build has no platform video library: ".avi" is an unsupported output there.
#include "media/output/output_internal.h"

bool OutputAviAvailable() { return false; }
bool OutputAviCreate(OGFileRecord*, void*) { return false; }
void OutputAviPut(OGFileRecord*, const uint8_t*, const uint8_t*) {}
uint32_t OutputAviSoundAmount(OGFileRecord*, int32_t, int32_t, int32_t) { return 0; }
void OutputAviPutSound(OGFileRecord*, const uint8_t*, uint32_t) {}
uint64_t OutputAviClose(OGFileRecord*) { return 0; }
void OutputSetCodecChooser(OutputCodecRoutine) {}
void OutputForgetWarnings() {}

extern "C" void QELAPI QelAVIInit(void) {}
