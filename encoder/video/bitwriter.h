// The one bit writer of the movie format's bit streams (planes and audio packets): bits appended
// least significant first into 32-bit little-endian words. The buffer's room is checked: a stream that outgrows it keeps
// counting but stores nothing more and reports the overflow, so a frame fails instead of writing
// past its buffer.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "codec/video/bitreader.h"

struct BitWriter {
  uint8_t* start;
  size_t capacity;    // bytes of room
  size_t stored;      // bytes of whole words written so far (counted on after an overflow)
  uint64_t buffer;    // bits not yet stored, the first one in bit 0
  uint32_t pending;   // how many (0 to 31)
  bool overflow;      // sticky: a word did not fit
};

inline void BitWriterInit(BitWriter* w, uint8_t* start, size_t capacity) {
  w->start = start;
  w->capacity = capacity;
  w->stored = 0;
  w->buffer = 0;
  w->pending = 0;
  w->overflow = false;
}

inline void BitWriterStoreWord(BitWriter& w, uint32_t word) {
  if (w.stored + 4 <= w.capacity) {
    memcpy(w.start + w.stored, &word, 4);
  } else {
    w.overflow = true;
  }
  w.stored += 4;
}

// Appends the low n bits (0 to 32) of value, its least significant bit first.
inline void PutBits(BitWriter& w, uint32_t value, uint32_t n) {
  w.buffer |= ((uint64_t)value & ((1ull << n) - 1)) << w.pending;
  w.pending += n;
  if (w.pending >= 32) {
    BitWriterStoreWord(w, (uint32_t)w.buffer);
    w.buffer >>= 32;
    w.pending -= 32;
  }
}

inline uint64_t BitWriterBits(const BitWriter& w) { return (uint64_t)w.stored * 8 + w.pending; }

// Pads the last word with zero bits; returns the stream's bytes (a multiple of 4).
inline size_t BitWriterFinish(BitWriter& w) {
  if (w.pending > 0) {
    BitWriterStoreWord(w, (uint32_t)w.buffer);
    w.buffer = 0;
    w.pending = 0;
  }
  return w.stored;
}

// Appends the next n bits of a reading stream, keeping their order.
void CopyBits(BitWriter& w, BitReader& r, uint64_t n);

// Counts bits instead of writing them, for pricing a code without producing it.
struct BitCounter {
  uint64_t bits;
};
inline void PutBits(BitCounter& c, uint32_t, uint32_t n) { c.bits += n; }
