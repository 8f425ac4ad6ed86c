// The picture codecs the movie library reads, each sample drawn into 32-bit BGRA rows.
#pragma once
#include <stdint.h>

#include "media/quicktime/qt_atoms.h"

enum QtPixelLayout {
  QtRgb24 = 1,   // 'raw ' at depth 24: R, G, B
  QtArgb32,      // 'raw ' at depth 32: A, R, G, B
  QtUyvy,        // '2vuy': U, Y0, V, Y1 (4:2:2)
  QtYuyvSigned,  // 'yuv2': Y0, U, Y1, V with the chroma stored as signed values
};

struct QtVideoFormat {
  uint32_t layout;
  uint32_t width, height, depth;
  uint32_t rowBytes;     // bytes of one row without padding
  uint32_t maxRowBytes;  // the widest row a sample may carry (rows padded for alignment)
};

// The format of a video sample description (from its size field on); false for a codec, depth
// or size that is not read, which refuses the movie.
bool QtReadVideoFormat(QtSpan description, QtVideoFormat* f);

// The row bytes of a sample of `size` bytes: rows padded to an exact division of the sample, up
// to maxRowBytes, else packed rows at its start; 0 when the sample is too small for a picture.
uint32_t QtSampleRowBytes(const QtVideoFormat* f, uint64_t size);

// Converts a sample's rows (rowBytes apart) into BGRA rows `pitch` bytes apart.
void QtDrawPicture(const QtVideoFormat* f, const uint8_t* src, uint32_t rowBytes, uint8_t* dst,
                   uint32_t pitch);
