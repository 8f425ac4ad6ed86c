// Bit writer of coded audio frames, the mirror of the decoder's reader: 32-bit little-endian
// words, least significant bit first. Bounded by its buffer; a write that does not fit sets the
// sticky overflow flag and is dropped.
#pragma once
#include <stdint.h>
#include <string.h>

struct AudioBitWriter {
  uint8_t* out;
  uint32_t size;      // bytes available
  uint32_t written;   // whole words stored so far, in bytes
  uint64_t bits;      // pending bits, the first in bit 0
  uint32_t count;
  bool overflow;
};

inline void AudioBitsBegin(AudioBitWriter* w, uint8_t* out, uint32_t size) {
  w->out = out;
  w->size = size;
  w->written = 0;
  w->bits = 0;
  w->count = 0;
  w->overflow = false;
}

inline void AudioBitsStoreWord(AudioBitWriter* w) {
  uint32_t word = (uint32_t)w->bits;
  if (w->size - w->written >= 4) {
    memcpy(w->out + w->written, &word, 4);
    w->written += 4;
  } else {
    w->overflow = true;
  }
  w->bits >>= 32;
  w->count -= 32;
}

// n from 1 to 32; value holds no bits above n.
inline void AudioBitsPut(AudioBitWriter* w, uint32_t value, uint32_t n) {
  w->bits |= (uint64_t)value << w->count;
  w->count += n;
  if (w->count >= 32) AudioBitsStoreWord(w);
}

// Pads the last word with zero bits; returns the byte count (a multiple of 4).
inline uint32_t AudioBitsFinish(AudioBitWriter* w) {
  if (w->count > 0) {
    w->count = 32;
    AudioBitsStoreWord(w);
  }
  return w->written;
}
