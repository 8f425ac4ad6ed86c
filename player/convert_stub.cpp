// TEMPORARY: the whole frame converted through the movie-independent conversion, without the
// skip decision; removed once the decoder's own entry lands.
#include "player/convert_stub.h"

#include "display/convert_frame.h"

int32_t ConvertToBuffer(MovieHandle* m, uint8_t* dst, int32_t pitch, uint32_t dstHeight,
                        uint32_t dx, uint32_t dy, uint32_t sx, uint32_t sy, uint32_t sw,
                        uint32_t sh, uint32_t copyFlags) {
  if (!m || !dst) return 0;
  FrameSource f = {};
  f.displayWidth = m->displayWidth;
  f.displayHeight = m->displayHeight;
  f.codedWidth = m->codedWidth;
  f.codedHeight = m->codedHeight;
  f.planeStride = m->lumaWidth;
  f.planeHeight = m->lumaHeight;
  f.luma = m->set[m->newest].luma;
  f.alpha = m->set[m->newest].alpha;
  f.effectiveFlags = m->flags;
  m->lastCopyFlags = EffectiveCopyFlags(f, copyFlags);
  ConvertFrame(&f, dst, pitch, dstHeight, dx, dy, sx, sy, sw, sh, copyFlags | 0x80000000u);
  return 0;
}
