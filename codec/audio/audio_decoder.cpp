// The audio decoder's record and its frame loop: parse, inverse transform, store, cross-fade.
#include "codec/audio/audio_decoder.h"

#include <math.h>
#include <string.h>

#include "codec/audio/audio_frame_internal.h"
#include "codec/audio/fft.h"
#include "include/qelutil.h"

AudioDecoder* CreateAudioDecoder(uint32_t rate, uint32_t channels, AudioVariant variant) {
  AudioGeometry g;
  if (!ComputeAudioGeometry(rate, channels, variant, true, &g)) return nullptr;
  const uint32_t n = g.transformLength;
  // The DCT needs the larger cosine table: for n = 2048 it takes 2560 floats, against 1024 for the
  // real FFT.
  const uint32_t floats = variant == kAudioDct ? RealDctFloatTableSize(n) : RealFftFloatTableSize(n);
  void* output = nullptr;
  void* tail = nullptr;
  void* ints = nullptr;
  void* table = nullptr;
  void* coefficients = nullptr;
  BatchAlloc(&output, g.frameBytes);
  BatchAlloc(&tail, g.overlapBytes);
  BatchAlloc(&ints, AudioFftIntTableSize(n) * sizeof(int32_t));
  BatchAlloc(&table, floats * sizeof(float));
  BatchAlloc(&coefficients, n * g.transforms * sizeof(float));
  // The five buffers and the record come from one commit, so their pointers are used only after it
  // succeeds, and freeing the record releases them all.
  AudioDecoder* d = (AudioDecoder*)BatchAllocCommit(sizeof(AudioDecoder));
  if (!d) return nullptr;
  memset(d, 0, sizeof *d);
  d->transformLength = n;
  d->outputScale = (float)(2.0 / sqrt((double)n));
  d->frameBytes = g.frameBytes;
  d->overlapBytes = g.overlapBytes;
  d->transforms = g.transforms;
  d->output = (int16_t*)output;
  d->firstFrame = 1;
  d->bandCount = g.bandCount;
  memcpy(d->bandBounds, g.bounds, sizeof d->bandBounds);
  d->fftInts = (int32_t*)ints;
  // Entry 0 holds the resolution of the cosine table; 0 makes the first transform build it.
  d->fftInts[0] = 0;
  d->fftFloats = (float*)table;
  d->coefficients = (float*)coefficients;
  d->tail = (int16_t*)tail;
  memset(d->tail, 0, g.overlapBytes);
  d->variant = variant;
  d->channels = channels;
  return d;
}

void DestroyAudioDecoder(AudioDecoder* d) { qelfree(d); }

AudioBlock DecodeAudioBlock(AudioDecoder* d, const uint8_t* data, const uint8_t* end) {
  // A packet's blocks are whole words; a cut last word is no data.
  BitReader r;
  BitReaderInit(&r, data, end, kBitsEndAtLastWord);
  // These two bits come once per block, not once per transform.
  if (d->variant == kAudioDct) BitRead(r, 2);  // written 0, carries nothing
  const uint32_t n = d->transformLength;
  for (uint32_t t = 0; t < d->transforms; t++) {
    // A stereo DCT block codes its two channels one after the other, the second landing n floats
    // further on. Both share the reader and the work tables.
    float* c = d->coefficients + t * n;
    ReadAudioCoefficients(&r, d, c);
    if (d->variant == kAudioDct)
      RealDct(n, 1, c, d->fftInts, d->fftFloats);
    else
      RealFft(n, -1, c, d->fftInts, d->fftFloats);
  }
  // Storing must come first, because the cross-fade mixes 16-bit samples in the output buffer with
  // the tail kept from the previous block.
  StoreAudioSamples(d);
  CrossFadeAudio(d);
  AudioBlock b;
  b.samples = d->output;
  // At 44100 Hz stereo a frame is 8192 bytes with 512 held back, so 7680 are ready. They stay
  // valid until the next call overwrites the buffer.
  b.bytes = d->frameBytes - d->overlapBytes;
  // A block that ran out ends the packet.
  b.damaged = BitReaderDamaged(r);
  b.next = b.damaged ? (end > data ? end : data) : BitReaderPosition(r);
  return b;
}
