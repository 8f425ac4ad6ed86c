// 32-bit BGRA frames into the encoder's planes: BT.601 studio-range luminance per pixel, chroma
// from the sums of 2x2 pixels, alpha as given, each plane padded out to its coded size by
// repeating the last column and the last row.
#pragma once
#include <stdint.h>

#include "codec/video/movie_format.h"

// Pixels: byte 0 blue, 1 green, 2 red, 3 alpha; row r starts r x pitch bytes after row 0 (the
// top). Y and alpha planes are codedWidth x codedHeight, Cr and Cb chromaWidth x chromaHeight.
// Planes given as null are not computed (a grey movie's chroma, a movie without alpha).
void ConvertBgraToYuva(uint8_t* alpha, uint8_t* y, uint8_t* cr, uint8_t* cb,
                       const uint8_t* pixels, int32_t pitch, const VideoGeometry& g);
