/*
 * Packs 8-bit palette entries into 16-bit pixels by dropping low bits, and sizes the change map.
 */
#include "oldformat/kestr_hicolour.h"

void KestrPaletteTo555(uint16_t* table, const uint8_t* palette) {
  for (int i = 0; i < 256; i++) {
    const uint8_t* c = palette + 3 * i;
    table[i] = (uint16_t)((c[0] >> 3) << 10 | (c[1] >> 3) << 5 | (c[2] >> 3));
  }
}

void KestrPaletteTo565(uint16_t* table, const uint8_t* palette) {
  for (int i = 0; i < 256; i++) {
    const uint8_t* c = palette + 3 * i;
    // Green keeps six bits here: 255, 128, 0 gives 31 << 11 | 32 << 5 = 0xFC00.
    table[i] = (uint16_t)((c[0] >> 3) << 11 | (c[1] >> 2) << 5 | (c[2] >> 3));
  }
}

uint32_t KestrChangeMapSize(uint32_t width, uint32_t height) {
  uint64_t pixels = (uint64_t)width * height;
  return (uint32_t)((pixels >> 8) + 32);
}
