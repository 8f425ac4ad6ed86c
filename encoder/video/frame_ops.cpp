// The plain per-frame passes, pixel by pixel.
#include "encoder/video/frame_ops.h"

void PlainLumaRow(const uint8_t* bgra, uint32_t w, uint8_t* y) {
  for (uint32_t x = 0; x < w; x++, bgra += 4) y[x] = LumaOf(bgra[0], bgra[1], bgra[2]);
}

void PlainAlphaRow(const uint8_t* bgra, uint32_t w, uint8_t* alpha) {
  for (uint32_t x = 0; x < w; x++) alpha[x] = bgra[4 * x + 3];
}

void PlainChromaRow(const uint8_t* top, const uint8_t* bottom, uint32_t w, uint8_t* cr,
                    uint8_t* cb) {
  ChromaGroups(top, bottom, w, 0, (w + 1) / 2, cr, cb);
}

uint32_t PlainCountChanged(const uint8_t* p, const uint8_t* previous, size_t n,
                           uint32_t threshold, uint32_t histogram[256]) {
  return CountChangedBytes(p, previous, 0, n, threshold, histogram);
}
