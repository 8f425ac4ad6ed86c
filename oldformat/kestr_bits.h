// Bit reader of the Kestrix streams (trees, video, compressed sound): bytes in order, each least
// significant bit first. It knows where its data ends and feeds zero bits past it, counting them,
// so the hot path never checks bounds; KestrBitsOverrun() tells, once per tree, block or chunk,
// whether any of those zero bits were actually consumed.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct KestrBitReader {
  const uint8_t* pos;
  const uint8_t* end;
  uint64_t buf;      // unconsumed bits, the next one in bit 0
  uint32_t count;    // bits held in buf
  uint32_t padding;  // zero bits fed from beyond the end
};

inline void KestrBitsStart(KestrBitReader* br, const uint8_t* data, size_t size) {
  br->pos = data;
  br->end = data + size;
  br->buf = 0;
  br->count = 0;
  br->padding = 0;
}

// Tops the buffer up to at least 57 bits.
inline void KestrBitsRefill(KestrBitReader* br) {
  if (br->end - br->pos >= 8) {
    const uint8_t* p = br->pos;
    uint64_t w = (uint64_t)p[0] | ((uint64_t)p[1] << 8) | ((uint64_t)p[2] << 16) |
                 ((uint64_t)p[3] << 24) | ((uint64_t)p[4] << 32) | ((uint64_t)p[5] << 40) |
                 ((uint64_t)p[6] << 48) | ((uint64_t)p[7] << 56);
    // Bits beyond the whole bytes taken are the next bytes' own bits, so or-ing them in again on
    // the next refill changes nothing.
    br->buf |= w << br->count;
    uint32_t take = (63 - br->count) >> 3;
    br->pos += take;
    br->count += take * 8;
    return;
  }
  while (br->count <= 56) {
    uint64_t b = 0;
    if (br->pos < br->end) {
      b = *br->pos++;
    } else {
      br->padding += 8;
    }
    br->buf |= b << br->count;
    br->count += 8;
  }
}

// The next n bits (n <= 32) without taking them.
inline uint32_t KestrBitsPeek(KestrBitReader* br, uint32_t n) {
  if (br->count < n) KestrBitsRefill(br);
  return (uint32_t)(br->buf & ((1ull << n) - 1));
}

inline void KestrBitsSkip(KestrBitReader* br, uint32_t n) {
  br->buf >>= n;
  br->count -= n;
}

inline uint32_t KestrBitsGet(KestrBitReader* br, uint32_t n) {
  uint32_t v = KestrBitsPeek(br, n);
  KestrBitsSkip(br, n);
  return v;
}

inline uint32_t KestrBitsGet1(KestrBitReader* br) {
  if (br->count == 0) KestrBitsRefill(br);
  uint32_t v = (uint32_t)(br->buf & 1);
  br->buf >>= 1;
  br->count--;
  return v;
}

// True once any bit from beyond the end has been consumed (the zero bits fed there sit at the top
// of the buffer, so some were taken exactly when more were fed than are still held).
inline bool KestrBitsOverrun(const KestrBitReader* br) { return br->padding > br->count; }
