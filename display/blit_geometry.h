// The arithmetic of the blitting buffer that needs no display: the pixel-format test, the DIB
// section's size, the stretch classes, window alignment, capability bits, the colour key and the
// clear patterns.  Portable, so it is tested natively; blitbuffer_*.cpp use it.
#pragma once
#include <stdint.h>

// A surface's pixel format as DirectDraw describes it.
struct SurfacePixelFormat {
  bool fourCC;          // DDPF_FOURCC
  uint32_t code;        // the FourCC
  uint32_t bits;        // dwRGBBitCount
  bool alpha;           // DDPF_ALPHAPIXELS
  uint32_t red, green, blue, alphaMask;
};

// The SurfaceType of a format: 1 to 15, 0 unusable (8 bits), -1 unknown.
int32_t SurfaceTypeOfFormat(const SurfacePixelFormat& f);

inline uint32_t FourCC(char a, char b, char c, char d) {
  return (uint32_t)(uint8_t)a | (uint32_t)(uint8_t)b << 8 | (uint32_t)(uint8_t)c << 16 |
         (uint32_t)(uint8_t)d << 24;
}

// The DIB section of a w-pixel row at `bytes` per pixel: its BITMAPINFO width (rows padded to 32
// bytes) and its pitch.  0 when the sizes do not fit 31 bits.
uint32_t DibWidth(uint32_t w, uint32_t bytes);
uint32_t DibPitch(uint32_t dibWidth, uint32_t bytes);
// Whether a w x h buffer of `bytes` per pixel stays within 31-bit sizes (sizes come from files).
bool BufferSizeFits(uint32_t w, uint32_t h, uint32_t bytes);

// The stretch-request bits that showing `size` pixels at `shown` needs (width: shift 28;
// height: shift 24): 0, an exact multiple 8, an exact divisor 2, larger 4, smaller 1.
uint32_t StretchClass(uint32_t size, uint32_t shown, uint32_t shift);

// Window x aligned for the buffer: the client x rounded up to 2 (4 bytes a pixel), 8 (3) or 4.
int32_t AlignClientX(int32_t clientX, uint32_t bytesPerPixel);

// DirectDraw effect capabilities to stretch-request bits.
struct FxCapBits {
  uint32_t stretchX, stretchXN, shrinkX, shrinkXN, stretchY, stretchYN, shrinkY, shrinkYN;
};
uint32_t StretchCapsFromFx(uint32_t fxCaps, const FxCapBits& bits);

// 253 on an 8-bit screen; otherwise the lowest bit of the red mask plus that of the blue mask.
uint32_t ColourKeyOf(uint32_t bits, uint32_t redMask, uint32_t blueMask);

// Clears w x h pixels of SurfaceType `type` at `p` (YV12: the three planes of a w x h surface).
// Types 2 and 4 to 8 are left as they are.
void ClearSurfaceRows(uint8_t* p, int32_t pitch, uint32_t w, uint32_t h, int32_t type,
                      uint32_t screenBytesPerPixel);
