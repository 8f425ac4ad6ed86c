// Big-endian field reads and the 64-bit scaling that the movie time model needs.
#pragma once
#include <stdint.h>

inline uint16_t QtBe16(const uint8_t* p) { return (uint16_t)(p[0] << 8 | p[1]); }
inline uint32_t QtBe32(const uint8_t* p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}
inline uint64_t QtBe64(const uint8_t* p) { return (uint64_t)QtBe32(p) << 32 | QtBe32(p + 4); }

constexpr uint32_t QtTag(const char (&s)[5]) {
  return (uint32_t)(uint8_t)s[0] << 24 | (uint32_t)(uint8_t)s[1] << 16 |
         (uint32_t)(uint8_t)s[2] << 8 | (uint32_t)(uint8_t)s[3];
}

// a x b / c rounded down, exact over the whole 64-bit range (times, counts and scales from a
// file multiply past 64 bits); a quotient beyond 64 bits or c = 0 gives UINT64_MAX.
uint64_t QtMulDiv(uint64_t a, uint64_t b, uint64_t c);
