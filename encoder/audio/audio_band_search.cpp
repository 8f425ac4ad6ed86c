// Band quantisers: a bisection over 0 to 255 for the coarsest step whose error stays within the
// noise the masking model allows, then a floor that keeps steps from going finer than the
// threshold of hearing (plus the quality) makes useful.
#include <emmintrin.h>

#include "encoder/audio/audio_encoder.h"
#include "encoder/audio/audio_encoder_internal.h"

namespace {

float BandError(const float* a, uint32_t first, uint32_t last, uint32_t q) {
  const float g = kAudioBandScale[q], f = kAudioBandStep[q];
  float err = 0.0f;
  for (uint32_t b = first; b < last; b++) {
    const float re = a[2 * b], im = a[2 * b + 1];
    const float dr = QuantiseAudioValue(re * f) * g - re;
    const float di = QuantiseAudioValue(im * f) * g - im;
    err += dr * dr + di * di;
  }
  return err;
}

}  // namespace

void ChooseBandQuantisers(const AudioEncoder* e, const float allowed[kAudioMaxBands],
                          float quality, uint8_t choice[kAudioMaxBands]) {
  for (uint32_t k = 0; k < e->bandCount; k++) {
    const uint32_t first = e->bandBounds[k], last = e->bandBounds[k + 1];
    uint32_t q = 128, low = 0, high = 256, pick = 0;
    float best = 0.0f;
    for (;;) {
      const float err = BandError(e->analysis, first, last, q);
      if (err <= allowed[k]) {
        low = q;
        if (err >= best) {
          pick = q;
          best = err;
        }
      } else {
        high = q;
      }
      const uint32_t next = (low + high) / 2;
      if (next == q) break;
      q = next;
    }
    if (pick < 255) {
      const float x = e->bandFloor[k] + quality;
      if ((float)pick * 0.664f < x) {
        const float raised = (x + 0.3319f) * 1.5060241f;
        pick = raised >= 255.0f ? 255 : raised <= 0.0f ? 0 : (uint32_t)_mm_cvtss_si32(_mm_set_ss(raised));
      }
    }
    choice[k] = (uint8_t)pick;
  }
}
