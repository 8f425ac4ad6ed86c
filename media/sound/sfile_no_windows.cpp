// Builds without the Windows libraries: no AVI sound input, and no program file is found to be a
// self-playing program (its string table needs the Windows loader).
#include "media/sound/sfile_internal.h"

bool SFileOpenAvi(SFileRecord*, const char*, int32_t) { return false; }
uint32_t SFileFetchAvi(SFileRecord*, uint32_t) { return 0; }
void SFileCloseAvi(SFileRecord*) {}

bool SFileProgramMovieOffset(const char*, uint64_t*) { return false; }
