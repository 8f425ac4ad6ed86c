// The two companions of the video decoder: the palette as 15- or 16-bit pixels, and the size of
// the change map (one byte per group of 16 blocks, then a 0 byte).
#pragma once
#include <stdint.h>

void KestrPaletteTo555(uint16_t* table, const uint8_t* palette);
void KestrPaletteTo565(uint16_t* table, const uint8_t* palette);

// (width x height) / 256 + 32 bytes: room for the map of a width x height picture, its
// terminator and its neighbours. Computed in 64 bits; the reader bounds both sides at open.
uint32_t KestrChangeMapSize(uint32_t width, uint32_t height);
