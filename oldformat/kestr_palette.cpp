// Palette chunks describe the new palette in terms of the one in force before them: runs that
// keep entries, runs copied from other positions of the previous palette, and literal entries of
// 6-bit components. Copies always read the saved previous palette, never entries this chunk has
// already rewritten.
#include <string.h>

#include "oldformat/kestr_chunks.h"

namespace {
// 6-bit component to 8 bits: 0 -> 0, 63 -> 255.
inline uint8_t Widen6(uint32_t v) {
  v &= 63;
  return (uint8_t)((v << 2) | (v >> 4));
}
}  // namespace

bool KestrApplyPalette(uint8_t* palette, const uint8_t* chunk, uint32_t bytes) {
  uint8_t previous[768];
  memcpy(previous, palette, sizeof previous);
  const uint8_t* q = chunk + 1;
  const uint8_t* end = chunk + bytes;
  uint32_t i = 0;
  while (i < 256) {
    if (q >= end) return false;
    uint32_t code = *q++;
    if (code & 0x80) {
      uint32_t n = (code & 0x7F) + 1;
      if (n > 256 - i) return false;
      i += n;  // kept entries already hold the previous values
    } else if (code & 0x40) {
      if (q >= end) return false;
      uint32_t s = *q++;
      uint32_t n = (code & 0x3F) + 1;
      if (n > 256 - i || n > 256 - s) return false;
      memcpy(palette + 3 * i, previous + 3 * s, 3 * n);
      i += n;
    } else {
      if (end - q < 2) return false;
      palette[3 * i] = Widen6(code);
      palette[3 * i + 1] = Widen6(q[0]);
      palette[3 * i + 2] = Widen6(q[1]);
      q += 2;
      i++;
    }
  }
  return true;
}
