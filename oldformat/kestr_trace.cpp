/*
 * Sends trace lines to the platform's debug output, but only after KestrTraceInit has read the
 * profile setting and found it on; until then every trace call returns silently.
 */
#include "oldformat/kestr_trace.h"

#include <stdio.h>
#include <string.h>

#include "platform/plat.h"

namespace {

int g_debug = -1;  // -1 until read

void Emit(const char* text) { PlatDebugOutput(text); }

}  // namespace

void KestrTraceInit() {
  if (g_debug < 0) g_debug = (PlatProfileGetInt("Kestrix", "Debug", 0) & 0xFF) == 1 ? 1 : 0;
}

void KestrTrace(const char* text) {
  if (g_debug == 1) Emit(text);
}

void KestrTraceText(const char* prefix, const char* text) {
  if (g_debug != 1) return;
  char line[400];
  snprintf(line, sizeof line, "%s%s\r\n", prefix, text);
  Emit(line);
}

void KestrTraceNumber(const char* prefix, int64_t value) {
  if (g_debug != 1) return;
  // Formatted here: the runtime's printf need not know 64-bit conversions.
  char digits[24];
  int n = 0;
  // Negating as unsigned keeps the most negative value well defined.
  uint64_t m = value < 0 ? 0 - (uint64_t)value : (uint64_t)value;
  do {
    digits[n++] = (char)('0' + m % 10);
    m /= 10;
  } while (m);
  char line[160];
  size_t at = 0;
  size_t plen = strlen(prefix);
  // With 120 prefix bytes, a sign, 19 digits and 3 closing bytes, at most 143 of the 160 are used.
  if (plen > 120) plen = 120;
  memcpy(line, prefix, plen);
  at = plen;
  if (value < 0) line[at++] = '-';
  while (n) line[at++] = digits[--n];
  memcpy(line + at, "\r\n", 3);
  Emit(line);
}
