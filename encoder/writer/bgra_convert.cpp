// The conversion works in bands of row pairs, each converting its picture rows for Y and alpha
// and its chroma rows, padded to the right; then the rows below the picture are padded. A last
// odd column or row counts its pixels twice.
#include "encoder/writer/bgra_convert.h"

#include <stddef.h>
#include <string.h>

#include "encoder/video/block_ops.h"
#include "encoder/video/worker_stage.h"

namespace {

inline const uint8_t* Row(const uint8_t* pixels, int32_t pitch, uint32_t r) {
  return pixels + (ptrdiff_t)pitch * (ptrdiff_t)r;
}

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
  const EncoderDsp& dsp = Dsp();
  // Most pictures fill their coded width and chroma width: no padding to the right.
  const bool padY = g.codedWidth > w, padC = g.chromaWidth > cw;
  for (uint32_t r = 2 * j0; r < r1; r++) {
    const uint8_t* p = Row(c.pixels, c.pitch, r);
    uint8_t* yr = c.y + (size_t)r * g.codedWidth;
    dsp.lumaRow(p, w, yr);
    if (padY) memset(yr + w, yr[w - 1], g.codedWidth - w);
    if (c.alpha) {
      uint8_t* ar = c.alpha + (size_t)r * g.codedWidth;
      dsp.alphaRow(p, w, ar);
      if (padY) memset(ar + w, ar[w - 1], g.codedWidth - w);
    }
  }
  if (!c.cr || !c.cb) return;
  for (uint32_t j = j0; j < j1; j++) {
    const uint8_t* top = Row(c.pixels, c.pitch, 2 * j);
    const uint8_t* bottom = Row(c.pixels, c.pitch, 2 * j + 1 < h ? 2 * j + 1 : h - 1);
    uint8_t* crRow = c.cr + (size_t)j * g.chromaWidth;
    uint8_t* cbRow = c.cb + (size_t)j * g.chromaWidth;
    dsp.chromaRow(top, bottom, w, crRow, cbRow);
    if (!padC) continue;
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
