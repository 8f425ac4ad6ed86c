/*
 * Builds small movies whose later frames change only some 16x16 areas, and turns any one of their
 * frames into a conversion case. MakeAreaMovie codes each plane against the planes expected of the
 * frame before, so the bits and the expected pictures grow together from one seeded generator.
 * AreaChanges decides which areas get new blocks, for luminance and chroma alike. AreaMovieCase
 * then packs the recorded planes of one frame with a destination layout, and CaseBuffer and
 * FirstDifference serve the byte comparison.
 */
#include "tests/display/movie_frames.h"

#include <string.h>

#include "codec/video/movie_format.h"
#include "display/blit_driver.h"

namespace {

// The first frame has no earlier picture to build on, so its planes draw their blocks from this
// mask.
const uint32_t kIntra = (1u << 5) | (1u << 6) | (1u << 8) | (1u << 9);
// Every type that writes its own block (no skipped or scaled blocks).
const uint32_t kChanging[] = {2, 3, 4, 5, 6, 7, 8, 9};

// A plane whose 8x8 blocks in changed areas (areaBlocks blocks square) are random, the rest
// skipped.
FixturePlaneBits ChangedAreasPlane(FixtureRng& rng, uint32_t width, uint32_t height,
                                   const FixturePlane& ref, uint32_t frame, uint32_t areaBlocks,
                                   bool still = false) {
  FixturePlaneBits result;
  // The reference's pitch is kept because this plane becomes the reference of the next frame.
  result.expected.Resize(width, height, ref.pitch);
  FixturePlaneWriter w;
  w.Start(width, height);
  for (uint32_t r = 0; r < height / 8; r++) {
    for (uint32_t c = 0; c < width / 8; c++) {
      uint32_t type = 0;
      // With still set the type stays 0 everywhere. Otherwise the block's area decides: in frame 2
      // luminance block (5, 2) with areaBlocks 2 lies in area (2, 1), and 2 + 2 + 2 = 6 divides by
      // 3, so it changes.
      if (!still && AreaChanges(frame, c / areaBlocks, r / areaBlocks))
        type = kChanging[rng.Below(sizeof kChanging / sizeof kChanging[0])];
      FixtureBlock b = RandomFixtureBlock(rng, type, 8 * c, 8 * r, ref);
      // One call puts the block into the bit stream and into the expected plane, which keeps the
      // two in step.
      PutFixtureBlock(&w.writer, b, 8 * c, 8 * r, ref, &result.expected);
    }
    w.EndRow();
  }
  result.bits = w.Finish();
  return result;
}

// Rows of a fixture plane into a plane of stride x rows bytes, zero elsewhere.
void PutPlane(const FixturePlane& p, uint32_t stride, uint32_t rows, std::vector<uint8_t>* out) {
  size_t at = out->size();
  // Appends behind what is already there, so successive calls lay planes end to end. The zero fill
  // shows wherever the fixture plane is narrower or shorter than the target; anything larger is
  // cut off.
  out->resize(at + (size_t)stride * rows, 0);
  for (uint32_t y = 0; y < p.height && y < rows; y++)
    memcpy(out->data() + at + (size_t)y * stride, p.At(0, y), p.width < stride ? p.width : stride);
}

}  // namespace

// After frame 1 an area changes exactly once in three consecutive frames, and the changing areas
// lie on diagonals. In frame 2 area (1, 0) changes (1 + 0 + 2 = 3) and area (0, 0) does not.
bool AreaChanges(uint32_t frame, uint32_t ax, uint32_t ay) {
  return frame == 1 || (ax + 2 * ay + frame) % 3 == 0;
}

