// Inverse DCT, the plain kernels and the entry points: dequantise and transform the columns, transform the rows, round with 127 and keep
// the low 8 bits. The arithmetic is 32-bit two's complement; it is done in unsigned integers so
// that damaged coefficients, whose products no longer fit, wrap instead of being undefined.
#include "codec/video/idct.h"

#include "codec/video/tables.h"
#include "codec/video/video_kernels.h"

namespace {

// 11-bit fixed-point constants: sqrt 2, 2 cos(pi/8), 2 (cos(pi/8) - cos(3pi/8)) and
// -2 (cos(pi/8) + cos(3pi/8)).
const uint32_t K1 = 2896, K2 = 3784, K3 = 2217, K4 = (uint32_t)-5352;

// The cast to int32_t makes the shift carry the sign down: 0xFFFFF800 (-2048) shifted by 11 gives
// -1, where shifting the unsigned value would give 0x1FFFFF.
inline uint32_t Shift(uint32_t v, int n) { return (uint32_t)((int32_t)v >> n); }
inline uint32_t Scale(uint32_t v, uint32_t k) { return Shift(v * k, 11); }

// One dimension over eight values s[0], s[step], ... s[7 step], written to d likewise.
inline void Transform(const uint32_t* s, size_t sStep, uint32_t* d, size_t dStep) {
  uint32_t x0 = s[0], x1 = s[sStep], x2 = s[2 * sStep], x3 = s[3 * sStep];
  uint32_t x4 = s[4 * sStep], x5 = s[5 * sStep], x6 = s[6 * sStep], x7 = s[7 * sStep];
  // Inputs 0, 2, 4 and 6 make the even half e0 to e3, the odd inputs make o4 to o7, and each
  // mirrored pair of outputs is a sum and a difference of the two. With only x0 set, every e is x0
  // and every o is 0, which is why the column shortcut in IdctPixelsPlain gives the same result as
  // this transform.
  uint32_t t10 = x0 + x4, t11 = x0 - x4, t13 = x2 + x6;
  uint32_t t12 = Scale(x2 - x6, K1) - t13;
  uint32_t e0 = t10 + t13, e3 = t10 - t13, e1 = t11 + t12, e2 = t11 - t12;
  uint32_t z13 = x5 + x3, z10 = x5 - x3, z11 = x1 + x7, z12 = x1 - x7;
  uint32_t o7 = z11 + z13;
  uint32_t z5 = Scale(z10 + z12, K2);
  uint32_t r10 = Scale(z12, K3) - z5;
  uint32_t r12 = Scale(z10, K4) + z5;
  // o6, o5 and o4 each build on the one before, so their order is fixed.
  uint32_t o6 = r12 - o7;
  uint32_t o5 = Scale(z11 - z13, K1) - o6;
  uint32_t o4 = r10 + o5;
  d[0] = e0 + o7;
  d[7 * dStep] = e0 - o7;
  d[dStep] = e1 + o6;
  d[6 * dStep] = e1 - o6;
  d[2 * dStep] = e2 + o5;
  d[5 * dStep] = e2 - o5;
  // The last pair is the other way round: output 4 takes the sum and output 3 the difference.
  d[4 * dStep] = e3 + o4;
  d[3 * dStep] = e3 - o4;
}

}  // namespace

void IdctPixelsPlain(const int16_t coefficients[64], const int32_t dequant[64], uint8_t out[64]) {
  uint32_t columns[64];
  for (int u = 0; u < 8; u++) {
    uint32_t x[8];
    bool acZero = true;
    for (int v = 0; v < 8; v++) {
      int32_t c = coefficients[8 * v + u];
      // The shift rounds down, also for negative products: coefficient -1 with factor 5000 gives
      // -5000 >> 11 = -3.
      x[v] = c == 0 ? 0 : Shift((uint32_t)c * (uint32_t)dequant[8 * v + u], 11);
      if (v > 0 && c != 0) acZero = false;
    }
    if (acZero) {
      // A column without AC entries transforms to its DC value everywhere.
      for (int v = 0; v < 8; v++) columns[8 * v + u] = x[0];
    } else {
      // Writing with step 8 puts the results back in column u, so the row pass finds each row
      // contiguous.
      Transform(x, 1, columns + u, 8);
    }
  }
  for (int v = 0; v < 8; v++) {
    uint32_t y[8];
    Transform(columns + 8 * v, 1, y, 1);
    // Adding 127 sends an exact half down: 128 becomes 0 and 129 becomes 1. A value of -256 gives
    // -1, stored as 255.
    for (int u = 0; u < 8; u++) out[8 * v + u] = (uint8_t)Shift(y[u] + 127, 8);
  }
}

