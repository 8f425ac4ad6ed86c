// The palette upkeep of an 8-bit output: the system colours, and the palettes built over stretches
// of frames through the palette child.
#ifndef MEDIA_GRAPHICS_GFILE_PALETTE_H
#define MEDIA_GRAPHICS_GFILE_PALETTE_H

#include "media/graphics/gfile_record.h"

// The 20 colours the system keeps, into entries 0-9 and 246-255 of a 768-byte palette.
void GFilePutSystemColours(uint8_t* palette);
// Builds a new palette when its countdown runs out (filters passed to the palette child);
// *changed when the entries in use changed. False when the palette input cannot be opened or the
// callback asked to stop.
bool GFileUpdatePalette(GFileRecord* r, const GFileFilterSettings& f, bool* changed);
// Closes the palette child.
void GFileClosePaletteChild(GFileRecord* r);

#endif
