// The per-layout entries of the whole-area and changed-block conversions.
#include "display/blit_entries.h"

#include "display/blit_driver.h"

// Both lists name the parameters that the QEL_..._ARGS macros declare, so they expand only inside
// an entry built from those macros, and a renamed parameter must change in both places.
#define WHOLE_ARGS dst, dx, dy, pitch, luma, x, y, w, h, stride, planeHeight
#define BLOCK_ARGS dst, dx, dy, pitch, dirtyMap, blocksAcross, luma, x, y, w, h, stride, planeHeight

// Layouts without an alpha channel pass a null alpha plane to the driver.
#define ENTRY_PAIR(name, format)                                                          \
  void BlitWholeArea##name(QEL_WHOLE_AREA_ARGS, uint32_t flags) {                         \
    BlitDriverWholeArea(WHOLE_ARGS, flags, nullptr, &format);                             \
  }                                                                                       \
  void BlitChangedBlocks##name(QEL_CHANGED_BLOCK_ARGS, uint32_t flags) {                  \
    BlitDriverChangedBlocks(BLOCK_ARGS, flags, nullptr, &format);                         \
  }
#define ALPHA_ENTRY_PAIR(name, format)                                                    \
  void BlitWholeArea##name(QEL_WHOLE_AREA_ARGS, uint32_t flags, const uint8_t* alpha) {   \
    BlitDriverWholeArea(WHOLE_ARGS, flags, alpha, &format);                               \
  }                                                                                       \
  void BlitChangedBlocks##name(QEL_CHANGED_BLOCK_ARGS, uint32_t flags, const uint8_t* alpha) { \
    BlitDriverChangedBlocks(BLOCK_ARGS, flags, alpha, &format);                           \
  }

ENTRY_PAIR(Bgr24, g_formatBgr24)
ENTRY_PAIR(Rgb24, g_formatRgb24)
ENTRY_PAIR(Bgrx32, g_formatBgrx32)
ENTRY_PAIR(Rgbx32, g_formatRgbx32)
ALPHA_ENTRY_PAIR(Bgra32, g_formatBgra32)
ALPHA_ENTRY_PAIR(Rgba32, g_formatRgba32)
ALPHA_ENTRY_PAIR(Argb4444, g_formatArgb4444)
ALPHA_ENTRY_PAIR(Argb1555, g_formatArgb1555)
ENTRY_PAIR(16, g_format16)

void AlignPackedArea(uint8_t** dst, uint32_t* dx, uint32_t* x, uint32_t* w) {
  // A pointer two bytes past a multiple of four sits in mid-pair. Stepping back one 2-byte pixel
  // and raising dx by one names the same pixel from an aligned base.
  if ((uintptr_t)*dst % 4 == 2) {
    *dst -= 2;
    *dx += 1;
  }
  // An odd destination column starts on the next pair, at the cost of one pixel of width. An odd x
  // moves along with it: dx 3, x 5, w 10 becomes 4, 6, 9, and the last step trims w to 8. An even
  // x stays, since it already starts a pair.
  if (*dx & 1) {
    *dx += 1;
    // The test keeps an empty area at 0 instead of wrapping to a huge width.
    if (*w) *w -= 1;
    if (*x & 1) *x += 1;
  } else if (*x & 1) {
    *x += 1;
    if (*w) *w -= 1;
  }
  if (*w & 1) *w -= 1;
}

void BlitWholeAreaYUY2(QEL_WHOLE_AREA_ARGS, uint32_t flags) {
  AlignPackedArea(&dst, &dx, &x, &w);
  BlitDriverWholeArea(WHOLE_ARGS, flags, nullptr, &g_formatYUY2);
}
void BlitWholeAreaUYVY(QEL_WHOLE_AREA_ARGS, uint32_t flags) {
  AlignPackedArea(&dst, &dx, &x, &w);
  BlitDriverWholeArea(WHOLE_ARGS, flags, nullptr, &g_formatUYVY);
}
// The changed-block entries pass the rectangle on as given, without the pair alignment.
void BlitChangedBlocksYUY2(QEL_CHANGED_BLOCK_ARGS, uint32_t flags) {
  BlitDriverChangedBlocks(BLOCK_ARGS, flags, nullptr, &g_formatYUY2);
}
void BlitChangedBlocksUYVY(QEL_CHANGED_BLOCK_ARGS, uint32_t flags) {
  BlitDriverChangedBlocks(BLOCK_ARGS, flags, nullptr, &g_formatUYVY);
}
