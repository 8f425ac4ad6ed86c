// Coefficient syntax of a coded audio transform: the two leading coefficients as 29-bit floats,
// one quantiser per band, then runs of coefficients sharing one bit width.
#include <math.h>
#include <string.h>

#include "codec/audio/audio_decoder.h"
#include "codec/audio/audio_frame_internal.h"
#include "codec/audio/audio_tables.h"

float AudioFloat29Value(uint32_t field) {
  uint32_t e = field & 31, m = (field >> 5) & 0x7FFFFF;
  if (e > 23) return 0.0f;
  float v = ldexpf((float)m, (int)e - 23);  // exact: m has at most 24 significant bits
  return (field >> 28) & 1 ? -v : v;
}

void ReadAudioCoefficients(BitReader* r, const AudioDecoder* d, float* out) {
  const uint32_t n = d->transformLength, k = d->bandCount;
  out[0] = AudioFloat29Value(BitRead(*r, 29));
  out[1] = AudioFloat29Value(BitRead(*r, 29));
  float scales[kAudioMaxBands];
  for (uint32_t i = 0; i < k; i++) scales[i] = kAudioBandScale[BitRead(*r, 8)];

  // Band b starts at coefficient 2 x bound[b]; the scale changes as the walk reaches each start.
  // Bounds rise strictly for every rate the format holds, so one band starts at a coefficient at
  // most; the loops still move past any empty band rather than fall out of step.
  float scale = 0.0f;
  uint32_t band = 0;
  uint32_t j = 2;
  while (j < n) {
    uint32_t run = 8;
    if (BitRead(*r, 1)) run = 8u * kAudioRunLengths[BitRead(*r, 4)];
    if (run > n - j) run = n - j;
    const uint32_t stop = j + run;
    const uint32_t width = BitRead(*r, 4);
    if (width == 0) {
      memset(out + j, 0, run * sizeof(float));
      while (band < k && 2 * d->bandBounds[band] < stop) scale = scales[band++];
      j = stop;
      continue;
    }
    for (; j < stop; j++) {
      while (band < k && 2 * d->bandBounds[band] <= j) scale = scales[band++];
      uint32_t mag = BitRead(*r, width);
      float v = 0.0f;
      if (mag != 0) {
        v = (float)mag * scale;
        if (BitRead(*r, 1)) v = -v;
      }
      out[j] = v;
    }
  }
}
