// The masking model: how much quantisation noise each critical band of a transform can hide.
// Tonal bands (predictable from the two previous frames) mask less than noisy ones; masking
// spreads to neighbouring bands; quality lowers the margin the model keeps.
#include <math.h>
#include <string.h>

#include "codec/audio/fft.h"
#include "encoder/audio/audio_encoder.h"
#include "encoder/audio/audio_encoder_internal.h"

void LoadAudioSamples(const AudioEncoder* e, uint32_t t, uint32_t h, float* x) {
  const uint32_t n = e->transformLength;
  const uint32_t stride = e->variant == kAudioDct ? e->channels : 1;
  const int16_t* s = e->window + (e->variant == kAudioDct ? t : 0);
  if (h > n) h = n;
  for (uint32_t i = 0; i < h; i++) x[i] = (float)s[i * stride];
  const float last = h > 0 ? x[h - 1] : 0.0f;
  for (uint32_t i = h; i < n; i++) x[i] = last;
}

namespace {

inline float Fade(float c) { return c * c * (3.0f - 2.0f * c); }

inline float Faded(float v, float c) {
  float p = v * Fade(c);
  return (p >= -0.001f && p <= 0.001f) ? 0.0f : p;
}

// Smooth fades over the first and last N/32 values keep the analysis free of edge leakage.
void WindowAnalysis(float* x, uint32_t n) {
  const uint32_t m = n / 32;
  for (uint32_t i = 0; i < m; i++) {
    x[i] = Faded(x[i], (float)i / (float)m);
    x[n - m + i] = Faded(x[n - m + i], (float)(m - i) / (float)m);
  }
}

// Tonality of one band from how well the two previous frames predict each bin's magnitude and
// phase; the history of every bin moves on by one frame.
float BandTonality(float* hist, uint32_t bins, uint32_t first, uint32_t last, const float* power,
                   const float* phase) {
  float* magPrev = hist;
  float* magOld = hist + bins;
  float* phPrev = hist + 2 * bins;
  float* phOld = hist + 3 * bins;
  float sumR = 0.0f, sumRT = 0.0f;
  for (uint32_t k = first; k < last; k++) {
    const float r = sqrtf(power[k]), phi = phase[k];
    const float pm = 2.0f * magPrev[k] - magOld[k];
    const float pp = 2.0f * phPrev[k] - phOld[k];
    const float den = r + fabsf(pm);
    float u = 0.5f;
    if (den >= 2.5f) {
      const float dm = pm - r, dp = pp - phi;
      u = sqrtf(dm * dm + dp * dp) / den;
      if (u > 0.5f || u < 0.05f) u = 0.5f;
    }
    const float tonality = -0.43f * (float)log((double)u) - 0.29f;
    magOld[k] = magPrev[k];
    magPrev[k] = r;
    phOld[k] = phPrev[k];
    phPrev[k] = phi;
    sumR += r;
    sumRT += r * tonality;
  }
  if (sumR < 2.5f * (float)(last - first)) return 0.0f;
  return sumRT / sumR;
}

}  // namespace

void AnalyseAudioTransform(AudioEncoder* e, uint32_t t, const float* samples, float quality,
                           float allowed[kAudioMaxBands]) {
  const uint32_t n = e->transformLength, bins = n / 2, k = e->bandCount;
  float* a = e->analysis;
  memcpy(a, samples, n * sizeof(float));
  WindowAnalysis(a, n);
  RealFft(n, 1, a, e->analysisInts, e->analysisFloats);
  for (uint32_t i = 0; i < n; i++) a[i] *= e->codingScale;
  a[0] = 1.0f;  // the DC bin and the middle value are coded apart from the bands
  a[1] = 0.0f;

  float* power = e->power;
  float* phase = e->phase;
  power[0] = 1.0f;
  phase[0] = 0.0f;
  for (uint32_t b = 1; b < bins; b++) {
    const float re = a[2 * b], im = a[2 * b + 1];
    const float p = re * re + im * im;
    if (p <= 0.0005f) {
      power[b] = 0.0005f;
      phase[b] = 0.0f;
    } else {
      power[b] = p;
      phase[b] = (float)atan2(-(double)im, (double)re);
    }
  }

  float energy[kAudioMaxBands], tonal[kAudioMaxBands];
  float* hist = e->history + (size_t)t * 4 * bins;
  for (uint32_t i = 0; i < k; i++) {
    const uint32_t first = e->bandBounds[i], last = e->bandBounds[i + 1];
    float sum = 0.0f;
    for (uint32_t b = first; b < last; b++) sum += power[b];
    energy[i] = sum;
    tonal[i] = sum * BandTonality(hist, bins, first, last, power, phase);
  }

  const float margin = 12.0f - (quality < 12.0f ? quality : 12.0f);
  for (uint32_t r = 0; r < k; r++) {
    float se = 0.0f, st = 0.0f;
    for (uint32_t i = 0; i < k; i++) {
      const float s = AudioSpread((int)r - (int)i);
      se += energy[i] * s;
      st += tonal[i] * s;
    }
    float c = 0.0f;
    if (se > 0.0005f) {
      c = st / se;
      c = c < 0.0f ? 0.0f : c > 1.0f ? 1.0f : c;
    }
    const float offset = c * ((float)r + 14.5f) + 5.5f * (1.0f - c) + margin;
    const float level = se > 0.0f ? 10.0f * (float)log10((double)se) : -1000.0f;
    allowed[r] = level < offset
                     ? 0.0f
                     : (float)pow(10.0, (double)(level - offset) / 10.0) * e->spreadNormaliser[r];
  }
}
