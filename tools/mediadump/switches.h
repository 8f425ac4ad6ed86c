// The tools' graphics-input switches (GFileCommandLine), read from the text after the names.
#pragma once
#include <stdint.h>

struct DumpSettings {
  uint32_t flags;
  int32_t forcedNum, forcedDen, adjustedNum, adjustedDen;
  int32_t denoise, smoothing, contrast, brightness;
  float gamma;
  int32_t blackClamp;
  int32_t widthRequest, heightRequest, clipX, clipY, outputWidth, outputHeight;
  int32_t firstFrame, lastFrame;
  int32_t paletteInterval, firstPaletteIndex, colourCount, rotation, systemColours, halftone;
  char paletteFile[256];
};

void ReadSwitches(char* text, DumpSettings* s);
