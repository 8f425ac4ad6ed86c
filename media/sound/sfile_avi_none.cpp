// Builds without the Windows video library have no AVI sound input.
#include "media/sound/sfile_internal.h"

bool SFileOpenAvi(SFileRecord*, const char*, int32_t) { return false; }
