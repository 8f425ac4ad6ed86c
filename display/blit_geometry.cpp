/*
 * Pure arithmetic on sizes, masks and bit words, plus one routine that writes pixels. The type
 * number that SurfaceTypeOfFormat derives from a pixel format is the one ClearSurfaceRows switches
 * on to pick its pattern. DibWidth feeds DibPitch, and StretchClass and StretchCapsFromFx build
 * words with the same bit layout, so a request can be compared with the capabilities. Nothing is
 * kept between calls.
 */
#include "display/blit_geometry.h"

#include <string.h>

int32_t SurfaceTypeOfFormat(const SurfacePixelFormat& f) {
  if (f.fourCC) {
    if (f.code == FourCC('U', 'Y', 'V', 'Y')) return 14;
    if (f.code == FourCC('Y', 'V', '1', '2')) return 15;
    if (f.code == FourCC('Y', 'U', 'Y', '2')) return 13;
    return -1;
  }
  switch (f.bits) {
    case 8:
      return 0;
    case 24:
      return f.red == 0xFF0000 ? 1 : 2;
    case 32:
      // Alpha counts only when the flag is set and the mask is non-zero; otherwise the format is
      // taken as the plain 32-bit layout.
      if (f.alpha && f.alphaMask) return f.red == 0xFF0000 ? 5 : 6;
      return f.red == 0xFF0000 ? 3 : 4;
    case 16: {
      const bool alpha = f.alpha && f.alphaMask;
      if (f.red == 0xF800 && f.green == 0x7E0 && f.blue == 0x1F) return 10;
      if (f.red == 0x7C00 && f.green == 0x3E0 && f.blue == 0x1F)
        return (alpha && f.alphaMask == 0x8000) ? 8 : 9;
      // The layouts the converters write: R5 G5 B6 and R4 G6 B6.
      if (f.red == 0xF800 && f.green == 0x7C0 && f.blue == 0x3F) return 11;
      if (f.red == 0xF000 && f.green == 0xFC0 && f.blue == 0x3F) return 12;
      if (alpha && f.alphaMask == 0xF000 && f.red == 0xF00 && f.green == 0xF0 && f.blue == 0xF)
        return 7;
      return -1;
    }
    default:
      return -1;
  }
}

uint32_t DibWidth(uint32_t w, uint32_t bytes) {
  if (bytes == 0) return 0;
  // The padded byte count is divided back into whole pixels: 10 pixels of 3 bytes are 30, padded
  // to 32, giving width 10, and DibPitch then rounds 30 up to 32 again.
  uint64_t row = (((uint64_t)w * bytes + 31) & ~(uint64_t)31) / bytes;
  return row > 0x7FFFFFFF ? 0 : (uint32_t)row;
}

uint32_t DibPitch(uint32_t dibWidth, uint32_t bytes) {
  uint64_t p = ((uint64_t)dibWidth * bytes + 3) & ~(uint64_t)3;
  return p > 0x7FFFFFFF ? 0 : (uint32_t)p;
}

bool BufferSizeFits(uint32_t w, uint32_t h, uint32_t bytes) {
  return w && h && (uint64_t)(w + 32) * bytes * h < 0x7FFFFFFF;
}

uint32_t StretchClass(uint32_t size, uint32_t shown, uint32_t shift) {
  // Order matters, as an exact multiple is also larger. For widths (shift 28), 320 shown at 640
  // gives 0x80000000, 640 at 320 gives 0x20000000, and 320 at 400 gives 0x40000000. The zero tests
  // guard the remainders.
  if (shown == size) return 0;
  if (size && shown % size == 0) return 8u << shift;
  if (shown && size % shown == 0) return 2u << shift;
  return (shown > size ? 4u : 1u) << shift;
}

int32_t AlignClientX(int32_t x, uint32_t bytesPerPixel) {
  const int32_t m = bytesPerPixel == 4 ? 2 : (bytesPerPixel == 3 ? 8 : 4);
  int32_t r = x % m;
  // The remainder of a negative x is negative in C++, so it is brought into 0 to m - 1 first: x -3
  // with m 4 gives r 1 and rounds up to 0.
  if (r < 0) r += m;
  return r ? x + (m - r) : x;
}

uint32_t StretchCapsFromFx(uint32_t fx, const FxCapBits& b) {
  uint32_t c = 0;
  // Free stretching sets the exact-multiple bit as well, because it covers whole factors too; the
  // N capability sets that bit alone.
  if (fx & b.stretchX) c |= 0xC0000000u;
  if (fx & b.stretchXN) c |= 0x80000000u;
  if (fx & b.shrinkX) c |= 0x30000000u;
  if (fx & b.shrinkXN) c |= 0x20000000u;
  if (fx & b.stretchY) c |= 0xC000000u;
  if (fx & b.stretchYN) c |= 0x8000000u;
  if (fx & b.shrinkY) c |= 0x3000000u;
  if (fx & b.shrinkYN) c |= 0x2000000u;
  return c;
}

uint32_t ColourKeyOf(uint32_t bits, uint32_t red, uint32_t blue) {
  if (bits == 8) return 253;
  // Anding a mask with its negation leaves its lowest set bit: 0xF800 and 0x1F give 0x800 + 1 =
  // 0x801.
  return (red & (0u - red)) + (blue & (0u - blue));
}

void ClearSurfaceRows(uint8_t* p, int32_t pitch, uint32_t w, uint32_t h, int32_t type,
                      uint32_t screenBytes) {
  if (!p) return;
  switch (type) {
    case 0: case 1: case 3: case 9: case 10: case 11: case 12:
      for (uint32_t r = 0; r < h; r++) memset(p + (intptr_t)r * pitch, 0, (size_t)w * screenBytes);
      return;
    case 13: case 14: {
      // Black: Y 0 and neutral chroma, as 0x80008000 (YUY2) or 0x800080 (UYVY) per pair.
      static const uint8_t kPairs[2][4] = {{0, 0x80, 0, 0x80}, {0x80, 0, 0x80, 0}};
      const uint8_t* pair = kPairs[type == 14];
      for (uint32_t r = 0; r < h; r++) {
        uint8_t* row = p + (intptr_t)r * pitch;
        for (uint32_t x = 0; x + 1 < w; x += 2) memcpy(row + 2 * x, pair, 4);
        // An odd width leaves one pixel over, which takes the first two bytes of the pair so
        // nothing is written past the row.
        if (w & 1) memcpy(row + 2 * (w - 1), pair, 2);
      }
      return;
    }
    case 15: {
      for (uint32_t r = 0; r < h; r++) memset(p + (intptr_t)r * pitch, 16, w);
      uint8_t* chroma = p + (intptr_t)pitch * h;
      const int32_t half = pitch / 2;
      // V and U lie back to back with h / 2 rows each, so one loop over both counts clears them to
      // neutral chroma.
      for (uint32_t r = 0; r < 2 * (h / 2); r++) memset(chroma + (intptr_t)r * half, 128, w / 2);  // V, U
      return;
    }
    default:
      return;
  }
}
