// SFileCommandLine: a tool's sound switches into SFileOpen's settings.
#include "media/sound/sfile_internal.h"

namespace {

// Reads one switch into *out unless out is null; returns the value read (or `last`).
int32_t Take(char* text, int key, int32_t def, int32_t* out, int32_t last) {
  if (!out) return last;
  *out = GetSwitchNum(text, key, def);
  return *out;
}

}  // namespace

extern "C" int32_t QELAPI SFileCommandLine(char* text, int32_t* rate, int32_t* bits,
                                           int32_t* channels, int32_t* start, int32_t* end,
                                           int32_t* track, uint32_t* rawFormat, uint32_t* skip) {
  int32_t last = 0;
  last = Take(text, 'R', 0, rate, last);
  last = Take(text, 'C', 0, channels, last);
  last = Take(text, 'B', 0, bits, last);
  last = Take(text, 'S', 0, start, last);
  last = Take(text, 'E', 0, end, last);
  last = Take(text, 'T', 0, track, last);
  if (!rawFormat) return last;
  int32_t y = GetSwitchNum(text, 'Y', 0);
  last = y;
  if (y >= 1 && y <= 5) {
    int32_t d = GetSwitchNum(text, 'D', 11025);
    *rawFormat = (uint32_t)(y - 1) + (uint32_t)d * 8;
    int32_t k = GetSwitchNum(text, 'K', 0);
    if (skip) *skip = (uint32_t)k;
    last = k;
  } else {
    *rawFormat = (uint32_t)y;
    if (skip) *skip = 0;
  }
  return last;
}