AreaMovie MakeAreaMovie(const AreaMovieSpec& s) {
  AreaMovie out;
  FixtureRng rng{s.seed * 0x9E3779B97F4A7C15ull + 3};
  VideoGeometryFor(s.width, s.height, &out.g);
  const VideoGeometry& g = out.g;
  FixtureMovie m;
  m.width = s.width;
  m.height = s.height;
  m.rateNumerator = 10;
  m.rateDenominator = 1;
  m.fileFlags = s.alpha ? (uint32_t)FileAlpha : 0u;
  if (s.sound) m.tracks.push_back({4096, 22050 | (uint32_t)Track16Bit | (uint32_t)TrackFft, 1});
  FixturePlane y, cr, cb, a;
  y.Resize(g.codedWidth, g.codedHeight, g.lumaWidth);
  a.Resize(g.codedWidth, g.codedHeight, g.lumaWidth);
  cr.Resize(g.chromaWidth, g.chromaHeight, g.chromaWidth);
  cb.Resize(g.chromaWidth, g.chromaHeight, g.chromaWidth);
  for (uint32_t k = 1; k <= s.frames; k++) {
    FixturePlaneBits py, pa, pr, pb;
    if (k == 1) {
      py = RandomFixturePlane(rng, g.codedWidth, g.codedHeight, y, kIntra);
      if (s.alpha) pa = RandomFixturePlane(rng, g.codedWidth, g.codedHeight, a, kIntra);
      pr = RandomFixturePlane(rng, g.chromaWidth, g.chromaHeight, cr, kIntra);
      pb = RandomFixturePlane(rng, g.chromaWidth, g.chromaHeight, cb, kIntra);
    } else {
      // Two 8x8 luminance blocks span 16 pixels, and one chroma block spans the same 16 at half
      // resolution, so areas of 2 and 1 blocks make all planes change in the same places.
      py = ChangedAreasPlane(rng, g.codedWidth, g.codedHeight, y, k, 2);
      if (s.alpha) pa = ChangedAreasPlane(rng, g.codedWidth, g.codedHeight, a, k, 2);
      pr = ChangedAreasPlane(rng, g.chromaWidth, g.chromaHeight, cr, k, 1);
      pb = ChangedAreasPlane(rng, g.chromaWidth, g.chromaHeight, cb, k, 1);
    }
    FixtureFrame f;
    f.keyframe = k == 1;
    if (s.sound) AppendAudioPacket(&f.packet, 0, {});
    // Needs sound as well, since the byte belongs to the audio packet appended just above. The
    // default 0 matches no frame, as k starts at 1.
    if (k == s.damagedSound) f.packet[1] = 0x70;  // a length word far past the packet
    std::vector<uint8_t> video;
    if (k == s.stillFrame) {
      // Drawn from a generator of its own, so that the frames after it are the same bits.
      FixtureRng other{k};
      FixturePlaneBits sy = ChangedAreasPlane(other, g.codedWidth, g.codedHeight, y, k, 2, true);
      FixturePlaneBits sa = ChangedAreasPlane(other, g.codedWidth, g.codedHeight, a, k, 2, true);
      FixturePlaneBits sr = ChangedAreasPlane(other, g.chromaWidth, g.chromaHeight, cr, k, 1, true);
      FixturePlaneBits sb = ChangedAreasPlane(other, g.chromaWidth, g.chromaHeight, cb, k, 1, true);
      video = FixtureVideo('i', s.alpha ? &sa.bits : nullptr, sy.bits, &sr.bits, &sb.bits);
    } else {
      video = FixtureVideo('i', s.alpha ? &pa.bits : nullptr, py.bits, &pr.bits, &pb.bits);
    }
    // Sound comes first in the packet, the video behind it.
    f.packet.insert(f.packet.end(), video.begin(), video.end());
    m.frames.push_back(f);
    y = py.expected;
    if (s.alpha) a = pa.expected;
    cr = pr.expected;
    cb = pb.expected;
    out.y.push_back(y);
    // Pushed without alpha too, so that one frame index fits all four vectors.
    out.alpha.push_back(a);
    out.cr.push_back(cr);
    out.cb.push_back(cb);
  }
  out.file = BuildFixtureMovie(m);
  return out;
}

