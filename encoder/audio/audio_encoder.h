// Perceptual audio encoder: turns a track's 16-bit PCM into coded audio frames of either variant.
//
// Use: CreateAudioEncoder once per track; then per frame write the new PCM into the slot that
// AudioEncoderPcmSlot gives (B bytes before the first frame, B - V bytes behind the V bytes kept
// from the previous frame afterwards) and call EncodeAudioBlock with the count written. Each call
// codes one frame into the caller's buffer and says how many PCM bytes that frame accounts for.
#pragma once
#include <stdint.h>

#include "codec/audio/audio_geometry.h"

// A track's compression number: below 100 the DCT variant, 100 and above the real-FFT variant;
// its remainder by 100 is the quality (0 to 99, larger values allow more noise).
inline bool AudioCompressionIsDct(uint32_t compression) { return compression < 100; }
inline uint32_t AudioCompressionQuality(uint32_t compression) { return compression % 100; }

struct AudioEncoder {
  uint32_t transformLength;  // N
  uint32_t frameBytes;       // B
  uint32_t overlapBytes;     // V
  uint32_t transforms;       // T
  AudioVariant variant;
  uint32_t channels;
  float codingScale;         // 1 / sqrt(N)
  int16_t* window;           // B bytes: the V bytes kept from the previous frame, then new PCM
  uint32_t firstFrame;       // 1 until the first frame has been coded
  uint64_t pcmGiven;         // PCM bytes the caller has put into the window
  uint64_t pcmConsumed;      // PCM bytes reported as consumed
  uint32_t bandCount;        // K
  uint32_t bandBounds[kAudioMaxBands + 1];  // in bins; the first stays 0
  float spreadNormaliser[kAudioMaxBands];
  float* hearingThreshold;   // per coefficient, dB (infinite at 0 Hz)
  float bandFloor[kAudioMaxBands];
  int32_t* analysisInts;     // real FFT of N (analysis; also coding in the real-FFT variant)
  float* analysisFloats;
  int32_t* codingInts;       // DCT of N (DCT variant)
  float* codingFloats;
  float* history;            // per transform: previous and older magnitudes, then phases (N/2 each)
  float* analysis;           // N: the windowed spectrum of the transform being coded
  float* coded;              // N: the coefficients of the coding transform
  float* power;              // N/2 per-bin work areas of the masking model
  float* phase;
  int16_t* quantised;        // N: quantised coefficients
  float* zeroLevel;          // N: coefficient powers below which a coefficient is dropped...
  uint32_t zeroLevelQuality; // ...for this quality (all bits set: not computed yet)
};

// Whether a track with this rate and channel count can be coded and described in a movie: rates
// 1 to 65535 Hz (the track format keeps 16 bits of rate), 1 or 2 channels.
bool AudioEncoderAccepts(uint32_t rate, uint32_t channels);

// Null when AudioEncoderAccepts refuses the track or memory runs out.
AudioEncoder* CreateAudioEncoder(uint32_t rate, uint32_t channels, bool dctVariant);
void DestroyAudioEncoder(AudioEncoder* e);

// Where the next PCM goes and how many bytes fit there.
int16_t* AudioEncoderPcmSlot(AudioEncoder* e, uint32_t* roomBytes);

// A buffer of this many bytes holds any coded frame of this encoder: B + B / 2.
uint32_t AudioEncoderFrameCapacity(const AudioEncoder* e);

// Codes one frame from the window holding newBytes fresh bytes (more than the slot holds count as
// the slot's size) into out. Returns the coded size (a multiple of 4), or 0 with nothing done
// when outSize is below AudioEncoderFrameCapacity. *consumed receives the PCM bytes this frame
// accounts for: B - V, or what is still outstanding when that is less.
uint32_t EncodeAudioBlock(AudioEncoder* e, uint32_t newBytes, uint32_t quality, uint8_t* out,
                          uint32_t outSize, uint32_t* consumed);
