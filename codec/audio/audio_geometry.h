// Frame geometry of an audio track: lengths, bands and band bounds, from its rate, channel count
// and variant. Decoder and encoder derive it the same way.
#pragma once
#include <stdint.h>

#include "codec/audio/audio_tables.h"

enum AudioVariant { kAudioDct = 0, kAudioRealFft = 1 };

enum { kAudioMaxRate = 0xFFFF, kAudioMaxChannels = 2, kAudioMaxFrameLength = 2048,
       kAudioMaxTransformLength = 4096 };

struct AudioGeometry {
  uint32_t frameLength;      // L: samples per channel in a frame
  uint32_t transformLength;  // N
  uint32_t transforms;       // T: transforms per coded frame
  uint32_t bandRate;         // R': the rate the bands are laid over
  uint32_t halfRate;         // H = (R' + 1) / 2
  uint32_t bandCount;        // K
  uint32_t frameBytes;       // B: bytes of 16-bit PCM per frame
  uint32_t overlapBytes;     // V = B / 16: held back and cross-faded into the next frame
  // Bounds in bins (pairs of coefficients); band i covers bins bounds[i] to bounds[i+1] - 1.
  uint32_t bounds[kAudioMaxBands + 1];
};

// False when the track format cannot describe such a track: a rate above kAudioMaxRate (the
// format keeps the rate in 16 bits) or a channel count other than 1 or 2. The decoder raises a
// first bound of 0 to 1 (raiseFirstBound); the encoder keeps it, which gives the same bands from
// coefficient 2 on.
bool ComputeAudioGeometry(uint32_t rate, uint32_t channels, AudioVariant variant,
                          bool raiseFirstBound, AudioGeometry* g);
