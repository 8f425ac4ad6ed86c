// DecodeFramePlanes: alpha (skipped by its length word when not wanted), the luminance plane (with
// a length word in revision "i") and the chroma planes back to back.
#include "codec/video/frame_planes.h"

#include <string.h>

#include "codec/video/open_flags.h"

namespace {

// A plane prefixed by a length word that counts itself: [*start, *planeEnd) and the part after it.
bool TakeLengthWord(const uint8_t** p, const uint8_t* end, const uint8_t** start,
                    const uint8_t** planeEnd) {
  if (end - *p < 4) return false;
  uint32_t length = MovieWord(*p);
  if (length < 4 || length > (uint64_t)(end - *p)) return false;
  *start = *p + 4;
  *planeEnd = *p + length;
  *p = *planeEnd;
  return true;
}

// Planes that could not be found keep showing the previous frame.
void KeepPrevious(const FrameSet& dst, const FrameSet& ref, const VideoGeometry& g, bool alpha,
                  bool chroma) {
  auto copy = [](uint8_t* to, const uint8_t* from, uint32_t bytes) {
    if (to && from && to != from) memcpy(to, from, bytes);
  };
  if (alpha) copy(dst.alpha, ref.alpha, AlphaPlaneBytes(g));
  copy(dst.luma, ref.luma, g.lumaWidth * g.lumaHeight);
  if (chroma) {
    copy(dst.chroma[0], ref.chroma[0], g.chromaWidth * g.chromaHeight);
    copy(dst.chroma[1], ref.chroma[1], g.chromaWidth * g.chromaHeight);
  }
}

}  // namespace

uint32_t FrameSetBytes(const VideoGeometry& g) { return 6 * g.chromaWidth * g.chromaHeight; }

uint32_t AlphaPlaneBytes(const VideoGeometry& g) { return g.lumaWidth * g.lumaHeight; }

uint32_t DirtyMapBytes(const VideoGeometry& g) { return (g.lumaWidth / 16) * (g.lumaHeight / 16); }

void FrameSetPlace(uint8_t* block, uint8_t* alpha, const VideoGeometry& g, FrameSet* set) {
  set->luma = block;
  set->chroma[0] = block + (size_t)g.lumaWidth * g.lumaHeight;
  set->chroma[1] = set->chroma[0] + (size_t)g.chromaWidth * g.chromaHeight;
  set->alpha = alpha;
}

DirtyMap DirtyMapPlace(uint8_t* bytes, const VideoGeometry& g) {
  return DirtyMap{bytes, g.lumaWidth / 16, g.lumaHeight / 16};
}

bool DecodeFramePlanes(const uint8_t* video, const uint8_t* end, const FrameSet& dst,
                       const FrameSet& ref, const VideoGeometry& g, DirtyMap* dirty,
                       const BundleBuffers& buffers, uint32_t flags, uint32_t fileFlags) {
  bool wantAlpha = (fileFlags & FileAlpha) && (flags & OpenAlpha) && dst.alpha && ref.alpha;
  bool chroma = !(flags & OpenGrey);
  bool damaged = false, intact = true;
  const uint8_t* p = video;
  const uint8_t *start, *planeEnd;

  if (fileFlags & FileAlpha) {
    if (!TakeLengthWord(&p, end, &start, &planeEnd)) {
      KeepPrevious(dst, ref, g, wantAlpha, chroma);
      return false;
    }
    if (wantAlpha) {
      PlaneTarget alpha = {dst.alpha, ref.alpha, g.codedWidth, g.codedHeight, g.lumaWidth};
      DecodePlane(start, planeEnd, alpha, dirty, 1, buffers, flags, &damaged);
      intact = !damaged;
    }
  }

  start = p;
  planeEnd = end;
  if (!(flags & OpenOldCoding) && !TakeLengthWord(&p, end, &start, &planeEnd)) {
    KeepPrevious(dst, ref, g, false, chroma);
    return false;
  }
  PlaneTarget luma = {dst.luma, ref.luma, g.codedWidth, g.codedHeight, g.lumaWidth};
  const uint8_t* next = DecodePlane(start, planeEnd, luma, dirty, 1, buffers, flags, &damaged);
  intact = intact && !damaged;
  if (!chroma) return intact;

  // Without a length word the chroma planes start where the luminance decoder stopped.
  if (flags & OpenOldCoding) p = next;
  for (int i = 0; i < 2; i++) {
    PlaneTarget plane = {dst.chroma[i], ref.chroma[i], g.chromaWidth, g.chromaHeight,
                         g.chromaWidth};
    p = DecodePlane(p, end, plane, dirty, 2, buffers, flags, &damaged);
    intact = intact && !damaged;
  }
  return intact;
}
