// The planes of a frame packet: where each revision puts them, what grey and alpha decoding
// touch, and frames whose length words are damaged.
#include <gtest/gtest.h>

#include <string.h>

#include "codec/video/frame_planes.h"
#include "codec/video/open_flags.h"
#include "tests/encoder/video/video_fixture.h"

namespace {

// Types that use no Colours values, so the older Colours coding decodes them alike.
const uint32_t kNoColours = (1u << 0) | (1u << 2) | (1u << 4) | (1u << 5) | (1u << 7);

// Frame buffers whose two sets start out different, so that copies and untouched planes show.
struct Frame : FixtureFrameBuffers {
  Frame(uint32_t w, uint32_t h) : FixtureFrameBuffers(Geometry(w, h)) {
    for (int i = 0; i < 2; i++) {
      memset(blocks[i].data(), 0x30 + i, blocks[i].size());
      memset(alphas[i].data(), 0x50 + i, alphas[i].size());
    }
  }
  static VideoGeometry Geometry(uint32_t w, uint32_t h) {
    VideoGeometry g;
    VideoGeometryFor(w, h, &g);
    return g;
  }
  bool Decode(const std::vector<uint8_t>& video, uint32_t flags, uint32_t fileFlags) {
    return DecodeFramePlanes(video.data(), video.data() + video.size(), set[1], set[0], g, &map,
                             bundles, flags, fileFlags);
  }
};

struct Planes {
  FixturePlaneBits y, cr, cb, alpha;
};

Planes MakePlanes(const Frame& f, uint64_t seed, uint32_t mask) {
  FixtureRng rng{seed};
  FixturePlane ref;
  Planes p;
  ref.Resize(f.g.codedWidth, f.g.codedHeight, f.g.lumaWidth);
  memcpy(ref.pixels.data(), f.blocks[0].data(), ref.pixels.size());
  p.y = RandomFixturePlane(rng, f.g.codedWidth, f.g.codedHeight, ref, mask);
  ref.Resize(f.g.codedWidth, f.g.codedHeight, f.g.lumaWidth);
  memcpy(ref.pixels.data(), f.alphas[0].data(), ref.pixels.size());
  p.alpha = RandomFixturePlane(rng, f.g.codedWidth, f.g.codedHeight, ref, mask);
  for (int i = 0; i < 2; i++) {
    ref.Resize(f.g.chromaWidth, f.g.chromaHeight, f.g.chromaWidth);
    memcpy(ref.pixels.data(), f.set[0].chroma[i], ref.pixels.size());
    (i == 0 ? p.cr : p.cb) = RandomFixturePlane(rng, f.g.chromaWidth, f.g.chromaHeight, ref, mask);
  }
  return p;
}

void ExpectPlane(const uint8_t* got, const FixturePlaneBits& want, const char* what) {
  const FixturePlane& e = want.expected;
  for (uint32_t y = 0; y < e.height; y++)
    ASSERT_EQ(0, memcmp(got + y * e.pitch, e.At(0, y), e.width)) << what << " row " << y;
}

}  // namespace

// Revision "i" finds the chroma planes by the Y length word (here with a spare word behind the
// bitstream), revisions "f" to "h" where the Y plane's decoder stopped: the same planes result.
TEST(FramePlanes, ChromaPlacementByRevision) {
  for (char revision : {'i', 'h', 'f'}) {
    Frame f(40, 24);
    Planes p = MakePlanes(f, 17, kNoColours);
    std::vector<uint8_t> y = p.y.bits;
    if (revision == 'i') y.insert(y.end(), 4, 0x99);
    std::vector<uint8_t> video = FixtureVideo(revision, nullptr, y, &p.cr.bits, &p.cb.bits);
    uint32_t flags = revision == 'i' ? 0 : (uint32_t)OpenOldCoding;
    EXPECT_TRUE(f.Decode(video, flags, 0)) << revision;
    ExpectPlane(f.set[1].luma, p.y, "Y");
    ExpectPlane(f.set[1].chroma[0], p.cr, "Cr");
    ExpectPlane(f.set[1].chroma[1], p.cb, "Cb");
  }
}

