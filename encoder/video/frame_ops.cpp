// The plain per-frame passes, pixel by pixel.
#include "encoder/video/frame_ops.h"

// Scalar loops, or calls to the header's inline helpers, give each result byte by byte; the AVX2
// kernels hand them short rows and leftover bytes.
void PlainLumaRow(const uint8_t* bgra, uint32_t w, uint8_t* y) {
  for (uint32_t x = 0; x < w; x++, bgra += 4) y[x] = LumaOf(bgra[0], bgra[1], bgra[2]);
}

void PlainAlphaRow(const uint8_t* bgra, uint32_t w, uint8_t* alpha) {
  for (uint32_t x = 0; x < w; x++) alpha[x] = bgra[4 * x + 3];
}

void PlainChromaRow(const uint8_t* top, const uint8_t* bottom, uint32_t w, uint8_t* cr,
                    uint8_t* cb) {
  // Rounding up gives a last odd column its own group: w = 5 writes three bytes to each plane.
  ChromaGroups(top, bottom, w, 0, (w + 1) / 2, cr, cb);
}

uint32_t PlainCountChanged(const uint8_t* p, const uint8_t* previous, size_t n,
                           uint32_t threshold, uint32_t histogram[256]) {
  return CountChangedBytes(p, previous, 0, n, threshold, histogram);
}

uint32_t PlainCountColours(const uint8_t* plane, const uint8_t* reference, size_t from, size_t to,
                           uint32_t histogram[256]) {
  uint32_t counted = 0;
  // 256 equals no byte value; a later start reads its real neighbour, so counts over adjoining
  // ranges add up to one whole pass.
  uint32_t before = from == 0 ? 256 : plane[from - 1];  // the first byte always differs
  for (size_t i = from; i < to; i++) {
    uint32_t v = plane[i];
    bool counts = v != before;
    if (counts && reference) {
      int32_t d = (int32_t)v - reference[i];
      counts = d > 1 || d < -1;
    }
    if (counts) {
      histogram[v]++;
      counted++;
    }
    // Updated even for uncounted bytes, so the comparison is with the immediate neighbour.
    before = v;
  }
  return counted;
}
