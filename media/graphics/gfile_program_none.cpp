// Without the Windows loader no program's string table can be read: no self-playing programs.
#include "media/graphics/gfile_program.h"

bool GFileProgramMovieOffset(const char*, uint64_t*) { return false; }
