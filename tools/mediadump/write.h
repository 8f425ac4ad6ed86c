// What mediadump's commands share, and its write command (write.cpp).
#pragma once
#include <stddef.h>

#include "include/qelutil.h"
#include "tools/mediadump/switches.h"

int32_t QELAPI PrintStatus(const char* text, int32_t kind);
void JoinSwitches(char* out, size_t size, int argc, char** argv, int from);
GFileRecord* OpenInput(const char* name, const DumpSettings& s);

// mediadump write INPUT OUTPUT [SWITCHES] [--codec FOURCC]: argv as main's.
int Write(int argc, char** argv);
