// Plane records and the values the float buffers are shown as. Records come from the file: a
// count or a run that passes the data or the row is cut there.
#include <math.h>
#include <string.h>

#include "media/rla/rla_format.h"

namespace rla {

uint32_t ParseChannels(const char* program, uint32_t size) {
  const char* open = (const char*)memchr(program, '(', size);
  if (!open) return 0;
  uint32_t flags = 0;
  for (const char* p = open + 1; p < program + size && *p; p++) {
    const char* hit = *p ? strchr(kChannelLetters, *p) : nullptr;
    if (hit) flags |= 1u << (hit - kChannelLetters);
  }
  return flags;
}

int32_t ExtraPanes(uint32_t flags) {
  bool z = flags & (1u << kChanZ), u = flags & (1u << kChanU), n = flags & (1u << kChanN);
  if (n || (z && u)) return 3;
  if (u) return 2;
  return z ? 1 : 0;
}

uint32_t DecodePlane(const uint8_t* data, uint32_t length, uint32_t at, uint8_t* plane, int32_t width) {
  memset(plane, 0, (size_t)width);
  if (at >= length || length - at < 2) return length;
  uint32_t count = Be16(data + at);
  uint32_t p = at + 2;
  uint32_t end = length - p < count ? length : p + count;
  int32_t x = 0;
  while (p < end && x < width) {
    int32_t c = (int8_t)data[p++];
    if (c < 0) {
      uint32_t n = (uint32_t)-c;
      if (n > end - p) n = end - p;
      uint32_t room = (uint32_t)(width - x);
      memcpy(plane + x, data + p, n < room ? n : room);
      p += n;
      x += (int32_t)n;
    } else {
      if (p >= end) break;
      uint32_t n = (uint32_t)c + 1;
      uint32_t room = (uint32_t)(width - x);
      memset(plane + x, data[p++], n < room ? n : room);
      x += (int32_t)n;
    }
  }
  return end;
}

uint32_t SkipPlane(const uint8_t* data, uint32_t length, uint32_t at) {
  if (at >= length || length - at < 2) return length;
  uint32_t count = Be16(data + at);
  uint32_t p = at + 2;
  return length - p < count ? length : p + count;
}

namespace {
// Rounds to the nearest integer, ties to even, in single precision, held to a byte. NaN gives 0.
uint8_t RoundToByte(float x) {
  if (isnan(x)) return 0;
  float r = nearbyintf(x);
  if (r <= 0.0f) return 0;
  if (r >= 255.0f) return 255;
  return (uint8_t)r;
}
}  // namespace

uint8_t DepthByte(float v) {
  if (isnan(v)) return 0;  // a depth that is not a number is shown as no depth
  if (v >= 0.0f) return 0;
  if (v <= -1000.0f) return 255;
  return RoundToByte((v + 1000.0f) * 255.0f / 1000.0f + 0.5f);
}

uint8_t TextureByte(float c) {
  if (isnan(c)) return 0;
  if (c <= 0.0f) return 0;
  if (c >= 1.0f) return 255;
  return RoundToByte(c * 255.0f + 0.5f);
}

}  // namespace rla
