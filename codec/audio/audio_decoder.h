// Audio decoder: one record per played track, made with the track's rate, channel count and
// variant; each DecodeAudioBlock call decodes one coded frame of a packet into 16-bit PCM.
//
// A frame yields B - V bytes: the last V bytes of every frame are held back and cross-faded into
// the start of the next one, so the first frame comes out whole at its start and every later one
// starts with the fade from the previous frame's tail.
#pragma once
#include <stdint.h>

#include "codec/audio/audio_geometry.h"

struct AudioDecoder {
  uint32_t transformLength;  // N
  float outputScale;         // 2 / sqrt(N)
  uint32_t frameBytes;       // B
  uint32_t overlapBytes;     // V
  uint32_t transforms;       // T
  int16_t* output;           // B bytes of 16-bit samples, interleaved when stereo
  uint32_t firstFrame;       // 1 until the first frame has been decoded
  uint32_t bandCount;        // K
  uint32_t bandBounds[kAudioMaxBands + 1];
  int32_t* fftInts;          // transform work tables (fft.h)
  float* fftFloats;
  float* coefficients;       // N x T values: the frame being decoded, in place
  int16_t* tail;             // the last V bytes of the previous frame's output
  AudioVariant variant;
  uint32_t channels;
};

struct AudioBlock {
  const int16_t* samples;  // the decoder's output buffer
  uint32_t bytes;          // bytes ready at its start: B - V
  const uint8_t* next;     // the word after the frame's last word; never past the packet's end
  bool damaged;            // the frame wanted bits past the packet's end (they read as zero)
};

// Null when memory runs out or when the format cannot describe the track (see
// ComputeAudioGeometry). The rate and channel count are the file's.
AudioDecoder* CreateAudioDecoder(uint32_t rate, uint32_t channels, AudioVariant variant);
void DestroyAudioDecoder(AudioDecoder* d);

// Decodes the frame starting at data and never reads at or past end. A damaged frame still
// yields B - V bytes of bounded samples; callers stop taking frames from a packet once `next`
// reaches its end.
AudioBlock DecodeAudioBlock(AudioDecoder* d, const uint8_t* data, const uint8_t* end);
