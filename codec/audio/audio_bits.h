// Bit reader of coded audio frames: 32-bit little-endian words, least significant bit first. It
// knows where the packet ends and reads zero bits past it, setting a sticky damaged flag that the
// decoder checks once per frame.
#pragma once
#include <stdint.h>
#include <string.h>

struct AudioBitReader {
  const uint8_t* next;  // the next word to load
  const uint8_t* end;   // the end of the packet
  uint64_t bits;        // loaded bits, the next one in bit 0
  uint32_t count;       // how many of them are valid
  bool damaged;         // a read wanted bits past the end
};

inline void AudioBitsStart(AudioBitReader* r, const uint8_t* data, const uint8_t* end) {
  r->next = data;
  r->end = end > data ? end : data;
  r->bits = 0;
  r->count = 0;
  r->damaged = false;
}

// n from 1 to 32. Words are loaded only when their bits are needed, so the reader's position is
// always the word after the last one a frame uses.
inline uint32_t AudioBitsRead(AudioBitReader* r, uint32_t n) {
  if (r->count < n) {
    uint32_t w = 0;
    if (r->end - r->next >= 4) {
      memcpy(&w, r->next, 4);  // both builds are little-endian
      r->next += 4;
    } else {
      r->next = r->end;
      r->damaged = true;
    }
    r->bits |= (uint64_t)w << r->count;
    r->count += 32;
  }
  uint32_t v = (uint32_t)(r->bits & ((1ull << n) - 1));
  r->bits >>= n;
  r->count -= n;
  return v;
}
