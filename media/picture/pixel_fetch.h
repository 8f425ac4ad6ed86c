// Reading one pixel of an image of any depth as 0xAARRGGBB (alpha 0 unless the image has it).
// The filters and the resampler read every image through these, so any source depth works.
#ifndef MEDIA_PICTURE_PIXEL_FETCH_H
#define MEDIA_PICTURE_PIXEL_FETCH_H

#include <stdint.h>
#include <string.h>

// An image as a fetcher sees it: first pixel, bytes per row, bits per pixel (8, 16 for 5-5-5,
// 24, 32) and, for 8 bits, the palette (768 bytes R, G, B).
struct PixelSource {
  const uint8_t* pixels;
  int32_t pitch;
  uint32_t depth;
  const uint8_t* palette;
};

inline uint32_t FetchPixel555(const uint8_t* row, uint32_t x, const uint8_t*) {
  uint32_t v = (uint32_t)row[x * 2] | (uint32_t)row[x * 2 + 1] << 8;
  return ((v >> 10) & 31) << 19 | ((v >> 5) & 31) << 11 | (v & 31) << 3;
}
inline uint32_t FetchPixel24(const uint8_t* row, uint32_t x, const uint8_t*) {
  const uint8_t* p = row + x * 3;
  return (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
}
inline uint32_t FetchPixel32(const uint8_t* row, uint32_t x, const uint8_t*) {
  uint32_t v;
  memcpy(&v, row + x * 4, 4);
  return v;
}
inline uint32_t FetchPixel8(const uint8_t* row, uint32_t x, const uint8_t* palette) {
  const uint8_t* c = palette + row[x] * 3;
  return (uint32_t)c[0] << 16 | (uint32_t)c[1] << 8 | c[2];
}

inline const uint8_t* SourceRow(const PixelSource& s, uint32_t y) {
  return s.pixels + (intptr_t)s.pitch * (intptr_t)y;
}

// Calls body(fetch) with the fetcher of the source's depth, so that loops are built once per
// depth with the fetch inlined.
template <class Body>
void WithFetcher(uint32_t depth, Body&& body) {
  switch (depth) {
    case 8: body(FetchPixel8); break;
    case 16: body(FetchPixel555); break;
    case 24: body(FetchPixel24); break;
    default: body(FetchPixel32); break;
  }
}

inline void StorePixel32(uint8_t* row, uint32_t x, uint32_t v) { memcpy(row + x * 4, &v, 4); }

#endif
