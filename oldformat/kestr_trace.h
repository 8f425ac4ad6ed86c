// Debug traces of the reader, sent to the debugger when WIN.INI's "Kestrix" section has Debug
// with a low byte of 1 (read once per process).
#pragma once
#include <stdint.h>

void KestrTrace(const char* text);
void KestrTraceText(const char* prefix, const char* text);  // prefix, text, "\r\n"
void KestrTraceNumber(const char* prefix, int64_t value);   // prefix, signed decimal, "\r\n"
void KestrTraceInit();                                      // reads the setting the first time
