// The conversion works in bands of row pairs, each converting its picture rows for Y and alpha
// and its chroma rows, padded to the right; then the rows below the picture are padded. A last
// odd column or row counts its pixels twice.
#include "encoder/writer/bgra_convert.h"

#include <stddef.h>
#include <string.h>

#include "encoder/video/worker_stage.h"

namespace {

inline const uint8_t* Row(const uint8_t* pixels, int32_t pitch, uint32_t r) {
  return pixels + (ptrdiff_t)pitch * (ptrdiff_t)r;
}

// Cr and Cb of one 2x2 group from its sums; the division truncates toward zero and the result
// is kept modulo 256.
inline uint8_t Chroma(int32_t a, int32_t b, int32_t c) { return (uint8_t)((a - b - c) / 4096 + 128); }

struct Conversion {
  uint8_t *alpha, *y, *cr, *cb;
  const uint8_t* pixels;
  int32_t pitch;
  const VideoGeometry* g;
  uint32_t bands;
};

// Band k: the chroma rows from ch x k / bands on and the two picture rows of each, their
// padding to the right included. Bands write rows of their own only.
void ConvertBand(const void* params, uint32_t k) {
  const Conversion& c = *(const Conversion*)params;
  const VideoGeometry& g = *c.g;
  const uint32_t w = g.width, h = g.height, cw = (w + 1) / 2, ch = (h + 1) / 2;
  uint32_t j0 = ch * k / c.bands, j1 = ch * (k + 1) / c.bands;
  uint32_t r1 = 2 * j1 < h ? 2 * j1 : h;
  for (uint32_t r = 2 * j0; r < r1; r++) {
    const uint8_t* p = Row(c.pixels, c.pitch, r);
    uint8_t* yr = c.y + (size_t)r * g.codedWidth;
    for (uint32_t x = 0; x < w; x++, p += 4)
      yr[x] = (uint8_t)(((100 * p[0] + 516 * p[1] + 263 * p[2]) >> 10) + 16);
    memset(yr + w, yr[w - 1], g.codedWidth - w);
    if (c.alpha) {
      p = Row(c.pixels, c.pitch, r);
      uint8_t* ar = c.alpha + (size_t)r * g.codedWidth;
      for (uint32_t x = 0; x < w; x++) ar[x] = p[4 * x + 3];
      memset(ar + w, ar[w - 1], g.codedWidth - w);
    }
  }
  if (!c.cr || !c.cb) return;
  for (uint32_t j = j0; j < j1; j++) {
    const uint8_t* top = Row(c.pixels, c.pitch, 2 * j);
    const uint8_t* bottom = Row(c.pixels, c.pitch, 2 * j + 1 < h ? 2 * j + 1 : h - 1);
    uint8_t* crRow = c.cr + (size_t)j * g.chromaWidth;
    uint8_t* cbRow = c.cb + (size_t)j * g.chromaWidth;
    for (uint32_t i = 0; i < cw; i++) {
      uint32_t x0 = 8 * i, x1 = 2 * i + 1 < w ? x0 + 4 : x0;
      int32_t b4 = top[x0] + top[x1] + bottom[x0] + bottom[x1];
      int32_t g4 = top[x0 + 1] + top[x1 + 1] + bottom[x0 + 1] + bottom[x1 + 1];
      int32_t r4 = top[x0 + 2] + top[x1 + 2] + bottom[x0 + 2] + bottom[x1 + 2];
      crRow[i] = Chroma(450 * r4, 377 * g4, 73 * b4);
      cbRow[i] = Chroma(450 * b4, 298 * g4, 152 * r4);
    }
    memset(crRow + cw, crRow[cw - 1], g.chromaWidth - cw);
    memset(cbRow + cw, cbRow[cw - 1], g.chromaWidth - cw);
  }
}

// The last row repeated down to the plane's rows.
void PadRows(uint8_t* plane, uint32_t stride, uint32_t rows, uint32_t height) {
  for (uint32_t r = height; r < rows; r++)
    memcpy(plane + (size_t)r * stride, plane + (size_t)(height - 1) * stride, stride);
}

}  // namespace

void ConvertBgraToYuva(uint8_t* alpha, uint8_t* y, uint8_t* cr, uint8_t* cb,
                       const uint8_t* pixels, int32_t pitch, const VideoGeometry& g) {
  const uint32_t ch = (g.height + 1) / 2;
  // Bands of about 16 chroma rows, side by side on the worker threads.
  Conversion c = {alpha, y, cr, cb, pixels, pitch, &g, (ch + 15) / 16};
  RunStage(ConvertBand, &c, c.bands);
  PadRows(y, g.codedWidth, g.codedHeight, g.height);
  if (alpha) PadRows(alpha, g.codedWidth, g.codedHeight, g.height);
  if (!cr || !cb) return;
  PadRows(cr, g.chromaWidth, g.chromaHeight, ch);
  PadRows(cb, g.chromaWidth, g.chromaHeight, ch);
}
