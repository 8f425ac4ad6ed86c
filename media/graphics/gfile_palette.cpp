// Palette upkeep of 8-bit outputs. The palettes built over stretches of frames come with the
// palette builder; until it joins, an 8-bit output keeps the palette it was given.
#include "media/graphics/gfile_palette.h"

void GFilePutSystemColours(uint8_t* palette) { (void)palette; }

bool GFileUpdatePalette(GFileRecord* r, bool* changed) {
  (void)r;
  *changed = false;
  return true;
}

void GFileClosePaletteChild(GFileRecord* r) {
  if (r->paletteChild) GFileClose(r->paletteChild);
  r->paletteChild = nullptr;
}
