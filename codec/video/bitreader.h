// The one bounded bit reader of the suite's bit streams (the movie's planes and audio packets, the
// Kestrix trees, video and sound): 32-bit little-endian words, bits taken least significant first,
// which is also bytes in order, each least significant bit first. It knows where its data ends
// and reads zero bits past it, so the hot paths need no checks; whether a stream ran out (or a
// consumer met an impossible value) is asked once, when the plane, packet, block or chunk is
// done. Where the data ends is the stream's rule, chosen at the start.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the bit streams are read with the host's little-endian word loads"
#endif

struct BitReader {
  const uint8_t* start;  // first byte of the stream
  size_t size;           // bytes that belong to it; past them every bit is 0
  size_t next;           // offset of the next 32-bit word to load (may pass size)
  uint64_t buffer;       // loaded bits not yet taken, the next one in bit 0
  uint32_t available;    // how many bits the buffer holds (0 to 64)
  bool damaged;          // sticky: set by a reader that met an impossible value
};

enum BitEndRule {
  kBitsEndAtLastByte,   // every byte is data (movie planes, Kestrix streams)
  kBitsEndAtLastWord,   // only whole words are: the bytes of a cut last word read as zero, and
                        // taking any of their bits is running out (audio packets)
};

inline void BitReaderInit(BitReader* r, const uint8_t* start, const uint8_t* end,
                          BitEndRule rule = kBitsEndAtLastByte) {
  r->start = start;
  r->size = end > start ? (size_t)(end - start) : 0;
  if (rule == kBitsEndAtLastWord) r->size &= ~(size_t)3;
  r->next = 0;
  r->buffer = 0;
  r->available = 0;
  r->damaged = false;
}

// The word at offset next, with zero bytes for whatever lies past the stream's end.
inline uint32_t BitReaderLoadWord(const BitReader& r) {
  uint32_t w = 0;
  if (r.next + 4 <= r.size) {
    memcpy(&w, r.start + r.next, 4);
  } else if (r.next < r.size) {
    memcpy(&w, r.start + r.next, r.size - r.next);
  }
  return w;
}

// Tops the buffer up with one word when it holds 32 bits or fewer.
inline void BitFill(BitReader& r) {
  if (r.available <= 32) {
    r.buffer |= (uint64_t)BitReaderLoadWord(r) << r.available;
    r.available += 32;
    r.next += 4;
  }
}

// The next n bits (0 to 32) without taking them.
inline uint32_t BitPeek(BitReader& r, uint32_t n) {
  if (r.available < n) BitFill(r);
  return (uint32_t)(r.buffer & ((1ull << n) - 1));
}

// Takes n bits that a peek has made available.
inline void BitSkip(BitReader& r, uint32_t n) {
  r.buffer >>= n;
  r.available -= n;
}

// Reads an n-bit number (0 to 32 bits) whose first-read bit is its least significant bit.
inline uint32_t BitRead(BitReader& r, uint32_t n) {
  uint32_t v = BitPeek(r, n);
  BitSkip(r, n);
  return v;
}

inline uint32_t BitRead1(BitReader& r) {
  if (r.available == 0) BitFill(r);
  uint32_t v = (uint32_t)r.buffer & 1u;
  r.buffer >>= 1;
  r.available--;
  return v;
}

inline uint64_t BitsConsumed(const BitReader& r) { return (uint64_t)r.next * 8 - r.available; }

// True when bits past the end were taken or a reader marked the stream damaged.
inline bool BitReaderDamaged(const BitReader& r) {
  return r.damaged || BitsConsumed(r) > (uint64_t)r.size * 8;
}

// The word after the last word loaded (words are loaded only when their bits are needed), never
// past the stream's end.
inline const uint8_t* BitReaderPosition(const BitReader& r) {
  return r.start + (r.next < r.size ? r.next : r.size);
}

// The word after the last word a bit was taken from (where an unprefixed next plane starts),
// never past the stream's end.
inline const uint8_t* BitReaderNextWord(const BitReader& r) {
  uint64_t offset = (BitsConsumed(r) + 31) / 32 * 4;
  if (offset > r.size) offset = r.size;
  return r.start + offset;
}
