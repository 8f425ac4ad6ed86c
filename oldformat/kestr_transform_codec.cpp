// The adapter that lets transform-coded Kestrix sound use the movie format's audio decoder.
#include "codec/audio/audio_decoder.h"
#include "oldformat/kestr_transform.h"

namespace {

void* Create(uint32_t rate, uint32_t channels, int dct) {
  return CreateAudioDecoder(rate, channels, dct ? kAudioDct : kAudioRealFft);
}

int32_t Decode(void* decoder, const uint8_t* data, const uint8_t* end, const uint8_t** ready,
               const uint8_t** next) {
  AudioBlock b = DecodeAudioBlock(static_cast<AudioDecoder*>(decoder), data, end);
  // A damaged block leaves *ready and *next unwritten, so callers must test for a negative result
  // before using either.
  if (b.damaged) return -1;
  *ready = reinterpret_cast<const uint8_t*>(b.samples);
  *next = b.next;
  return (int32_t)b.bytes;
}

uint32_t FrameBytes(void* decoder) {
  const AudioDecoder* d = static_cast<const AudioDecoder*>(decoder);
  // The overlap is not part of what one call makes ready: a 4096-byte frame with 256 overlapping
  // bytes yields at most 3840.
  return d->frameBytes - d->overlapBytes;
}

void Destroy(void* decoder) { DestroyAudioDecoder(static_cast<AudioDecoder*>(decoder)); }

// Initialised by position, so the order must match the struct's fields; static storage keeps the
// installed pointer valid.
const KestrTransformCodec kMovieAudio = {Create, Decode, FrameBytes, Destroy};

}  // namespace

void KestrUseMovieAudioDecoder() { KestrSetTransformCodec(&kMovieAudio); }