TEST(FramePlanes, GreyAndAlpha) {
  Frame f(24, 16);
  Planes p = MakePlanes(f, 5, 0x3FF);
  std::vector<uint8_t> untouched = f.blocks[1];
  // Grey decoding of a colour movie stops after Y: the chroma planes keep what they held.
  std::vector<uint8_t> video = FixtureVideo('i', nullptr, p.y.bits, &p.cr.bits, &p.cb.bits);
  EXPECT_TRUE(f.Decode(video, OpenGrey, 0));
  ExpectPlane(f.set[1].luma, p.y, "Y");
  size_t lumaBytes = (size_t)f.g.lumaWidth * f.g.lumaHeight;
  EXPECT_EQ(0, memcmp(f.blocks[1].data() + lumaBytes, untouched.data() + lumaBytes,
                      untouched.size() - lumaBytes));

  // A grey movie's packet ends after Y.
  Frame g(24, 16);
  video = FixtureVideo('i', nullptr, p.y.bits, nullptr, nullptr);
  EXPECT_TRUE(g.Decode(video, OpenGrey, FileGrey));

  // Alpha stored but not asked for: skipped by its length word, nothing of it marked.
  Planes q = MakePlanes(f, 6, 1u << 0);  // all-skip Y and chroma planes: no marks of their own
  video = FixtureVideo('i', &p.alpha.bits, q.y.bits, &q.cr.bits, &q.cb.bits);
  Frame h(24, 16);
  std::vector<uint8_t> alphaBefore = h.alphas[1];
  EXPECT_TRUE(h.Decode(video, 0, FileAlpha));
  EXPECT_EQ(h.alphas[1], alphaBefore);
  EXPECT_EQ(h.dirty, std::vector<uint8_t>(h.dirty.size(), 0));
  // Asked for: decoded, and its changes marked.
  EXPECT_TRUE(h.Decode(video, OpenAlpha, FileAlpha));
  ExpectPlane(h.set[1].alpha, p.alpha, "alpha");
  EXPECT_NE(h.dirty, std::vector<uint8_t>(h.dirty.size(), 0));
}

// Length words that leave the packet: the frame is damaged and shows its predecessor.
TEST(FramePlanes, DamagedLengthWords) {
  Frame f(24, 16);
  Planes p = MakePlanes(f, 9, 0x3FF);
  std::vector<uint8_t> video = FixtureVideo('i', &p.alpha.bits, p.y.bits, &p.cr.bits, &p.cb.bits);
  struct Case {
    const char* name;
    size_t at;
    uint32_t value;
    bool alphaFound;
  };
  const Case cases[] = {
    {"alpha longer than the packet", 0, (uint32_t)video.size() + 1, false},
    {"alpha shorter than its word", 0, 2, false},
    {"Y longer than the packet", p.alpha.bits.size() + 4, 0xFFFFFFF0, true},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> damaged = video;
    for (int i = 0; i < 4; i++) damaged[c.at + i] = (uint8_t)(c.value >> (8 * i));
    Frame d(24, 16);
    EXPECT_FALSE(d.Decode(damaged, OpenAlpha, FileAlpha)) << c.name;
    EXPECT_EQ(d.blocks[1], d.blocks[0]) << c.name;
    if (c.alphaFound) {
      ExpectPlane(d.set[1].alpha, p.alpha, c.name);
    } else {
      EXPECT_EQ(d.alphas[1], d.alphas[0]) << c.name;
    }
  }
  // A packet cut inside the chroma planes: damaged, and decoded as far as it goes.
  std::vector<uint8_t> cut(video.begin(), video.end() - 8);
  Frame d(24, 16);
  EXPECT_FALSE(d.Decode(cut, 0, FileAlpha));
  ExpectPlane(d.set[1].luma, p.y, "Y");
}

// A movie of keyframes only decodes onto its one frame buffer.
TEST(FramePlanes, OneBufferForKeyframes) {
  Frame f(32, 32);
  Planes p = MakePlanes(f, 21, (1u << 5) | (1u << 6) | (1u << 8) | (1u << 9) | (1u << 3) | 2);
  std::vector<uint8_t> video = FixtureVideo('i', nullptr, p.y.bits, &p.cr.bits, &p.cb.bits);
  EXPECT_TRUE(DecodeFramePlanes(video.data(), video.data() + video.size(), f.set[0], f.set[0],
                                f.g, &f.map, f.bundles, 0, 0));
  ExpectPlane(f.set[0].luma, p.y, "Y");
  ExpectPlane(f.set[0].chroma[1], p.cb, "Cb");
}
