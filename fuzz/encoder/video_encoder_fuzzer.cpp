// The plane pipeline over arbitrary pictures: the first bytes choose the size (1 to 64 pixels
// each way), the planes present, the budget (0 to far beyond the planes), the keyframes and the
// block types offered; the rest are the pixels. Three frames are compressed and decoded again:
// nothing may be written outside the encoder's buffers, and the decoder must show exactly the
// encoder's reconstruction.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "codec/video/frame_planes.h"
#include "codec/video/open_flags.h"
#include "encoder/video/frame_pipeline.h"

namespace {

struct Bytes {
  const uint8_t* data;
  size_t size, at;
  uint8_t Next() { return size ? data[at++ % size] : 0; }
  uint32_t Word() { return Next() | Next() << 8 | Next() << 16 | (uint32_t)Next() << 24; }
};

const uint8_t* Plane(const FrameSet& f, uint32_t p) {
  return p == PlaneY ? f.luma : p == PlaneCr ? f.chroma[0] : p == PlaneCb ? f.chroma[1] : f.alpha;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  Bytes in = {data, size, 0};
  uint32_t width = 1 + in.Next() % 64, height = 1 + in.Next() % 64;
  uint32_t flags = in.Next();
  uint32_t movieFlags = (flags & 1 ? (uint32_t)FileGrey : 0) | (flags & 2 ? (uint32_t)FileAlpha : 0);
  uint32_t budget = in.Word() >> (in.Next() % 32);
  uint32_t mask = in.Next() | in.Next() << 8;
  VideoGeometry g;
  if (!VideoGeometryFor(width, height, &g)) return 0;

  std::vector<uint8_t> buffers((size_t)VideoEncoderBufferBytes(g) + 32);
  uint8_t* aligned = buffers.data() + ((32 - ((uintptr_t)buffers.data() & 31)) & 31);
  VideoEncoderState s;
  VideoEncoderStateInit(&s, g, movieFlags, aligned);
  if (flags & 4) s.mask = CandidateMask{(mask & 0x3FF) | 1u, (mask >> 6) & kAllAreaTypes};

  std::vector<uint8_t> blocks[2], alphas[2], dirty(DirtyMapBytes(g)), bundles(BundleBuffersBytes(g.lumaWidth));
  FrameSet set[2];
  for (int i = 0; i < 2; i++) {
    blocks[i].assign(FrameSetBytes(g), 0);
    alphas[i].assign(AlphaPlaneBytes(g), 0);
    FrameSetPlace(blocks[i].data(), alphas[i].data(), g, &set[i]);
  }
  DirtyMap map = DirtyMapPlace(dirty.data(), g);
  BundleBuffers bb;
  BundleBuffersPlace(bundles.data(), g.lumaWidth, &bb);

  int newest = 0;
  for (int k = 0; k < 3; k++) {
    std::vector<uint8_t> planes[kEncoderPlanes];
    FramePlanes source;
    for (uint32_t p = 0; p < kEncoderPlanes; p++) {
      planes[p].resize((size_t)EncoderPlaneWidth(g, p) * EncoderPlaneHeight(g, p));
      for (auto& v : planes[p]) v = in.Next();
      source.plane[p] = planes[p].data();
    }
    for (uint32_t p = 0; p < kEncoderPlanes; p++) UpdatePlaneModel(&s.model[p]);
    FramePlaneResult result;
    bool key = k == 0 ? (flags & 8) == 0 : (flags >> (4 + k)) & 1;
    if (!CompressFramePlanes(&s, source, budget, key, 0, &result)) abort();

    // The video part of a frame packet, as the movie writer lays it out.
    std::vector<uint8_t> video;
    auto put = [&](uint32_t p, bool length) {
      if (length) {
        uint32_t n = result.bytes[p] + 4;
        for (int i = 0; i < 4; i++) video.push_back((uint8_t)(n >> (8 * i)));
      }
      video.insert(video.end(), s.output[p], s.output[p] + result.bytes[p]);
    };
    if (movieFlags & FileAlpha) put(PlaneAlpha, true);
    put(PlaneY, true);
    if (!(movieFlags & FileGrey)) {
      put(PlaneCr, false);
      put(PlaneCb, false);
    }
    uint32_t openFlags = OpenAlpha | ((movieFlags & FileGrey) ? (uint32_t)OpenGrey : 0);
    if (!DecodeFramePlanes(video.data(), video.data() + video.size(), set[1 - newest], set[newest],
                           g, &map, bb, openFlags, movieFlags))
      abort();
    newest = 1 - newest;
    for (uint32_t p = 0; p < kEncoderPlanes; p++) {
      if (!EncoderPlanePresent(movieFlags, p)) continue;
      uint32_t w = EncoderPlaneWidth(g, p), h = EncoderPlaneHeight(g, p);
      size_t pitch = p == PlaneCr || p == PlaneCb ? g.chromaWidth : g.lumaWidth;
      for (uint32_t y = 0; y < h; y++)
        if (memcmp(Plane(set[newest], p) + y * pitch, VideoEncoderReference(&s, p) + (size_t)y * w, w))
          abort();
    }
  }
  VideoEncoderStateRelease(&s);
  return 0;
}
