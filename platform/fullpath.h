// The full form of a Windows path, computed without asking the system: the POSIX build's
// stand-in for the system call, kept portable so it can be checked against Wine's.
#pragma once
#include <stddef.h>

// Gives the current folder of a drive (A = 1) in full form ("C:\dir" or "C:\"); false if unknown.
typedef bool (*DriveFolderFn)(int drive, char* out, size_t outSize);

// Completes `path` against `currentDrive` and the drives' current folders by the rules of the
// Windows call: '/' counts as '\', "." and ".." are resolved (".." stops at the root), repeated
// separators collapse, a component that a separator follows loses one trailing period and, unless
// the path ends in a separator, the result loses its trailing periods and spaces; a trailing
// separator is kept, and a bare drive ("C:") gets one. The drive letter keeps the case it is
// written in. UNC paths ("\\server\share\...") keep their first two parts. Device names
// (CON, NUL, ...) are not recognised.
// False, with `out` unchanged, for an empty path, when the result does not fit in outSize bytes or
// a folder is unknown.
bool FullPathForm(const char* path, int currentDrive, DriveFolderFn driveFolder, char* out,
                  size_t outSize);
