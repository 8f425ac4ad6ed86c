// BlitDriverWholeArea: every pixel of a rectangle, row pair by row pair.
#include <mmintrin.h>

#include "display/blit_driver.h"

namespace {

// The chroma planes of the caller's geometry; with CopyChromaSwap the U cursor walks the first
// (Cr) plane and the V cursor the second.
void PlaceChroma(const uint8_t* luma, uint32_t stride, uint32_t planeHeight, uintptr_t offset,
                 uint32_t flags) {
  const uint8_t* first = luma + (size_t)stride * planeHeight;
  const uint8_t* second = first + (size_t)(stride / 2) * (planeHeight / 2);
  const bool swap = (flags & kCopyChromaSwap) != 0;
  g_cursors.chromaU = (swap ? first : second) + offset;
  g_cursors.chromaV = (swap ? second : first) + offset;
}

}  // namespace

// Each row pair is split into a lead, groups of four pixels and a rest. A first row at an odd y
// and a last unpaired row go through oneRow, so that a pair shares one chroma row: y 3 and h 6
// give row 3, pairs 4-5 and 6-7, then row 8.
void BlitDriverWholeArea(uint8_t* dst, uint32_t dx, uint32_t dy, intptr_t pitch, const uint8_t* luma,
                         uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t stride,
                         uint32_t planeHeight, uint32_t flags, const uint8_t* alpha, BlitFormat* f) {
  const uint32_t mode = CopyScaleMode(flags);
  const intptr_t givenPitch = pitch;
  const uint32_t planeStride = stride, planeRows = planeHeight;
  intptr_t p = pitch;
  uint32_t s = stride;
  if (mode == 6) {
    y /= 2;
    h /= 2;
    p *= 2;
    s *= 2;
  }
  // The same pixels addressed from a 4-byte aligned pointer; dx then tells the alignment.
  uintptr_t d = (uintptr_t)dst;
  const uint32_t bpp = f->bytesPerPixel;
  if (bpp == 2 && d % 4 == 2) {
    d -= 2;
    dx += 1;
  } else if (bpp == 3 && d % 4 != 0) {
    // With m 1, d goes back 3 x 3 = 9 bytes to a multiple of 4 and dx grows by 3, so d + 3 x dx
    // stays the same.
    const uint32_t m = (uint32_t)(d % 4);
    d -= 3 * (4 - m);
    dx += 4 - m;
  }
  BlitCursors& k = g_cursors;
  // dy counts destination rows, so the given pitch applies here and not p, which mode 6 has
  // already doubled.
  k.out0 = (uint8_t*)(d + (uintptr_t)bpp * dx + (uintptr_t)(givenPitch * (intptr_t)dy));
  if (mode == 2 || mode == 5) p *= 2;
  const intptr_t adjust = BlitSetup(f, flags, &p, w, h);
  BlitSelection& sel = g_blitSelection;
  k.out1 = k.out0 + p;
  k.luma0 = luma + (size_t)y * s + x;
  k.luma1 = k.luma0 + s;
  if (alpha) {
    k.alpha0 = alpha + (size_t)y * s + x;
    k.alpha1 = k.alpha0 + s;
  }
  const intptr_t lumaSkip = (intptr_t)s - w;
  PlaceChroma(luma, planeStride, planeRows, (uintptr_t)(y / 2) * (s / 2) + x / 2, flags);
  // With x and w both odd the row finishes one chroma sample more than w / 2: columns 1 to 3
  // finish samples 0 and 1, but 3 / 2 is 1.
  const intptr_t chromaSkip = (intptr_t)(s / 2) - w / 2 - ((w & x & 1) ? 1 : 0);

  auto nextRows = [&](const uint8_t* lumaFrom, const uint8_t* alphaFrom, uint8_t* outFrom) {
    k.luma0 = lumaFrom + lumaSkip;
    k.luma1 = k.luma0 + s;
    if (alpha) {
      k.alpha0 = alphaFrom + lumaSkip;
      k.alpha1 = k.alpha0 + s;
    }
    k.chromaU += chromaSkip;
    k.chromaV += chromaSkip;
    k.out0 = outFrom + adjust;
    k.out1 = k.out0 + p;
  };

  uint32_t rows = h;
  if ((y & 1) && rows >= 1) {
    sel.oneRow(x, w);
    nextRows(k.luma0, k.alpha0, k.out0);
    y += 1;
    rows -= 1;
  }
  // The pixels up to the next multiple of 4: dx 5 gives 3.
  uint32_t alignLead = (0u - dx) & 3, chromaLead = x & 1;
  if (alignLead > w) alignLead = w;
  if (chromaLead > w) chromaLead = w;
  LeadTuningStart(h);
  for (uint32_t pair = 0; pair < rows / 2; pair++) {
    uint32_t n = w, column = x;
    const uint32_t lead = LeadChoose(alignLead, chromaLead);
    if (lead) {
      column = sel.edge(lead, x);
      n = w - lead;
    }
    // groupMask is in pixels: a mask of 7 would allow only even group counts, so n 22 would give 4
    // groups and leave 6 pixels for edge.
    const uint32_t groups = (n >> 2) & (~sel.groupMask >> 2);
    if (groups) ((column & 1) ? sel.odd : sel.even)(groups);
    const uint32_t rest = n - 4 * groups;
    if (rest) sel.edge(rest, column + 4 * groups);
    LeadTuningStep();
    nextRows(k.luma1, k.alpha1, k.out1);
  }
  if (rows & 1) sel.oneRow(x, w);
  // MMX shares its registers with the x87 unit, so the state must be emptied before later x87
  // floating-point code runs.
  if (sel.mmx) _mm_empty();
}
