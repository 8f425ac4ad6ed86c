// Halftoning before the palette mapping: pixels in a gentle gradient are dithered to 16 levels a
// channel against an 8 x 8 threshold matrix, so that the few palette colours do not band; flat
// areas, sharp edges and very dark areas are copied. The result is 24-bit (B, G, R).
#ifndef MEDIA_PICTURE_HALFTONE_H
#define MEDIA_PICTURE_HALFTONE_H

#include <stdint.h>

#include "media/picture/pixel_fetch.h"

extern const uint8_t kHalftoneThresholds[64];

// Halftones width x height pixels of the source (any depth; 8 bits through its palette) into
// dest, width x 3 bytes a row, rows one after the other.
void Halftone(uint8_t* dest, const PixelSource& source, uint32_t width, uint32_t height);

#endif
