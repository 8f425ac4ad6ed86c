// Forward DCT in 32-bit integers with 11-bit fixed-point constants. The products of the odd and
// even parts are taken in 64 bits before the shift: a block of extreme values (rows of 0 and 255
// alternating) drives them past 32 bits, and everything else is the same either way.
#include "encoder/video/forward_dct.h"

#include "codec/video/tables.h"
#include "encoder/video/block_ops.h"

namespace {

// 0.707107, 0.382683, 0.541196 and 1.306563 times 2048.
const int64_t C1 = 1448, C2 = 784, C3 = 1108, C4 = 2676;

inline int32_t Scale(int32_t v, int64_t c) { return (int32_t)(((int64_t)v * c) >> 11); }

// One pass over eight values s[0], s[step], ...; the results go to d likewise.
inline void Pass(const int32_t* s, int step, int32_t* d) {
  int32_t x0 = s[0], x1 = s[step], x2 = s[2 * step], x3 = s[3 * step];
  int32_t x4 = s[4 * step], x5 = s[5 * step], x6 = s[6 * step], x7 = s[7 * step];
  int32_t s07 = x0 + x7, d07 = x0 - x7, s16 = x1 + x6, d16 = x1 - x6;
  int32_t s25 = x2 + x5, d25 = x2 - x5, s34 = x3 + x4, d34 = x3 - x4;
  int32_t t10 = s07 + s34, t13 = s07 - s34, t11 = s16 + s25, t12 = s16 - s25;
  d[0] = t10 + t11;
  d[4 * step] = t10 - t11;
  int32_t z1 = Scale(t12 + t13, C1);
  d[2 * step] = t13 + z1;
  d[6 * step] = t13 - z1;
  int32_t p10 = d34 + d25, p11 = d25 + d16, p12 = d16 + d07;
  int32_t z5 = Scale(p10 - p12, C2);
  int32_t z2 = Scale(p10, C3) + z5;
  int32_t z4 = Scale(p12, C4) + z5;
  int32_t z3 = Scale(p11, C1);
  int32_t z11 = d07 + z3, z13 = d07 - z3;
  d[5 * step] = z13 + z2;
  d[3 * step] = z13 - z2;
  d[step] = z11 + z4;
  d[7 * step] = z11 - z4;
}

// Rows (inputs times 256), then columns.
void Transform(int32_t block[64], int32_t out[64]) {
  int32_t rows[64];
  for (int v = 0; v < 8; v++) Pass(block + 8 * v, 1, rows + 8 * v);
  for (int u = 0; u < 8; u++) Pass(rows + u, 8, out + u);
}

// The single-precision value of 2^35 / (4096 s(q) M a(u) a(v)), the quotient in double precision,
// rounded to the nearest integer with halves upward: the same numbers as the dequantisers'.
QuantReciprocal MakeReciprocal(const uint8_t (&base)[8][8]) {
  QuantReciprocal t = {};
  for (int q = 0; q < 16; q++)
    for (int v = 0; v < 8; v++)
      for (int u = 0; u < 8; u++) {
        double divisor =
            4096.0 * QuantiserScale[q] * base[v][u] * DctAxisScale[u] * DctAxisScale[v];
        float single = (float)(34359738368.0 / divisor);
        t.r[q][8 * v + u] = (uint32_t)((double)single + 0.5);
      }
  return t;
}

}  // namespace

// Made at start-up from the shared constants (SSE2 doubles in every build give the same bits).
const QuantReciprocal IntraReciprocal = MakeReciprocal(IntraBaseMatrix);
const QuantReciprocal InterReciprocal = MakeReciprocal(InterBaseMatrix);

void PlainForwardDctPixels(const uint8_t pixels[64], int32_t out[64]) {
  int32_t in[64];
  for (int i = 0; i < 64; i++) in[i] = (int32_t)pixels[i] * 256;
  Transform(in, out);
}

void PlainForwardDctResidue(const int8_t residue[64], int32_t out[64]) {
  int32_t in[64];
  for (int i = 0; i < 64; i++) in[i] = (int32_t)residue[i] * 256;
  Transform(in, out);
}

void ForwardDctPixels(const uint8_t pixels[64], int32_t out[64]) {
  Dsp().forwardDctPixels(pixels, out);
}

void ForwardDctResidue(const int8_t residue[64], int32_t out[64]) {
  Dsp().forwardDctResidue(residue, out);
}

void PlainQuantise(const uint32_t* r, const int32_t t[64], int16_t out[64]) {
  for (int i = 0; i < 64; i++)
    out[i] = (int16_t)(((int64_t)t[i] * r[i] + 536870911) >> 30);
}

void PlainQuantiseStart(const int32_t t[64], QuantiseInput* in) { in->t = t; }

uint64_t PlainQuantiseNext(const uint32_t* r, QuantiseInput* in, int16_t out[64]) {
  PlainQuantise(r, in->t, out);
  return PlainCoefficientBits(out);
}

void QuantiseStart(const int32_t t[64], QuantiseInput* in) { Dsp().quantiseStart(t, in); }

uint64_t QuantiseNext(const uint32_t reciprocal[64], QuantiseInput* in, int16_t out[64]) {
  return Dsp().quantiseNext(reciprocal, in, out);
}

void QuantiseIntra(uint32_t q, const int32_t t[64], int16_t out[64]) {
  Dsp().quantise(IntraReciprocal.r[q & 15], t, out);
}

void QuantiseInter(uint32_t q, const int32_t t[64], int16_t out[64]) {
  Dsp().quantise(InterReciprocal.r[q & 15], t, out);
}

bool AcZero(const int16_t block[64]) {
  for (int i = 1; i < 64; i++)
    if (block[i] != 0) return false;
  return true;
}
