// The two kinds whose readers are built apart and are not part of this build yet: list files
// (and numbered sequences) and QuickTime sound. Until they join, both are "not available": a list
// is not opened and a QuickTime movie is not recognised. This file is the one place to replace.
#include "media/sound/sfile_internal.h"

bool SFileListReaderAvailable() { return false; }

bool SFileOpenQuickTime(SFileRecord*, const char*, int32_t) { return false; }
