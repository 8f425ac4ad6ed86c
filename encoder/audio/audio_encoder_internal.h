// Stages of coding one audio transform, in the order they run.
#pragma once
#include <stdint.h>

#include "codec/audio/audio_tables.h"
#include "encoder/video/bitwriter.h"

struct AudioEncoder;

// The transform's samples as floats: the h available ones, then the last one repeated up to N
// (zeros when none is available).
void LoadAudioSamples(const AudioEncoder* e, uint32_t t, uint32_t h, float* x);

// Analysis of transform t from its samples: the windowed spectrum (left in e->analysis) and the
// masking model's allowed noise power per band.
void AnalyseAudioTransform(AudioEncoder* e, uint32_t t, const float* samples, float quality,
                           float allowed[kAudioMaxBands]);

// Each band's quantiser: the coarsest whose error on the analysis spectrum stays within the
// allowed noise, then raised to the band's floor.
void ChooseBandQuantisers(const AudioEncoder* e, const float allowed[kAudioMaxBands],
                          float quality, uint8_t choice[kAudioMaxBands]);

// Writes the coding transform (e->coded): the two leading coefficients, the band quantisers and
// the quantised coefficients in runs.
void PackAudioTransform(AudioEncoder* e, const uint8_t choice[kAudioMaxBands], uint32_t quality,
                        BitWriter* w);

// The 29-bit float field of a value (clamped below 2^23, the largest the field holds).
uint32_t AudioFloat29Field(float x);

// Rounds half away from zero and clamps to -32767 to 32767.
inline float QuantiseAudioValue(float v) {
  if (!(v < 32767.0f)) return v != v ? 0.0f : 32767.0f;
  if (!(v > -32767.0f)) return -32767.0f;
  float t = (float)(int32_t)v;  // exact: |v| < 2^15
  float f = v - t;
  if (f >= 0.5f) return t + 1.0f;
  if (f <= -0.5f) return t - 1.0f;
  return t;
}