MovieHandle* OpenAreaMovie(const AreaMovie& movie, uint32_t flags) {
  return OpenMovie(movie.file.data(), flags | OpenFromMemory);
}

ConversionCase AreaMovieCase(const AreaMovie& movie, uint32_t frame, bool withAlpha,
                             const CaseGeometry& g) {
  ConversionCase c = {};
  const VideoGeometry& v = movie.g;
  c.type = g.type;
  c.flags = g.flags;
  c.mmx = ConvertUsesMmx(g.flags);
  c.hasAlpha = withAlpha;
  c.blocks = g.blocks;
  c.S = v.lumaWidth;
  c.H = v.lumaHeight;
  c.x = g.x;
  c.y = g.y;
  c.w = g.w;
  c.h = g.h;
  c.dx = g.dx;
  c.dy = g.dy;
  const uint32_t mode = CopyScaleMode(g.flags);
  // Modes 3, 4 and 5 double the width; modes 1, 2, 4 and 5 double the height.
  const uint32_t wide = (mode == 3 || mode == 4 || mode == 5) ? 2 : 1;
  const uint32_t tall = (mode == 1 || mode == 2 || mode == 4 || mode == 5) ? 2 : 1;
  const uint32_t bpp = BytesPerPixel(g.type);
  // Four spare pixels on the right show writes past the rectangle. With w 5, dx 1, no scaling and
  // 3 bytes a pixel this is 30, rounded up to 32 below.
  uint32_t rowBytes = (g.w * wide + g.dx + 4) * bpp;
  if (g.type == 15) rowBytes = (rowBytes + 1) & ~1u;
  rowBytes = (rowBytes + 3) & ~3u;
  c.dstHeight = g.dy + g.h * tall + 2;
  if (g.type == 15) c.dstHeight = (c.dstHeight + 1) & ~1u;
  c.pitch = g.bottomUp ? -(int32_t)rowBytes : (int32_t)rowBytes;
  uint32_t body = rowBytes * c.dstHeight;
  // Type 15 has two chroma planes of half width and height behind the luminance, plus one row of
  // slack: 80 x 44 gives 3520 + 1760 + 80 = 5360.
  if (g.type == 15) body += 2 * (rowBytes / 2) * (c.dstHeight / 2) + rowBytes;
  c.dstOffset = 64;
  c.bufSize = c.dstOffset + body + 64;
  c.sentinel = 0xA5;
  // Frames count from 1, the vectors from 0; frame must not be 0.
  const size_t k = frame - 1;
  PutPlane(movie.y[k], c.S, c.H, &c.planes);
  PutPlane(movie.cr[k], c.S / 2, c.H / 2, &c.planes);
  PutPlane(movie.cb[k], c.S / 2, c.H / 2, &c.planes);
  if (withAlpha) PutPlane(movie.alpha[k], c.S, c.H, &c.alpha);
  if (g.blocks) {
    c.blocksAcross = v.lumaWidth / 16;
    c.map.assign(g.map, g.map + g.mapBytes);
    // ConvertCase takes these 16 padding bytes off again to get the block count.
    c.map.resize(g.mapBytes + 16, 0);
  }
  return c;
}

CaseBuffer::CaseBuffer(const ConversionCase& c) : store(c.bufSize + 64) {
  // Rounds up to the next multiple of 64, at most 63 bytes on, which the extra 64 cover: an
  // address 16 past a boundary moves by 48, an aligned one by 0. Since base points into store,
  // store must not be resized afterwards.
  base = store.data() + (64 - (uintptr_t)store.data() % 64) % 64;
  size = c.bufSize;
  offset = c.dstOffset;
  memset(base, c.sentinel, size);
}

long FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // Unequal sizes also give 0, so 0 does not prove that the first bytes differ.
  if (a.size() != b.size()) return 0;
  for (size_t i = 0; i < a.size(); i++)
    if (a[i] != b[i]) return (long)i;
  return -1;
}
