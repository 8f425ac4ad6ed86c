// The tools' graphics-input switches, read by the library's own switch reader.
#include "tools/mediadump/switches.h"

#include <string.h>

#include "include/qelutil.h"

void ReadSwitches(char* text, DumpSettings* s) {
  memset(s, 0, sizeof *s);
  int32_t smoothingPercent = 0;
  GFileCommandLine(text, &s->flags, &s->forcedNum, &s->forcedDen, &s->adjustedNum,
                   &s->adjustedDen, &s->denoise, &smoothingPercent, &s->contrast, &s->brightness,
                   &s->gamma, &s->blackClamp, &s->widthRequest, &s->heightRequest, &s->clipX,
                   &s->clipY, &s->outputWidth, &s->outputHeight, &s->firstFrame, &s->lastFrame,
                   &s->paletteInterval, &s->firstPaletteIndex, &s->colourCount, &s->rotation,
                   &s->systemColours, &s->halftone, s->paletteFile);
  // The same smoothing both ways, in 1/256 percent.
  uint32_t word = (uint32_t)smoothingPercent * 256;
  s->smoothing = (int32_t)(word | word << 16);
}
