// The narrow dequantiser tables and the plain error kernel.
#include "encoder/video/dct_error.h"

#include "codec/video/tables.h"
#include "codec/video/video_kernels.h"

void MakeNarrowDequant(const int32_t dequant[64], NarrowDequant* n) {
  n->d = dequant;
  for (int i = 0; i < 64; i++) {
    uint32_t d = (uint32_t)dequant[i];
    // The fraction is the low 16 bits of 32 d taken as signed, the whole what is left (below
    // 2^14 for d below 2^25).
    int32_t fraction = (int32_t)((32 * d) & 0xFFFF) - (int32_t)((32 * d) & 0x8000) * 2;
    n->fraction[i] = (int16_t)fraction;
    n->whole[i] = (int16_t)(((int64_t)32 * d - fraction) / 65536);
    // |c| d <= 32766 x 2048 keeps c d >> 11 within -32767 to 32766 for either sign.
    uint32_t limit = 32766u * 2048u / d;
    bool additive = (i == 0 || i == 4 || i == 32 || i == 36);
    if (additive || limit > 32767) limit = 32767;
    n->limit[i] = (int16_t)limit;
    n->span[i] = (uint16_t)(2 * limit);
  }
}

namespace {

NarrowDequantTables MakeTables(const DequantTable& t) {
  NarrowDequantTables n;
  for (int q = 0; q < 16; q++) MakeNarrowDequant(t.d[q], &n.q[q]);
  return n;
}

}  // namespace

// Made at start-up from the shared tables.
const NarrowDequantTables IntraNarrowDequant = MakeTables(IntraDequant);
const NarrowDequantTables InterNarrowDequant = MakeTables(InterDequant);

void PlainDctTarget(const uint8_t prediction[64], const uint8_t target[64], DctTarget* t) {
  t->prediction = prediction;
  t->target = target;
  t->wide = 0;
}

uint32_t PlainDctError(const int16_t coefficients[64], const NarrowDequant* n, DctTarget* t) {
  return IdctAddSadPlain(coefficients, n->d, t->prediction, t->target);
}

void PlainDctPixels(const int16_t coefficients[64], const NarrowDequant* n, uint8_t out[64]) {
  IdctPixelsPlain(coefficients, n->d, out);
}
