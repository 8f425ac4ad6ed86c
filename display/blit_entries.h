// The entry routines of the destination layouts: each hands its rectangle to the blit driver
// with its BlitFormat.  The packed YUV whole-area entries first make the area whole pixel pairs.
#pragma once
#include <stdint.h>

#include "display/blit_format.h"

#define QEL_WHOLE_AREA_ARGS                                                                   \
  uint8_t *dst, uint32_t dx, uint32_t dy, intptr_t pitch, const uint8_t *luma, uint32_t x, \
      uint32_t y, uint32_t w, uint32_t h, uint32_t stride, uint32_t planeHeight
#define QEL_CHANGED_BLOCK_ARGS                                                             \
  uint8_t *dst, uint32_t dx, uint32_t dy, intptr_t pitch, const uint8_t *dirtyMap,       \
      uint32_t blocksAcross, const uint8_t *luma, uint32_t x, uint32_t y, uint32_t w,   \
      uint32_t h, uint32_t stride, uint32_t planeHeight

void BlitWholeAreaBgr24(QEL_WHOLE_AREA_ARGS, uint32_t flags);
void BlitWholeAreaRgb24(QEL_WHOLE_AREA_ARGS, uint32_t flags);
void BlitWholeAreaBgrx32(QEL_WHOLE_AREA_ARGS, uint32_t flags);
void BlitWholeAreaRgbx32(QEL_WHOLE_AREA_ARGS, uint32_t flags);
void BlitWholeAreaBgra32(QEL_WHOLE_AREA_ARGS, uint32_t flags, const uint8_t* alpha);
void BlitWholeAreaRgba32(QEL_WHOLE_AREA_ARGS, uint32_t flags, const uint8_t* alpha);
void BlitWholeAreaArgb4444(QEL_WHOLE_AREA_ARGS, uint32_t flags, const uint8_t* alpha);
void BlitWholeAreaArgb1555(QEL_WHOLE_AREA_ARGS, uint32_t flags, const uint8_t* alpha);
void BlitWholeArea16(QEL_WHOLE_AREA_ARGS, uint32_t flags);
void BlitWholeAreaYUY2(QEL_WHOLE_AREA_ARGS, uint32_t flags);
void BlitWholeAreaUYVY(QEL_WHOLE_AREA_ARGS, uint32_t flags);

void BlitChangedBlocksBgr24(QEL_CHANGED_BLOCK_ARGS, uint32_t flags);
void BlitChangedBlocksRgb24(QEL_CHANGED_BLOCK_ARGS, uint32_t flags);
void BlitChangedBlocksBgrx32(QEL_CHANGED_BLOCK_ARGS, uint32_t flags);
void BlitChangedBlocksRgbx32(QEL_CHANGED_BLOCK_ARGS, uint32_t flags);
void BlitChangedBlocksBgra32(QEL_CHANGED_BLOCK_ARGS, uint32_t flags, const uint8_t* alpha);
void BlitChangedBlocksRgba32(QEL_CHANGED_BLOCK_ARGS, uint32_t flags, const uint8_t* alpha);
void BlitChangedBlocksArgb4444(QEL_CHANGED_BLOCK_ARGS, uint32_t flags, const uint8_t* alpha);
void BlitChangedBlocksArgb1555(QEL_CHANGED_BLOCK_ARGS, uint32_t flags, const uint8_t* alpha);
void BlitChangedBlocks16(QEL_CHANGED_BLOCK_ARGS, uint32_t flags);
void BlitChangedBlocksYUY2(QEL_CHANGED_BLOCK_ARGS, uint32_t flags);
void BlitChangedBlocksUYVY(QEL_CHANGED_BLOCK_ARGS, uint32_t flags);

// The planar layout: the Y plane (pitch x destination height bytes), then V, then U at half the
// pitch and half the rows.  Coordinates in luminance pixels; the scale mode repeats or
// interlaces rows and repeats columns in all three planes.
void CopyOutYv12(uint8_t* dst, uint32_t dx, uint32_t dy, intptr_t pitch, uint32_t dstHeight,
                 const uint8_t* luma, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                 uint32_t stride, uint32_t planeHeight, uint32_t flags);

// Makes a packed-YUV area start and end on pixel pairs (pointer, destination x, source x, width).
void AlignPackedArea(uint8_t** dst, uint32_t* dx, uint32_t* x, uint32_t* w);
