// From inverse-transformed values to the 16-bit samples a track plays, and the cross-fade that
// hides the seam between consecutive frames.
#include <emmintrin.h>
#include <string.h>

#include "codec/audio/audio_decoder.h"
#include "codec/audio/audio_frame_internal.h"

namespace {

// Rounds to the nearest integer, halves to even (the SSE default in both builds), after clamping
// in the float domain: converting an out-of-range float is undefined. NaN cannot come out of a
// decoded frame, but would land on -32768 rather than anywhere undefined.
inline int16_t ToSample(float v) {
  if (!(v > -32768.0f)) v = -32768.0f;
  if (!(v < 32767.0f)) v = 32767.0f;
  return (int16_t)_mm_cvtss_si32(_mm_set_ss(v));
}

// Division by a positive n rounding toward minus infinity.
inline int32_t FloorDiv(int32_t a, int32_t n) {
  int32_t q = a / n;
  return (a % n != 0 && a < 0) ? q - 1 : q;
}

}  // namespace

void StoreAudioSamples(AudioDecoder* d) {
  const uint32_t n = d->transformLength;
  const float s = d->outputScale;
  const float* c = d->coefficients;
  int16_t* out = d->output;
  if (d->transforms == 1) {
    for (uint32_t i = 0; i < n; i += 2) {
      out[i] = ToSample(c[i] * s);
      out[i + 1] = ToSample(c[i + 1] * s);
    }
  } else {  // two DCT transforms: channel 0 then channel 1, stored as left and right pairs
    const float* right = c + n;
    for (uint32_t i = 0; i < n; i++) {
      out[2 * i] = ToSample(c[i] * s);
      out[2 * i + 1] = ToSample(right[i] * s);
    }
  }
}

void CrossFadeAudio(AudioDecoder* d) {
  const int32_t n = (int32_t)(d->overlapBytes / 2);
  int16_t* out = d->output;
  if (d->firstFrame) {
    d->firstFrame = 0;
  } else {
    // The weights advance per stored value, so a stereo pair's channels get neighbouring weights.
    for (int32_t i = 0; i < n; i++)
      out[i] = (int16_t)FloorDiv(d->tail[i] * (n - i) + out[i] * i, n);
  }
  memcpy(d->tail, out + (d->frameBytes - d->overlapBytes) / 2, d->overlapBytes);
}
