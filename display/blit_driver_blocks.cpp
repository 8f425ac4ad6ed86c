// BlitDriverChangedBlocks: only the 16x16 blocks the decoder marked, walked in pairs, then the
// partial blocks at the right and bottom edges, which are always converted.
#include <mmintrin.h>

#include "display/blit_driver.h"

namespace {

// Converts the changed blocks of a rectangle by moving the shared g_cursors along the dirty map,
// left to right and top to bottom. BlitSetup fills g_blitSelection first; ConvertBlocks then runs
// its even routine over eight row pairs and puts the cursors back, and AdvanceCursors steps past
// the area whether or not it was converted. Pixels that do not fill a 16x16 block go to
// BlitDriverWholeArea, which sets cursors and selection anew, so the block walk must be finished
// before it is called.
struct BlockWalk {
  uint32_t stride;      // luminance row to row (doubled in scale mode 6)
  intptr_t pitch;       // output row to row
  bool alpha;
};

void AdvanceCursors(const BlockWalk& b, uint32_t pixels, uint32_t outBytes) {
  BlitCursors& k = g_cursors;
  k.luma0 += pixels;
  k.luma1 += pixels;
  if (b.alpha) {
    k.alpha0 += pixels;
    k.alpha1 += pixels;
  }
  k.chromaU += pixels / 2;
  k.chromaV += pixels / 2;
  k.out0 += outBytes;
  k.out1 += outBytes;
}

// One block (16 pixels, 4 groups) or a block pair (32 pixels, 8 groups), 16 rows; the cursors
// are left where they were.
void ConvertBlocks(const BlockWalk& b, uint32_t pixels, intptr_t adjust) {
  BlitCursors& k = g_cursors;
  const BlitCursors saved = k;
  for (int pair = 0; pair < 8; pair++) {
    g_blitSelection.even(pixels / 4);
    // The routine leaves luma1 just past the pixels it converted: with stride 64 and 16 pixels, 64
    // + 16 + 64 - 16 = 128 is the start of row 2.
    k.luma0 = k.luma1 + b.stride - pixels;
    k.luma1 = k.luma0 + b.stride;
    if (b.alpha) {
      k.alpha0 = k.alpha1 + b.stride - pixels;
      k.alpha1 = k.alpha0 + b.stride;
    }
    k.chromaU += b.stride / 2 - pixels / 2;
    k.chromaV += b.stride / 2 - pixels / 2;
    k.out0 = k.out1 + adjust;
    k.out1 = k.out0 + b.pitch;
  }
  k = saved;
}

}  // namespace

