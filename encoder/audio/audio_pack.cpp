// Packing one coding transform: the two leading coefficients as 29-bit floats, the band
// quantisers, then the quantised coefficients in runs of groups of 8 sharing one bit width.
#include <emmintrin.h>
#include <math.h>

#include "encoder/audio/audio_encoder.h"
#include "encoder/audio/audio_encoder_internal.h"

namespace {

inline uint32_t RoundEven(float v) { return (uint32_t)_mm_cvtss_si32(_mm_set_ss(v)); }

inline uint32_t BitLength(uint32_t v) {
  uint32_t n = 0;
  while (v) {
    n++;
    v >>= 1;
  }
  return n;
}

// Coefficient powers below 10^((threshold + 2 quality) / 10) are dropped; the levels depend
// only on the quality, so they are computed again only when it changes.
void PrepareZeroLevels(AudioEncoder* e, uint32_t quality) {
  if (e->zeroLevelQuality == quality) return;
  for (uint32_t i = 0; i < e->transformLength; i++)
    e->zeroLevel[i] =
        (float)pow(10.0, ((double)e->hearingThreshold[i] + 2.0 * (double)quality) / 10.0);
  e->zeroLevelQuality = quality;
}

void QuantiseBands(AudioEncoder* e, const uint8_t choice[kAudioMaxBands]) {
  const float* c = e->coded;
  int16_t* q = e->quantised;
  q[0] = q[1] = 0;
  for (uint32_t k = 0; k < e->bandCount; k++) {
    const float step = kAudioBandStep[choice[k]];
    uint32_t i = 2 * e->bandBounds[k], end = 2 * e->bandBounds[k + 1];
    if (i < 2) i = 2;
    for (; i < end; i++)
      q[i] = c[i] * c[i] < e->zeroLevel[i] ? 0 : (int16_t)QuantiseAudioValue(c[i] * step);
  }
}

// Coefficients from 2 on, in groups of 8 (the last one shorter), each written with the bit width
// of its largest magnitude. A run covers one group, or as many groups of equal width as the
// longest fitting entry of the run-length table.
void WriteRuns(const int16_t* q, uint32_t n, BitWriter* w) {
  const uint32_t groups = (n - 2 + 7) / 8;
  uint8_t width[kAudioMaxTransformLength / 8];
  for (uint32_t g = 0; g < groups; g++) {
    uint32_t top = 0;
    for (uint32_t i = 2 + 8 * g; i < 2 + 8 * g + 8 && i < n; i++) {
      uint32_t m = (uint32_t)(q[i] < 0 ? -q[i] : q[i]);
      if (m > top) top = m;
    }
    width[g] = (uint8_t)BitLength(top);
  }
  uint32_t g = 0;
  while (g < groups) {
    const uint32_t b = width[g], remaining = groups - g;
    uint32_t same = 1;
    while (same < remaining && width[g + same] == b) same++;
    // Table entries only grow, so the first that does not fit ends the search; once an entry
    // reaches past the last group, it and every later one fit.
    int entry = -1;
    if (remaining > 1) {
      for (int i = 0; i < 16; i++) {
        uint32_t cover = kAudioRunLengths[i] < remaining ? kAudioRunLengths[i] : remaining;
        if (cover > same) break;
        entry = i;
      }
    }
    uint32_t cover = 1;
    if (entry < 0) {
      PutBits(*w, 0, 1);
    } else {
      PutBits(*w, 1 | (uint32_t)entry << 1, 5);
      cover = kAudioRunLengths[entry] < remaining ? kAudioRunLengths[entry] : remaining;
    }
    PutBits(*w, b, 4);
    if (b > 0) {
      uint32_t stop = 2 + 8 * (g + cover);
      if (stop > n) stop = n;
      for (uint32_t i = 2 + 8 * g; i < stop; i++) {
        const int32_t v = q[i];
        if (v == 0) {
          PutBits(*w, 0, b);
        } else {
          PutBits(*w, (uint32_t)(v < 0 ? -v : v) | (uint32_t)(v < 0) << b, b + 1);
        }
      }
    }
    g += cover;
  }
}

}  // namespace

uint32_t AudioFloat29Field(float x) {
  float v = fabsf(x);
  if (!(v < 8388607.5f)) v = 8388607.0f;  // the largest value whose nearest integer has 23 bits
  const uint32_t e = BitLength(RoundEven(v));
  const uint32_t m = RoundEven(ldexpf(v, 23 - (int)e));
  return e | m << 5 | (uint32_t)(x < 0.0f) << 28;
}

void PackAudioTransform(AudioEncoder* e, const uint8_t choice[kAudioMaxBands], uint32_t quality,
                        BitWriter* w) {
  const uint32_t n = e->transformLength;
  PutBits(*w, AudioFloat29Field(e->coded[0]), 29);
  PutBits(*w, AudioFloat29Field(e->coded[1]), 29);
  for (uint32_t k = 0; k < e->bandCount; k++) PutBits(*w, choice[k], 8);
  PrepareZeroLevels(e, quality);
  QuantiseBands(e, choice);
  WriteRuns(e->quantised, n, w);
}
