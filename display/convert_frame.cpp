// Mapping, path choice and dispatch of the frame conversion.
#include "display/convert_frame.h"

#include <string.h>

#include "display/blit_driver.h"
#include "display/blit_entries.h"
#include "display/yuv_tables.h"

bool MapSourceRect(const FrameSource& f, uint32_t sx, uint32_t sy, uint32_t sw, uint32_t sh,
                   CodedRect* out) {
  if (f.displayWidth == 0 || f.displayHeight == 0 || f.codedWidth == 0 || f.codedHeight == 0)
    return false;
  // Chroma sits at half resolution in planes of half the stride, so odd plane sizes or coded
  // sizes beyond the planes would read past them.
  if (f.codedWidth > f.planeStride || f.codedHeight > f.planeHeight || (f.planeStride & 1) ||
      (f.planeHeight & 1) || !f.luma)
    return false;
  uint32_t x = (uint32_t)((uint64_t)sx * f.codedWidth / f.displayWidth);
  uint32_t w = (uint32_t)((uint64_t)sw * f.codedWidth / f.displayWidth);
  uint32_t y = (uint32_t)((uint64_t)sy * f.codedHeight / f.displayHeight);
  uint32_t h = (uint32_t)((uint64_t)sh * f.codedHeight / f.displayHeight);
  if (x > f.codedWidth) x = f.codedWidth;
  if (y > f.codedHeight) y = f.codedHeight;
  if ((uint64_t)x + w > f.codedWidth) w = f.codedWidth - x;
  if ((uint64_t)y + h > f.codedHeight) h = f.codedHeight - y;
  if (w == 0 || h == 0) return false;
  *out = {x, y, w, h};
  return true;
}

uint32_t EffectiveCopyFlags(const FrameSource& f, uint32_t copyFlags) {
  return copyFlags | (f.effectiveFlags & 0x70030000u);
}

// A bottom-up buffer: the picture's first row goes to row (dstHeight - 1 - dy) from the buffer's
// start, and rows advance by the negative pitch from there.  False when dy lies outside it.
static bool StartBottomUp(uint8_t** dst, int32_t pitch, uint32_t dstHeight, uint32_t* dy) {
  if (pitch >= 0) return true;
  if (*dy >= dstHeight) return false;
  *dst = (uint8_t*)((uintptr_t)*dst - (uintptr_t)((intptr_t)pitch * (intptr_t)(dstHeight - *dy - 1)));
  *dy = 0;
  return true;
}

void ConvertMappedRect(const FrameSource& f, uint8_t* dst, int32_t pitch, uint32_t dstHeight,
                       uint32_t dx, uint32_t dy, const CodedRect& r, uint32_t flags) {
  const uint32_t type = flags & kCopyTypeMask;
  if (type == 0) return;
  // The planar layout's chroma planes have no defined place in a bottom-up buffer.
  if (pitch < 0 && type == 15) return;
  if (!StartBottomUp(&dst, pitch, dstHeight, &dy)) return;
  // A map with an unchanged block (a zero byte before the block count) takes the block path.
  const bool blocks = !(flags & kCopyWholeFrame) && f.dirtyMap &&
                      memchr(f.dirtyMap, 0, f.blockCount) != nullptr;
  const uint8_t* L = f.luma;
  const uint8_t* A = f.alpha;
  const uint32_t S = f.planeStride, H = f.planeHeight;
  if (type == 15) {
    CopyOutYv12(dst, dx, dy, pitch, dstHeight, L, r.x, r.y, r.w, r.h, S, H, flags);
    return;
  }
  // Without an alpha plane the alpha layouts take the entry of the same colour fields, which
  // writes 0 alpha.
  const uint8_t* M = f.dirtyMap;
  const uint32_t B = f.blocksAcross;
#define WHOLE(name) BlitWholeArea##name(dst, dx, dy, pitch, L, r.x, r.y, r.w, r.h, S, H, flags)
#define BLOCKS(name) BlitChangedBlocks##name(dst, dx, dy, pitch, M, B, L, r.x, r.y, r.w, r.h, S, H, flags)
#define CONVERT(name) (blocks ? BLOCKS(name) : WHOLE(name))
#define CONVERT_ALPHA(name, plain)                                                            \
  (A ? (blocks ? BlitChangedBlocks##name(dst, dx, dy, pitch, M, B, L, r.x, r.y, r.w, r.h, S, H, \
                                         flags, A)                                            \
              : BlitWholeArea##name(dst, dx, dy, pitch, L, r.x, r.y, r.w, r.h, S, H, flags, A)) \
     : CONVERT(plain))
  switch (type) {
    case 1: CONVERT(Bgr24); break;
    case 2: CONVERT(Rgb24); break;
    case 3: CONVERT(Bgrx32); break;
    case 4: CONVERT(Rgbx32); break;
    case 5: CONVERT_ALPHA(Bgra32, Bgrx32); break;
    case 6: CONVERT_ALPHA(Rgba32, Rgbx32); break;
    case 7: CONVERT_ALPHA(Argb4444, 16); break;
    case 8: CONVERT_ALPHA(Argb1555, 16); break;
    case 13: CONVERT(YUY2); break;
    case 14: CONVERT(UYVY); break;
    default: CONVERT(16); break;   // 9 to 12
  }
#undef WHOLE
#undef BLOCKS
#undef CONVERT
#undef CONVERT_ALPHA
}

void ConvertMappedRectExports(const FrameSource& f, uint8_t* dst, int32_t pitch,
                              uint32_t dstHeight, uint32_t dx, uint32_t dy, const CodedRect& r,
                              uint32_t flags) {
  const uint32_t type = flags & kCopyTypeMask;
  if (type != 3 && type != 5) return;
  if (!StartBottomUp(&dst, pitch, dstHeight, &dy)) return;
  const uint8_t* A = type == 5 ? f.alpha : nullptr;
  if (A) {
    YUV_blit_32abpp(dst, dx, dy, pitch, f.luma, r.x, r.y, r.w, r.h, f.planeStride, f.planeHeight,
                    A, flags);
  } else {
    YUV_blit_32bpp(dst, dx, dy, pitch, f.luma, r.x, r.y, r.w, r.h, f.planeStride, f.planeHeight,
                   flags);
  }
}

int32_t ConvertFrame(const FrameSource* f, uint8_t* dst, int32_t pitch, uint32_t dstHeight,
                     uint32_t dx, uint32_t dy, uint32_t sx, uint32_t sy, uint32_t sw, uint32_t sh,
                     uint32_t copyFlags) {
  if (!f || !dst) return 0;
  CodedRect r;
  if (!MapSourceRect(*f, sx, sy, sw, sh, &r)) return 0;
  const uint32_t flags = EffectiveCopyFlags(*f, copyFlags);
  YUV_init(flags & kCopyTypeMask);
  ConvertMappedRect(*f, dst, pitch, dstHeight, dx, dy, r, flags);
  return 1;
}
