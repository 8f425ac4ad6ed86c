// The graphics-input switches as the tools read them. Until the library's own switch reader is
// exported, the switches the tests use are read here with the same letters and defaults.
#include "tools/mediadump/switches.h"

#include <string.h>

#include "include/qelutil.h"

void ReadSwitches(char* text, DumpSettings* s) {
  memset(s, 0, sizeof *s);
  s->firstFrame = GetSwitchNum(text, 'S', 0);
  s->lastFrame = GetSwitchNum(text, 'E', 0);
  s->clipX = GetSwitchNum(text, 'X', 0);
  s->clipY = GetSwitchNum(text, 'Y', 0);
  s->outputWidth = GetSwitchNum(text, 'W', 0);
  s->outputHeight = GetSwitchNum(text, 'H', 0);
  s->brightness = 100;
  s->gamma = 1.0f;
  int32_t z = GetSwitchNum(text, 'Z', 0);
  if (z >= 1000) {
    s->flags |= 0x100;
    z %= 1000;
  }
  if (z >= 200) {
    s->flags |= 0x8000;
    z %= 200;
  } else if (z >= 100) {
    s->flags |= 0x4000;
    z -= 100;
  }
  s->flags |= (uint32_t)z & 7;
  s->colourCount = 256;
  s->paletteInterval = 0x10000;
  GetSwitchFractional(text, 'F', &s->forcedNum, &s->forcedDen, 0, 0);
  GetSwitchFractional(text, 'A', &s->adjustedNum, &s->adjustedDen, 0, 0);
}
