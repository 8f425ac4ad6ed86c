// The conversion works row by row: one pass over the picture rows for Y and alpha, one over row
// pairs for chroma, then the padding. A last odd column or row counts its pixels twice.
#include "encoder/writer/bgra_convert.h"

#include <stddef.h>
#include <string.h>

namespace {

inline const uint8_t* Row(const uint8_t* pixels, int32_t pitch, uint32_t r) {
  return pixels + (ptrdiff_t)pitch * (ptrdiff_t)r;
}

// Repeats each row's last value out to the stride, then the last row down to the plane's rows.
void PadPlane(uint8_t* plane, uint32_t stride, uint32_t rows, uint32_t width, uint32_t height) {
  for (uint32_t r = 0; r < height; r++) {
    uint8_t* row = plane + (size_t)r * stride;
    memset(row + width, row[width - 1], stride - width);
  }
  for (uint32_t r = height; r < rows; r++)
    memcpy(plane + (size_t)r * stride, plane + (size_t)(height - 1) * stride, stride);
}

// Cr and Cb of one 2x2 group from its sums; the division truncates toward zero and the result
// is kept modulo 256.
inline uint8_t Chroma(int32_t a, int32_t b, int32_t c) { return (uint8_t)((a - b - c) / 4096 + 128); }

}  // namespace

void ConvertBgraToYuva(uint8_t* alpha, uint8_t* y, uint8_t* cr, uint8_t* cb,
                       const uint8_t* pixels, int32_t pitch, const VideoGeometry& g) {
  const uint32_t w = g.width, h = g.height;
  for (uint32_t r = 0; r < h; r++) {
    const uint8_t* p = Row(pixels, pitch, r);
    uint8_t* yr = y + (size_t)r * g.codedWidth;
    for (uint32_t x = 0; x < w; x++, p += 4)
      yr[x] = (uint8_t)(((100 * p[0] + 516 * p[1] + 263 * p[2]) >> 10) + 16);
    if (alpha) {
      p = Row(pixels, pitch, r);
      uint8_t* ar = alpha + (size_t)r * g.codedWidth;
      for (uint32_t x = 0; x < w; x++) ar[x] = p[4 * x + 3];
    }
  }
  PadPlane(y, g.codedWidth, g.codedHeight, w, h);
  if (alpha) PadPlane(alpha, g.codedWidth, g.codedHeight, w, h);
  if (!cr || !cb) return;

  const uint32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
  for (uint32_t j = 0; j < ch; j++) {
    const uint8_t* top = Row(pixels, pitch, 2 * j);
    const uint8_t* bottom = Row(pixels, pitch, 2 * j + 1 < h ? 2 * j + 1 : h - 1);
    uint8_t* crRow = cr + (size_t)j * g.chromaWidth;
    uint8_t* cbRow = cb + (size_t)j * g.chromaWidth;
    for (uint32_t i = 0; i < cw; i++) {
      uint32_t x0 = 8 * i, x1 = 2 * i + 1 < w ? x0 + 4 : x0;
      int32_t b4 = top[x0] + top[x1] + bottom[x0] + bottom[x1];
      int32_t g4 = top[x0 + 1] + top[x1 + 1] + bottom[x0 + 1] + bottom[x1 + 1];
      int32_t r4 = top[x0 + 2] + top[x1 + 2] + bottom[x0 + 2] + bottom[x1 + 2];
      crRow[i] = Chroma(450 * r4, 377 * g4, 73 * b4);
      cbRow[i] = Chroma(450 * b4, 298 * g4, 152 * r4);
    }
  }
  PadPlane(cr, g.chromaWidth, g.chromaHeight, cw, ch);
  PadPlane(cb, g.chromaWidth, g.chromaHeight, cw, ch);
}
