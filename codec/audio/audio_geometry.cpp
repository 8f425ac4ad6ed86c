/*
 * Turns a track's rate, channel count and variant into frame sizes and band bounds in one pass,
 * leaving the result untouched when it refuses the track.
 */
#include "codec/audio/audio_geometry.h"

bool ComputeAudioGeometry(uint32_t rate, uint32_t channels, AudioVariant variant,
                          bool raiseFirstBound, AudioGeometry* g) {
  if (rate > kAudioMaxRate || channels < 1 || channels > kAudioMaxChannels) return false;
  const bool dct = variant == kAudioDct;
  g->frameLength = rate >= 44100 ? 2048 : rate >= 22050 ? 1024 : 512;
  g->transformLength = dct ? g->frameLength : g->frameLength * channels;
  g->transforms = dct ? channels : 1;
  g->bandRate = dct ? rate : rate * channels;
  g->halfRate = (g->bandRate + 1) / 2;
  g->frameBytes = 2 * g->frameLength * channels;
  g->overlapBytes = g->frameBytes / 16;
  uint32_t k = 0;
  while (k < kAudioBandEdgeCount && kAudioBandEdges[k] < g->halfRate) k++;
  g->bandCount = k;
  const uint32_t bins = g->transformLength / 2;
  for (uint32_t i = 0; i < k; i++) {
    // Scales an edge in Hz to a bin, rounding down: with halfRate 22050 and 1024 bins, 100 Hz
    // gives bin 4.
    uint32_t b = kAudioBandEdges[i] * bins / g->halfRate;
    g->bounds[i] = (b == 0 && raiseFirstBound) ? 1 : b;
  }
  g->bounds[k] = bins;
  return true;
}
