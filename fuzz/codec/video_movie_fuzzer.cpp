// A movie image in memory: parse and check it, then decode every frame of every plane into
// zero-filled buffers, as a player would. Whatever the bytes, nothing may be read outside the
// image or written outside the buffers.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "codec/video/frame_planes.h"
#include "codec/video/movie_format.h"
#include "codec/video/open_flags.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MovieInfo info;
  if (ParseMovieImage(data, size, &info) != MovieOk) return 0;
  const VideoGeometry& g = info.geometry;
  // Keep every input quick: pictures up to about a megapixel.
  if (FrameSetBytes(g) > (3u << 19)) return 0;

  std::vector<uint8_t> blocks[2], alphas[2], dirty(DirtyMapBytes(g) + 16);
  std::vector<uint8_t> bundles(BundleBuffersBytes(g.lumaWidth));
  FrameSet set[2];
  int sets = info.keyframesOnly ? 1 : 2;
  for (int i = 0; i < sets; i++) {
    blocks[i].assign(FrameSetBytes(g), 0);
    alphas[i].assign(AlphaPlaneBytes(g), 0);
    FrameSetPlace(blocks[i].data(), alphas[i].data(), g, &set[i]);
  }
  if (sets == 1) set[1] = set[0];
  BundleBuffers buffers;
  BundleBuffersPlace(bundles.data(), g.lumaWidth, &buffers);
  DirtyMap map = DirtyMapPlace(dirty.data(), g);

  // The last byte picks what the caller asks for: alpha, grey, or the file's own flags.
  uint32_t ask = data[size - 1];
  uint32_t flags = info.revisionFlags | ((ask & 1) ? (uint32_t)OpenAlpha : 0) |
                   ((ask & 2) || (info.header.fileFlags & FileGrey) ? (uint32_t)OpenGrey : 0);
  int newest = 0;
  for (uint32_t k = 1; k <= info.header.frames; k++) {
    FrameExtent e = MovieFrameExtent(info, k);
    FramePacket packet;
    if (!ParseFramePacket(info, data + e.offset, e.size, &packet)) continue;
    const uint8_t* cursor = packet.data;
    for (uint32_t t = 0; t < info.header.trackCount; t++) {
      AudioPacketView view;
      NextAudioPacket(&cursor, packet.end, MovieTrackLargestDecoded(info, t), &view);
    }
    int next = sets == 1 ? 0 : 1 - newest;
    DecodeFramePlanes(packet.video, packet.end, set[next], set[newest], g, &map, buffers, flags,
                      info.header.fileFlags);
    newest = next;
  }
  uint32_t peak, frame;
  MoviePeakRate(info, MovieWholeFrameRate(info), &peak, &frame);
  return 0;
}
