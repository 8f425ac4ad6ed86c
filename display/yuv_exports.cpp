// The utility library's 32-bit conversion exports for outside callers: a rectangle of planes
// (stride S, height H; V at L + S x H, U a quarter of that further) into Bgrx32 or Bgra32 pixels.
// Callers initialise with YUV_init first; the colour tables are made sure of here too, because a
// conversion through unbuilt tables would read through null pointers.
#include "display/blit_driver.h"
#include "display/yuv_tables.h"
#include "include/qelutil.h"

// The scale mode, CopyChromaSwap, CopyGrey and CopyNoMmx apply; the type, skip and whole-frame
// bits do not.
static const uint32_t kExportFlags = kCopyScaleMask | kCopyChromaSwap | kCopyGrey | kCopyNoMmx;

extern "C" void QELAPI YUV_blit_32bpp(uint8_t* dst, uint32_t dx, uint32_t dy, int32_t pitch,
                                      const uint8_t* luma, uint32_t x, uint32_t y, uint32_t w,
                                      uint32_t h, uint32_t stride, uint32_t planeHeight,
                                      uint32_t flags) {
  if (!g_yuv.colourBuilt) YUV_init(0xFFFFFFFFu);
  BlitDriverWholeArea(dst, dx, dy, pitch, luma, x, y, w, h, stride, planeHeight,
                      flags & kExportFlags, nullptr, &g_formatBgrx32);
}

extern "C" void QELAPI YUV_blit_32abpp(uint8_t* dst, uint32_t dx, uint32_t dy, int32_t pitch,
                                       const uint8_t* luma, uint32_t x, uint32_t y, uint32_t w,
                                       uint32_t h, uint32_t stride, uint32_t planeHeight,
                                       const uint8_t* alpha, uint32_t flags) {
  if (!g_yuv.colourBuilt) YUV_init(0xFFFFFFFFu);
  BlitDriverWholeArea(dst, dx, dy, pitch, luma, x, y, w, h, stride, planeHeight,
                      flags & kExportFlags, alpha, alpha ? &g_formatBgra32 : &g_formatBgrx32);
}