void IdctWritePlain(const int16_t coefficients[64], const int32_t dequant[64], uint8_t* dst,
                    size_t pitch) {
  uint8_t pixels[64];
  IdctPixelsPlain(coefficients, dequant, pixels);
  for (int v = 0; v < 8; v++)
    for (int u = 0; u < 8; u++) dst[v * pitch + u] = pixels[8 * v + u];
}

void IdctAddPlain(const int16_t coefficients[64], const int32_t dequant[64], uint8_t* dst,
                  size_t pitch, const uint8_t* prediction, size_t predictionPitch) {
  uint8_t pixels[64];
  IdctPixelsPlain(coefficients, dequant, pixels);
  // The sum wraps, so a pixel of 255 lowers the prediction by 1, and 250 + 10 is stored as 4.
  for (int v = 0; v < 8; v++)
    for (int u = 0; u < 8; u++)
      dst[v * pitch + u] = (uint8_t)(prediction[v * predictionPitch + u] + pixels[8 * v + u]);
}

void DoubledPlain(const uint8_t half[64], uint8_t* dst, size_t pitch) {
  for (int v = 0; v < 8; v++) {
    uint8_t* row = dst + 2 * v * pitch;
    for (int u = 0; u < 8; u++) row[2 * u] = row[2 * u + 1] = half[8 * v + u];
    // The lower row copies the finished upper one, so pitch must be at least 16 or the copy would
    // run into its own source.
    for (int u = 0; u < 16; u++) row[pitch + u] = row[u];
  }
}

void IdctDoubledPlain(const int16_t coefficients[64], const int32_t dequant[64], uint8_t* dst,
                      size_t pitch) {
  uint8_t pixels[64];
  IdctPixelsPlain(coefficients, dequant, pixels);
  DoubledPlain(pixels, dst, pitch);
}

uint32_t IdctAddSadPlain(const int16_t coefficients[64], const int32_t dequant[64],
                         const uint8_t prediction[64], const uint8_t target[64]) {
  uint8_t pixels[64];
  IdctPixelsPlain(coefficients, dequant, pixels);
  uint32_t sum = 0;
  for (int i = 0; i < 64; i++) {
    // The sum wraps to 8 bits before the comparison, so the error is measured on the value
    // IdctAddPlain would store: 250 + 10 against a target of 255 counts 251, not 5.
    int32_t d = (int32_t)(uint8_t)(prediction[i] + pixels[i]) - target[i];
    sum += (uint32_t)(d < 0 ? -d : d);
  }
  return sum;
}

void InverseDctPixels(const int16_t coefficients[64], const int32_t dequant[64], uint8_t out[64]) {
  VideoKernel.idctPixels(coefficients, dequant, out);
}

// Only the low four bits of q select the table, so 16 picks the same one as 0.
void InverseDctWrite(const int16_t coefficients[64], uint32_t q, uint8_t* dst, size_t pitch) {
  VideoKernel.idctWrite(coefficients, IntraDequant.d[q & 15], dst, pitch);
}

void InverseDctAdd(const int16_t coefficients[64], uint32_t q, uint8_t* dst, size_t pitch,
                   const uint8_t* prediction, size_t predictionPitch) {
  VideoKernel.idctAdd(coefficients, InterDequant.d[q & 15], dst, pitch, prediction,
                      predictionPitch);
}

void InverseDctDoubled(const int16_t coefficients[64], uint32_t q, uint8_t* dst, size_t pitch) {
  VideoKernel.idctDoubled(coefficients, IntraDequant.d[q & 15], dst, pitch);
}
