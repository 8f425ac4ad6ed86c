// Internal path helpers shared by the path routines.
#pragma once
#include <stddef.h>

enum { kPathSize = 256 };  // path buffers of the suite: the longest full path is 255 characters

// The full form of `path` into out[kPathSize]; false (out untouched) when it does not fit.
bool FullFormOf(const char* path, char* out);
