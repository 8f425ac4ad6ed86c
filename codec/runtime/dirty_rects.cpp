// The changed-block map as at most eight rectangles: the bounding box of every changed block,
// split again and again where a cut saves the most area.
#include "codec/runtime/movie_runtime.h"

namespace {

// A rectangle in blocks: [x0, x1) x [y0, y1); empty when x0 = x1.
struct BlockRect {
  uint32_t x0, y0, x1, y1;
};

uint32_t Area(const BlockRect& r) { return (r.x1 - r.x0) * (r.y1 - r.y0); }

struct Split {
  uint32_t gain;
  BlockRect a, b;
};

// The bounding box of the changed blocks inside r: first and last rows with one, then the first
// and last columns over those rows.
BlockRect DirtyBoundingBox(const MovieHandle* m, const BlockRect& r) {
  const uint8_t* map = m->dirtyBytes;
  uint32_t across = m->blocksAcross;
  BlockRect box = {0, 0, 0, 0};
  bool found = false;
  for (uint32_t y = r.y0; y < r.y1; y++) {
    for (uint32_t x = r.x0; x < r.x1; x++) {
      if (!map[y * across + x]) continue;
      if (!found) {
        box = {x, y, x + 1, y + 1};
        found = true;
      } else {
        if (x < box.x0) box.x0 = x;
        if (x + 1 > box.x1) box.x1 = x + 1;
        box.y1 = y + 1;
      }
    }
  }
  return box;
}

// The first part of a cut: ((size / 2 + 15) rounded down to 16) pixels, in blocks.
uint32_t CutAt(uint32_t blocks) { return ((blocks * 16 / 2 + 15) & ~15u) / 16; }

Split SplitDirtyRect(const MovieHandle* m, const BlockRect& r) {
  Split best = {0, r, {0, 0, 0, 0}};
  uint32_t w = r.x1 - r.x0, h = r.y1 - r.y0;
  if (w >= 2) {
    uint32_t c = r.x0 + CutAt(w);
    BlockRect a = DirtyBoundingBox(m, {r.x0, r.y0, c, r.y1});
    BlockRect b = DirtyBoundingBox(m, {c, r.y0, r.x1, r.y1});
    uint32_t gain = Area(r) - Area(a) - Area(b);
    if (gain > best.gain) best = {gain, a, b};
  }
  if (h >= 2) {
    uint32_t c = r.y0 + CutAt(h);
    BlockRect a = DirtyBoundingBox(m, {r.x0, r.y0, r.x1, c});
    BlockRect b = DirtyBoundingBox(m, {r.x0, c, r.x1, r.y1});
    uint32_t gain = Area(r) - Area(a) - Area(b);
    if (gain > best.gain) best = {gain, a, b};
  }
  return best;
}

int ComputeRects(MovieHandle* m, uint32_t bufferFlags) {
  BlockRect rects[kMaxDirtyRects];
  Split splits[kMaxDirtyRects];
  BlockRect all = {0, 0, m->blocksAcross, m->blocksAcross ? m->blockCount / m->blocksAcross : 0};
  rects[0] = DirtyBoundingBox(m, all);
  if (Area(rects[0]) == 0) return 0;
  int count = 1;
  // A stretching blitter shows one rectangle as cheaply as several.
  if (!(bufferFlags & 0x8000000)) {
    splits[0] = SplitDirtyRect(m, rects[0]);
    while (count < kMaxDirtyRects) {
      int best = -1;
      for (int i = 0; i < count; i++)
        if (splits[i].gain > 0 && (best < 0 || splits[i].gain > splits[best].gain)) best = i;
      if (best < 0) break;
      rects[best] = splits[best].a;
      rects[count] = splits[best].b;
      splits[best] = SplitDirtyRect(m, rects[best]);
      splits[count] = SplitDirtyRect(m, rects[count]);
      count++;
    }
  }
  // Top edge, then left edge.
  for (int i = 1; i < count; i++) {
    BlockRect r = rects[i];
    int j = i;
    for (; j > 0 && (rects[j - 1].y0 > r.y0 || (rects[j - 1].y0 == r.y0 && rects[j - 1].x0 > r.x0));
         j--)
      rects[j] = rects[j - 1];
    rects[j] = r;
  }
  uint32_t mode = (m->lastCopyFlags & kOpenScaleMask) >> kOpenScaleShift;
  bool wide = mode == 3 || mode == 4 || mode == 5, tall = mode == 1 || mode == 2 || mode == 4 || mode == 5;
  for (int i = 0; i < count; i++) {
    int64_t x = rects[i].x0 * 16, y = rects[i].y0 * 16;
    int64_t w = (rects[i].x1 - rects[i].x0) * 16, h = (rects[i].y1 - rects[i].y0) * 16;
    if (wide) x *= 2, w *= 2;
    if (tall) y *= 2, h *= 2;
    if (x + w > m->displayWidth) w = x < m->displayWidth ? m->displayWidth - x : 0;
    if (y + h > m->displayHeight) h = y < m->displayHeight ? m->displayHeight - y : 0;
    m->rects[i] = {(int32_t)x, (int32_t)y, (int32_t)w, (int32_t)h};
  }
  return count;
}

}  // namespace

int GetDirtyRects(MovieHandle* m, uint32_t bufferFlags) {
  if (!m) return 0;
  if (bufferFlags & 0x4000000) return 0;
  if (!((bufferFlags | m->flags) & OpenNeverSkip) && m->late.keepDirtyMap) return 0;
  if (m->rectCount < 0) m->rectCount = ComputeRects(m, bufferFlags);
  return m->rectCount;
}
