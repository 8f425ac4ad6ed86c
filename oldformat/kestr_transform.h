// The seam to the transform audio decoder of the movie format, which decodes transform-coded
// Kestrix sound chunks. The decoder lives in the codec library; whoever links both installs an
// adapter here once at start-up. Until then transform-coded chunks decode to nothing, as they do
// when a decoder cannot be created.
#pragma once
#include <stdint.h>

struct KestrTransformCodec {
  // A decoder for a track of `rate` Hz and 1 or 2 channels; dct selects the DCT variant (else the
  // real-FFT variant). Null when it cannot be made.
  void* (*create)(uint32_t rate, uint32_t channels, int dct);
  // Decodes the coded frame at data, reading nothing at or past end. Returns the bytes of 16-bit
  // PCM made ready at *ready and sets *next to the frame's end; a negative result for a frame
  // that is damaged or does not fit before end.
  int32_t (*decode)(void* decoder, const uint8_t* data, const uint8_t* end, const uint8_t** ready,
                    const uint8_t** next);
  // The most bytes one decode call makes ready.
  uint32_t (*frameBytes)(void* decoder);
  void (*destroy)(void* decoder);
};

// Installs the codec (null removes it). Decoders already made by open handles must come from the
// same codec, so install it before the first open.
void KestrSetTransformCodec(const KestrTransformCodec* codec);
const KestrTransformCodec* KestrGetTransformCodec();

// Installs the adapter over the movie format's audio decoder (library oldformat_kestrix_audio).
void KestrUseMovieAudioDecoder();
