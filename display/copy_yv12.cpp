// CopyOutYv12: the planar layout is a copy of the planes, scaled like every other layout: width
// doubling repeats columns, height doubling repeats (modes 1, 4) or interlaces (2, 5) rows, and
// mode 6 copies every other row into every other row.  Chroma rows and columns follow the
// luminance they belong to.
#include <string.h>

#include "display/blit_driver.h"
#include "display/blit_entries.h"

namespace {

void MakeEven(uint32_t* d, uint32_t* s, uint32_t* n) {
  if (*d & 1) {
    *d += 1;
    if (*n) *n -= 1;
    if (*s & 1) *s += 1;
  } else if (*s & 1) {
    *s += 1;
    if (*n) *n -= 1;
  }
  if (*n & 1) *n -= 1;
}

// One row of n source bytes, each written `factor` times.
void CopyRow(uint8_t* out, const uint8_t* in, uint32_t n, uint32_t factor, bool fill) {
  if (fill) {
    memset(out, 0x80, (size_t)n * factor);
  } else if (factor == 1) {
    memcpy(out, in, n);
  } else {
    for (uint32_t i = 0; i < n; i++) out[2 * i] = out[2 * i + 1] = in[i];
  }
}

struct PlaneCopy {
  uint8_t* out;
  intptr_t pitch;
  const uint8_t* in;
  uint32_t stride;
  uint32_t columns;   // source bytes per row
  uint32_t factor;    // 2 when the width is doubled
  bool fill;          // grey chroma
};

void CopyRows(const PlaneCopy& c, uint32_t sourceRow, uint32_t outRow) {
  CopyRow(c.out + (intptr_t)outRow * c.pitch, c.in + (size_t)sourceRow * c.stride, c.columns,
          c.factor, c.fill);
}

}  // namespace

void CopyOutYv12(uint8_t* dst, uint32_t dx, uint32_t dy, intptr_t pitch, uint32_t dstHeight,
                 const uint8_t* luma, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                 uint32_t stride, uint32_t planeHeight, uint32_t flags) {
  MakeEven(&dx, &x, &w);
  MakeEven(&dy, &y, &h);
  if (w == 0 || h == 0 || pitch <= 0) return;
  const uint32_t mode = CopyScaleMode(flags);
  const uint32_t factor = (mode == 3 || mode == 4 || mode == 5) ? 2 : 1;
  const bool repeat = mode == 1 || mode == 4, interlace = mode == 2 || mode == 5;
  const bool grey = (flags & kCopyGrey) != 0;

  PlaneCopy yc = {dst + (size_t)dx, pitch, luma + x, stride, w, factor, false};
  for (uint32_t r = 0; r < h; r++) {
    if (mode == 6) {
      if (r & 1) continue;
      CopyRows(yc, y + r, dy + r);
    } else if (repeat) {
      CopyRows(yc, y + r, dy + 2 * r);
      CopyRows(yc, y + r, dy + 2 * r + 1);
    } else if (interlace) {
      CopyRows(yc, y + r, dy + 2 * r);
    } else {
      CopyRows(yc, y + r, dy + r);
    }
  }

  const uint8_t* vPlane = luma + (size_t)stride * planeHeight;
  const uint8_t* uPlane = vPlane + (size_t)(stride / 2) * (planeHeight / 2);
  const bool swap = (flags & kCopyChromaSwap) != 0;
  uint8_t* vOut = dst + (size_t)pitch * dstHeight;
  uint8_t* uOut = vOut + ((size_t)(pitch / 2) * dstHeight) / 2;
  const intptr_t cpitch = pitch / 2;
  const uint32_t doubledRows = (repeat || interlace) ? 2 : 1;
  const uint32_t outRows = h * doubledRows / 2;   // chroma rows of the output area
  for (int plane = 0; plane < 2; plane++) {
    const uint8_t* in = (plane == 0) == !swap ? vPlane : uPlane;
    PlaneCopy cc = {(plane == 0 ? vOut : uOut) + dx / 2, cpitch,
                    in + x / 2, stride / 2, w / 2, factor, grey};
    for (uint32_t r = 0; r < outRows; r++) {
      // Output chroma row r covers output luminance rows 2r and 2r + 1.
      CopyRows(cc, y / 2 + r / doubledRows, dy / 2 + r);
    }
  }
}