void BlitDriverChangedBlocks(uint8_t* dst, uint32_t dx, uint32_t dy, intptr_t pitch,
                             const uint8_t* map, uint32_t blocksAcross, const uint8_t* luma,
                             uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t stride,
                             uint32_t planeHeight, uint32_t flags, const uint8_t* alpha,
                             BlitFormat* f) {
  const uint32_t h0 = h, x0 = x, y0 = y;
  const intptr_t p0 = pitch;
  const uint32_t mode = CopyScaleMode(flags);
  const bool pairedRows = mode == 6;
  uint32_t s = stride;
  intptr_t p = pitch;
  uint32_t mapStep = blocksAcross;
  // Mode 6 converts every second row by halving the rows and doubling the strides, so a 16-row
  // block spans 32 source rows and two map rows. With y 32 the map row is 16 / 16 x 2 = 2, the
  // same as 32 / 16.
  if (pairedRows) {
    y /= 2;
    h /= 2;
    p *= 2;
    s *= 2;
    mapStep = 2 * blocksAcross;
  }
  const uint32_t bpp = f->bytesPerPixel;
  BlitCursors& k = g_cursors;
  uint8_t* out0 = (uint8_t*)((uintptr_t)dst + (uintptr_t)bpp * dx + (uintptr_t)(p0 * (intptr_t)dy));
  if (mode == 2 || mode == 5) p *= 2;
  // BlitSetup can double the pitch it is given, so the 16-pixel call works on a copy and p goes
  // through it only once. The two gaps differ because each is measured from the end of its own
  // width.
  intptr_t p16 = p;
  const intptr_t adjust16 = BlitSetup(f, flags, &p16, 16, h);
  const intptr_t adjust32 = BlitSetup(f, flags, &p, 32, h);
  const uint32_t factor = (mode == 3 || mode == 4 || mode == 5) ? 2 : 1;
  BlockWalk b = {s, p, alpha != nullptr};

  k.out0 = out0;
  k.out1 = out0 + p;
  k.luma0 = luma + (size_t)y * s + x;
  k.luma1 = k.luma0 + s;
  if (alpha) {
    k.alpha0 = alpha + (size_t)y * s + x;
    k.alpha1 = k.alpha0 + s;
  }
  {
    const uint8_t* first = luma + (size_t)stride * planeHeight;
    const uint8_t* second = first + (size_t)(stride / 2) * (planeHeight / 2);
    const size_t offset = (size_t)(y / 2) * (s / 2) + x / 2;
    const bool swap = (flags & kCopyChromaSwap) != 0;
    k.chromaU = (swap ? first : second) + offset;
    k.chromaV = (swap ? second : first) + offset;
  }
  const uint32_t wBlocks = w & ~15u;
  // luma1 ends the walk in row 1 at column wBlocks, so 15 rows down and wBlocks back reach the
  // start of row 16.
  const intptr_t lumaRowSkip = 15 * (intptr_t)s - wBlocks;
  const intptr_t chromaRowSkip = 8 * (intptr_t)(s / 2) - ((w / 2) & ~7u);
  const intptr_t outRowSkip = 15 * p - (intptr_t)wBlocks * bpp * factor;
  const intptr_t mapRowSkip = (intptr_t)mapStep - w / 16;
  const uint8_t* m = map + (size_t)(y / 16) * mapStep + x / 16;
  auto changed = [&](const uint8_t* at) {
    return at[0] != 0 || (pairedRows && at[blocksAcross] != 0);
  };

  for (uint32_t top = y; top + 16 <= y + h; top += 16) {
    uint32_t column = x;
    for (; column + 32 <= x + w; column += 32) {
      const bool left = changed(m), right = changed(m + 1);
      if (left && right) {
        ConvertBlocks(b, 32, adjust32);
      } else if (left) {
        ConvertBlocks(b, 16, adjust16);
      } else if (right) {
        // The cursors return to the pair's start, because the advance by 32 below is shared by all
        // four cases.
        const BlitCursors atPair = k;
        AdvanceCursors(b, 16, 16 * bpp * factor);
        ConvertBlocks(b, 16, adjust16);
        k = atPair;
      }
      AdvanceCursors(b, 32, 32 * bpp * factor);
      m += 2;
    }
    if (column + 16 <= x + w) {
      if (changed(m)) ConvertBlocks(b, 16, adjust16);
      AdvanceCursors(b, 16, 16 * bpp * factor);
      m += 1;
    }
    k.luma0 = k.luma1 + lumaRowSkip;
    k.luma1 = k.luma0 + s;
    if (alpha) {
      k.alpha0 = k.alpha1 + lumaRowSkip;
      k.alpha1 = k.alpha0 + s;
    }
    k.chromaU += chromaRowSkip;
    k.chromaV += chromaRowSkip;
    k.out0 = k.out1 + outRowSkip;
    k.out1 = k.out0 + p;
    m += mapRowSkip;
  }
  // Read before the strips are converted, because their BlitSetup call chooses g_blitSelection
  // again.
  const bool mmx = g_blitSelection.mmx;
  // The edge strips are placed from the rectangle's origin, so no origin can move them outside it.
  if (w & 15) {
    BlitDriverWholeArea(dst, dx + wBlocks * factor, dy, p0, luma, x0 + wBlocks, y0, w & 15, h0,
                        stride, planeHeight, flags, alpha, f);
  }
  if (h & 15) {
    // Back to source rows, since BlitDriverWholeArea halves them itself in mode 6: with h0 72, h
    // is 36 and 32 x 72 / 36 = 64 rows are done, leaving 8.
    const uint32_t done = (uint32_t)((uint64_t)(h & ~15u) * h0 / h);
    const uint32_t v = (mode == 1 || mode == 2 || mode == 4 || mode == 5) ? 2 : 1;
    BlitDriverWholeArea(dst, dx, dy + done * v, p0, luma, x0, y0 + done, w, h0 - done, stride,
                        planeHeight, flags, alpha, f);
  }
  if (mmx) _mm_empty();
}
