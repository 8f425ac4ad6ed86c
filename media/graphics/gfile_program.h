// Self-playing programs: a player program with a movie (or an older-format movie) appended at
// the offset its string table names.
#ifndef MEDIA_GRAPHICS_GFILE_PROGRAM_H
#define MEDIA_GRAPHICS_GFILE_PROGRAM_H

#include <stdint.h>

// The offset of the appended movie: string table block 1 of the program, loaded as data and
// scanned as 16-bit units for ':' and a decimal digit. False when the file is no such program
// (always in builds without the Windows loader).
bool GFileProgramMovieOffset(const char* name, uint64_t* offset);

#endif
