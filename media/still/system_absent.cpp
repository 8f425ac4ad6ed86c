// The native build has no imaging component: its formats are refused, never imitated.
#include "media/still/still_formats.h"

bool PlatformCodecsInit() { return false; }
int PlatformCodecInfo(int, const uint8_t*, uint32_t, StillImage*) { return StillUnavailable; }
int PlatformCodecLoad(int, const uint8_t*, uint32_t, StillImage*, StillImage*) { return StillUnavailable; }
int PlatformCodecSave(int, const char*, const StillImage*, int32_t) { return StillUnavailable; }
