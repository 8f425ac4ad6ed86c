// Constant tables of the audio bitstream, shared by the audio decoder and the audio encoder.
#pragma once
#include <stdint.h>

// Critical-band edges in Hz. A track uses the edges below its half rate.
enum { kAudioBandEdgeCount = 25, kAudioMaxBands = 25 };
extern const uint16_t kAudioBandEdges[kAudioBandEdgeCount];

// Coefficient run lengths in groups of 8 coefficients, chosen by a 4-bit index.
extern const uint8_t kAudioRunLengths[16];

// Spreading of masking energy across bands, indexed by (receiving band - masking band) + 3; the
// distances -3 to 6 are the only ones that spread at all.
enum { kAudioSpreadLow = -3, kAudioSpreadHigh = 6, kAudioSpreadSpan = 10 };
extern const float kAudioSpreading[kAudioSpreadSpan];

inline float AudioSpread(int distance) {
  return (distance < kAudioSpreadLow || distance > kAudioSpreadHigh)
             ? 0.0f
             : kAudioSpreading[distance - kAudioSpreadLow];
}

// Quantiser q (0 to 255) of a band: its scale 10^(q x 0.0664) and the reciprocal the encoder
// divides by.
extern const float kAudioBandScale[256];
extern const float kAudioBandStep[256];
