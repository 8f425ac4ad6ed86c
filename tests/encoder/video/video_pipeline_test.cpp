// Whole frames through the plane pipeline, decoded again by our decoder: the decoder's planes
// must equal the encoder's reconstruction, frame after frame, for every kind of material and
// picture size; a generous budget must be lossless; and the faults the format invites (tiny
// planes coded raw, an InterDC the first-value field cannot hold, a first frame that is not a
// keyframe) must neither corrupt memory nor the picture.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "codec/video/open_flags.h"
#include "codec/video/plane_decoder.h"
#include "encoder/video/worker_stage.h"
#include "tests/encoder/video/video_encode_fixture.h"

namespace {

enum Content { Pan, ZoomPan, Cartoon, ZonePlate, Ball, Snow, Smpte, Random };

struct ClipCase {
  const char* name;
  uint32_t width, height, frames;
  Content content, afterCut;  // the scene cut (half-way) changes to afterCut
  uint32_t keyInterval;       // 0: only the first frame is a keyframe
  uint32_t budget;
  uint32_t flags;
};

BgraClip Material(Content c, uint32_t w, uint32_t h, uint32_t frames, uint64_t seed) {
  static Photo astronaut, coffee;
  if (astronaut.rgb.empty()) {
    EXPECT_TRUE(ReadPpm(MaterialPath("astronaut.ppm").c_str(), &astronaut));
    EXPECT_TRUE(ReadPpm(MaterialPath("coffee.ppm").c_str(), &coffee));
  }
  BgraClip clip;
  const char* raw = c == ZonePlate ? "zone-plate" : c == Ball ? "ball" : c == Snow ? "snow" : "smpte";
  switch (c) {
    case Pan:
      return PhotoClip(coffee, w, h, frames, 30, 20, 2.6, 1.3, 1.0);
    case ZoomPan:
      return PhotoClip(astronaut, w, h, frames, 80, 60, -1.5, 0.7, 1.02);
    case Cartoon:
      return CartoonClip(w, h, frames, seed);
    case Random: {
      FixtureRng rng{seed};
      clip.width = w;
      clip.height = h;
      for (uint32_t k = 0; k < frames; k++) {
        std::vector<uint8_t> f((size_t)w * h * 4);
        for (auto& v : f) v = (uint8_t)rng.Next();
        clip.frames.push_back(f);
      }
      return clip;
    }
    default: {
      // GStreamer's frames are 176x144; the clip loops over them, cut to the size asked.
      BgraClip source;
      std::string name = MaterialPath((std::string(raw) + "_176x144.bgra").c_str());
      EXPECT_TRUE(ReadRawClip(name.c_str(), 176, 144, &source)) << name;
      clip.width = w;
      clip.height = h;
      for (uint32_t k = 0; k < frames && !source.frames.empty(); k++) {
        const std::vector<uint8_t>& s = source.frames[k % source.frames.size()];
        std::vector<uint8_t> f((size_t)w * h * 4);
        for (uint32_t y = 0; y < h; y++)
          for (uint32_t x = 0; x < w; x++)
            memcpy(&f[((size_t)y * w + x) * 4], &s[((size_t)(y % 144) * 176 + x % 176) * 4], 4);
        clip.frames.push_back(f);
      }
      return clip;
    }
  }
}

BgraClip ClipOf(const ClipCase& c) {
  uint32_t first = c.afterCut == c.content ? c.frames : c.frames / 2;
  BgraClip clip = Material(c.content, c.width, c.height, first, 1);
  if (first < c.frames) AppendClip(&clip, Material(c.afterCut, c.width, c.height, c.frames - first, 2));
  return clip;
}

// Encodes a clip and checks every frame against the decoder; returns the hash of all output.
uint64_t EncodeClip(const ClipCase& c, std::vector<FramePlaneResult>* results = nullptr) {
  BgraClip clip = ClipOf(c);
  ClipEncoder enc(c.width, c.height, c.flags);
  uint64_t hash = 0xCBF29CE484222325ull;
  for (size_t k = 0; k < clip.frames.size(); k++) {
    EncoderFrame f = ConvertBgra(clip.frames[k].data(), 4 * (size_t)c.width, c.width, c.height, enc.g);
    bool key = k == 0 || (c.keyInterval && k % c.keyInterval == 0);
    EncodedFrame out;
    if (!enc.Encode(f, c.budget, key, &out)) {
      ADD_FAILURE() << c.name << ": frame " << k << " failed";
      return 0;
    }
    EXPECT_TRUE(out.matches) << c.name << ": " << out.mismatch;
    if (!out.matches) return 0;
    hash = Fnv(hash, out.video.data(), out.video.size());
    if (results) results->push_back(out.result);
  }
  return hash;
}

}  // namespace

// Clips of at least 30 frames with motion, scene cuts and keyframe intervals on and off.
TEST(PipelineRoundTrip, ClipsOfEveryKind) {
  const ClipCase cases[] = {
    {"pan, cut to a cartoon, keys every 10", 176, 144, 30, Pan, Cartoon, 10, 3000, 0},
    {"zooming pan, no keys", 176, 144, 30, ZoomPan, ZoomPan, 0, 2500, 0},
    {"zone plate, then snow", 176, 144, 30, ZonePlate, Snow, 0, 6000, 0},
    {"ball, then colour bars, keys every 7, alpha", 176, 144, 30, Ball, Smpte, 7, 2000, FileAlpha},
    {"cartoon, grey", 176, 144, 30, Cartoon, Cartoon, 0, 800, FileGrey},
    {"pan, grey with alpha", 96, 80, 30, Pan, Pan, 12, 1500, FileGrey | FileAlpha},
    {"8x8", 8, 8, 30, Pan, Random, 0, 60, 0},
    {"16x16", 16, 16, 30, ZoomPan, Cartoon, 5, 200, FileAlpha},
    {"24x24", 24, 24, 30, Cartoon, ZonePlate, 0, 300, 0},
    {"8x1000", 8, 1000, 30, Pan, Ball, 0, 2500, 0},
    {"1000x8", 1000, 8, 30, ZonePlate, Pan, 9, 2500, 0},
    {"odd 61x45", 61, 45, 30, Pan, Cartoon, 0, 900, FileAlpha},
  };
  for (const ClipCase& c : cases) {
    std::vector<FramePlaneResult> results;
    EncodeClip(c, &results);
    // The budget holds: on average a frame stays within a few percent of it, plus what every
    // plane costs whatever its blocks (code tables, portion counts, padding: 40 bytes at most
    // for these sizes), which the budget does not pay for.
    uint64_t bytes = 0;
    for (const auto& r : results) bytes += r.bytes[0] + r.bytes[1] + r.bytes[2] + r.bytes[3];
    uint32_t planes = 1 + ((c.flags & FileGrey) ? 0 : 2) + ((c.flags & FileAlpha) ? 1 : 0);
    EXPECT_LE(bytes, ((uint64_t)c.budget * 105 / 100 + 40 * planes) * c.frames) << c.name;
  }
}

// The one large clip: 640x480, 30 frames, a pan with a scene cut and keys every 15 frames.
TEST(PipelineRoundTrip, LargeClip) {
  SetEncoderThreadCount(8);
  EncodeClip({"640x480 pan, cut to the zoom", 640, 480, 30, Pan, ZoomPan, 15, 16000, 0});
  SetEncoderThreadCount(1);
}

// Every 8x8 block type and every half-resolution sub-type forced on random planes (the other
// options masked off; a block left with none is coded raw).
namespace {

void ForceTypes(uint32_t w, uint32_t h) {
  const uint32_t subTypes[] = {RunBlock, IntraBlock, FillBlock, PatternBlock, RawBlock};
  struct Force {
    uint32_t blockTypes, areaTypes, expectBlock, expectArea;
  };
  std::vector<Force> forces;
  for (uint32_t t = 0; t < 10; t++)
    if (t != ScaledBlock) forces.push_back({1u << t, 0, t, 0});
  bool areas = w >= 16 && h >= 16;
  for (uint32_t s : subTypes) forces.push_back({1u << RawBlock, 1u << s, RawBlock, areas ? s : 0});
  forces.push_back({kAllBlockTypes, kAllAreaTypes, 16, 0});  // the encoder's own choices
  uint64_t seed = 1;
  for (const Force& force : forces) {
    ClipEncoder enc(w, h, FileAlpha);
    enc.state.mask = CandidateMask{force.blockTypes, force.areaTypes};
    FixtureRng rng{seed++ * 7919 + w * 31 + h};
    EncoderFrame previous = RandomFrame(rng, enc.g);
    for (int k = 0; k < 3; k++) {
      // Frames related to the previous one, so that the predicted types find something.
      EncoderFrame f = previous;
      for (uint32_t p = 0; p < kEncoderPlanes; p++)
        for (auto& v : f.plane[p]) v = (uint8_t)(rng.Below(4) ? v + rng.Range(-3, 3) : rng.Next());
      EncodedFrame out;
      uint32_t budget = k == 2 ? 1u << 22 : w * h / 2;
      ASSERT_TRUE(enc.Encode(f, budget, k == 0, &out)) << w << "x" << h;
      ASSERT_TRUE(out.matches) << w << "x" << h << " mask " << force.blockTypes << "/"
                               << force.areaTypes << ": " << out.mismatch;
      bool predicted = force.expectBlock == SkipBlock || force.expectBlock == MotionBlock ||
                       force.expectBlock == ResidueBlock || force.expectBlock == InterBlock;
      if (force.expectBlock < 16 && (k > 0 || !predicted)) {
        EXPECT_GT(out.result.blockTypes[force.expectBlock], 0u)
            << w << "x" << h << " type " << force.expectBlock << " frame " << k;
      }
      if (force.expectArea) {
        EXPECT_GT(out.result.areaTypes[force.expectArea], 0u)
            << w << "x" << h << " sub-type " << force.expectArea << " frame " << k;
      }
      previous = f;
    }
  }
}

}  // namespace

TEST(PipelineForcedTypes, SmallSizes) {
  const uint32_t sizes[][2] = {{8, 8}, {16, 16}, {24, 24}, {8, 1000}, {176, 144}};
  for (const auto& s : sizes) ForceTypes(s[0], s[1]);
}

// The same at 640x480, in a ctest entry of its own (about 20 s under the sanitizers).
TEST(PipelineForcedTypesFullSize, Vga) {
  SetEncoderThreadCount(8);
  ForceTypes(640, 480);
  SetEncoderThreadCount(1);
}

// A budget beyond every plane's raw size gives back the input planes exactly, from tiny pictures
// (whose raw planes with their code tables are larger than the planes themselves) to real ones
// and the widest the format takes (Colours portions of 32256 values and more a row).
TEST(PipelineSafety, GenerousBudgetsAreLossless) {
  const uint32_t sizes[][2] = {{1, 1},   {3, 5},    {8, 8},  {16, 16},
                               {24, 24}, {8, 1000}, {1000, 8}, {64, 64}, {4032, 16}};
  for (const auto& s : sizes) {
    uint32_t w = s[0], h = s[1];
    BgraClip clip = Material(w == 64 ? Pan : Random, w, h, 3, w * 1000 + h);
    ClipEncoder enc(w, h, FileAlpha);
    for (size_t k = 0; k < clip.frames.size(); k++) {
      EncoderFrame f = ConvertBgra(clip.frames[k].data(), 4 * (size_t)w, w, h, enc.g);
      EncodedFrame out;
      ASSERT_TRUE(enc.Encode(f, 1u << 21, k == 0, &out)) << w << "x" << h;
      ASSERT_TRUE(out.matches) << out.mismatch;
      for (uint32_t p = 0; p < kEncoderPlanes; p++) {
        EXPECT_EQ(enc.Decoded(p), f.plane[p]) << w << "x" << h << " plane " << p << " frame " << k;
        EXPECT_EQ(out.result.distortion[p], 0u);
      }
    }
  }
}

// A flat residue of -128 quantises its inter DC to -1024, which a portion's first value cannot
// hold: the frame is still decoded exactly as the encoder reconstructed it. At 64x64 the one portion
// opens with the first row; at 256x256 a second one opens after the 16th (512 values), whose first
// value the row coding learns of only when the rows are put together.
TEST(PipelineSafety, InterDcBeyondTheFirstValueField) {
  for (uint32_t size : {64u, 256u}) {
    ClipEncoder enc(size, size, 0);
    enc.state.mask = CandidateMask{1u << InterBlock, 0};
    EncoderFrame f;
    for (uint32_t p = 0; p < kEncoderPlanes; p++)
      f.plane[p].assign((size_t)EncoderPlaneWidth(enc.g, p) * EncoderPlaneHeight(enc.g, p), 144);
    EncodedFrame out;
    ASSERT_TRUE(enc.Encode(f, 100000, true, &out));
    for (uint32_t p = 0; p < kEncoderPlanes; p++)
      std::fill(f.plane[p].begin(), f.plane[p].end(), 16);
    ASSERT_TRUE(enc.Encode(f, 100000, false, &out));
    EXPECT_TRUE(out.matches) << size << ": " << out.mismatch;
    uint32_t blocks = size / 8 * (size / 8);
    EXPECT_EQ(out.result.blockTypes[InterBlock], blocks + 2 * blocks / 4) << size;
    EXPECT_EQ(enc.Decoded(PlaneY), f.plane[PlaneY]) << size;
  }
}

// A first frame without the keyframe flag is compared with a black reference, the same for the
// encoder and the decoder, run after run.
TEST(PipelineSafety, FirstFrameThatIsNotAKeyframe) {
  ClipCase c = {"cartoon without a first keyframe", 48, 32, 4, Cartoon, Cartoon, 0, 400, 0};
  BgraClip clip = ClipOf(c);
  uint64_t hashes[2];
  for (uint64_t& hash : hashes) {
    ClipEncoder enc(c.width, c.height, 0);
    hash = 0;
    for (size_t k = 0; k < clip.frames.size(); k++) {
      EncoderFrame f = ConvertBgra(clip.frames[k].data(), 4 * 48, 48, 32, enc.g);
      EncodedFrame out;
      ASSERT_TRUE(enc.Encode(f, c.budget, false, &out));
      EXPECT_TRUE(out.matches) << out.mismatch;
      hash = Fnv(hash ? hash : 1, out.video.data(), out.video.size());
    }
  }
  EXPECT_EQ(hashes[0], hashes[1]);
}

// A keyframe stands alone: decoded against a reference of random bytes it shows the same.
TEST(PipelineSafety, KeyframesNeedNoReference) {
  ClipCase c = {"pan with keys", 80, 64, 6, Pan, Cartoon, 3, 1200, FileAlpha};
  BgraClip clip = ClipOf(c);
  ClipEncoder enc(c.width, c.height, c.flags);
  FixtureFrameBuffers other(enc.g);
  FixtureRng rng{77};
  for (size_t k = 0; k < clip.frames.size(); k++) {
    EncoderFrame f = ConvertBgra(clip.frames[k].data(), 4 * 80, 80, 64, enc.g);
    EncodedFrame out;
    ASSERT_TRUE(enc.Encode(f, c.budget, k % 3 == 0, &out));
    ASSERT_TRUE(out.matches) << out.mismatch;
    if (k % 3 != 0) continue;
    for (auto* v : {&other.blocks[0], &other.alphas[0]})
      for (auto& b : *v) b = (uint8_t)rng.Next();
    ASSERT_TRUE(DecodeFramePlanes(out.video.data(), out.video.data() + out.video.size(),
                                  other.set[1], other.set[0], enc.g, &other.map, other.bundles,
                                  OpenAlpha, c.flags));
    for (uint32_t p = 0; p < kEncoderPlanes; p++) {
      uint32_t w = EncoderPlaneWidth(enc.g, p), h = EncoderPlaneHeight(enc.g, p);
      const uint8_t* got = p == PlaneY ? other.set[1].luma : p == PlaneCr ? other.set[1].chroma[0]
                           : p == PlaneCb ? other.set[1].chroma[1] : other.set[1].alpha;
      size_t pitch = p == PlaneCr || p == PlaneCb ? enc.g.chromaWidth : enc.g.lumaWidth;
      for (uint32_t y = 0; y < h; y++)
        ASSERT_EQ(0, memcmp(got + y * pitch, VideoEncoderReference(&enc.state, p) + (size_t)y * w, w))
            << "frame " << k << " plane " << p;
    }
  }
}

// The stage reports for every combination of grey and alpha; a nonzero answer lets the frame
// finish, a cancel field of 2 stops it and leaves the reference as it was.
TEST(PipelineProgress, ReportsAndCancels) {
  struct Case {
    uint32_t flags;
    std::vector<std::string> texts;
  };
  const std::vector<std::string> colour = {
    "Compressing Y plane", "Compressing Cr plane", "Compressing Cb plane"};
  const Case cases[] = {
    {0, {"Compressing Y plane", "Compressing Cr plane", "Compressing Cb plane",
         "Compressing Y high-plane", "Compressing Cr high-plane", "Allocating bandwidth",
         "Merging multi-resolution planes", "Encoding Y plane", "Encoding Cr plane",
         "Encoding Cb plane"}},
    {FileGrey, {"Compressing Y plane", "Compressing Y high-plane", "Allocating bandwidth",
                "Merging multi-resolution planes", "Encoding Y plane"}},
    {FileAlpha, {"Compressing Y plane", "Compressing Cr plane", "Compressing Cb plane",
                 "Compressing alpha plane", "Compressing Y high-plane",
                 "Compressing Cr high-plane", "Compressing alpha high-plane",
                 "Allocating bandwidth", "Merging multi-resolution planes", "Encoding Y plane",
                 "Encoding Cr plane", "Encoding Cb plane", "Encoding alpha plane"}},
    {FileGrey | FileAlpha, {"Compressing Y plane", "Compressing alpha plane",
                            "Compressing Y high-plane", "Compressing alpha high-plane",
                            "Allocating bandwidth", "Merging multi-resolution planes",
                            "Encoding Y plane", "Encoding alpha plane"}},
  };
  for (const Case& c : cases) {
    ClipEncoder enc(40, 24, c.flags);
    FixtureRng rng{c.flags + 1};
    EncoderFrame f = RandomFrame(rng, enc.g);
    enc.recordProgress = true;
    enc.answer = 1;
    EncodedFrame out;
    ASSERT_TRUE(enc.Encode(f, 500, true, &out));
    EXPECT_TRUE(out.matches);
    EXPECT_EQ(enc.progress, c.texts) << c.flags;
    EXPECT_EQ(enc.state.cancel.load(), 1u);
    bool grey = (c.flags & FileGrey) != 0, alpha = (c.flags & FileAlpha) != 0;
    EXPECT_EQ(out.result.bytes[PlaneCr] == 0, grey);
    EXPECT_EQ(out.result.distortion[PlaneCb] == 0 && out.result.bytes[PlaneCb] == 0, grey);
    EXPECT_EQ(out.result.bytes[PlaneAlpha] == 0, !alpha);

    std::vector<uint8_t> reference(VideoEncoderReference(&enc.state, PlaneY),
                                   VideoEncoderReference(&enc.state, PlaneY) + 40 * 24);
    uint32_t selector = enc.state.selector;
    enc.state.cancel.store(2);
    enc.answer = 0;
    f = RandomFrame(rng, enc.g);
    FramePlaneResult result;
    EXPECT_EQ(CompressFramePlanes(&enc.state, f.View(), 500, false, 0, &result), 0);
    EXPECT_EQ(enc.state.selector, selector);
    EXPECT_EQ(0, memcmp(reference.data(), VideoEncoderReference(&enc.state, PlaneY), 40 * 24));
  }
}

// The output bytes do not depend on the build: the same clip hashes to the same value natively
// and under Wine (the Win32 build runs this test too).
TEST(PipelineCrossBuild, SameBytesOnEveryBuild) {
  SetEncoderThreadCount(3);
  uint64_t hash = EncodeClip({"zooming pan with alpha", 72, 56, 8, ZoomPan, Cartoon, 5, 700, FileAlpha});
  SetEncoderThreadCount(1);
  EXPECT_EQ(hash, 0xbd28629e34eaba7dull) << std::hex << "0x" << hash;
}

// The same bytes for 1, 2, 3, 8 and 32 threads, on a clip with every kind of block.
TEST(PipelineCrossBuild, SameBytesForEveryThreadCount) {
  ClipCase c = {"pan, cut to the ball", 176, 144, 8, Pan, Ball, 0, 2500, FileAlpha};
  uint64_t one = EncodeClip(c);
  for (uint32_t threads : {2u, 3u, 8u, 32u}) {
    SetEncoderThreadCount(threads);
    EXPECT_EQ(EncodeClip(c), one) << threads << " threads";
  }
  SetEncoderThreadCount(1);
}

// Speed work on the encoder must never change what it writes: the kinds of material the codec
// comparison uses (a pan over a photograph, a zoom, a zone plate, flat cartoon shapes), at rates
// from about 0.05 to 0.5 bits a pixel, keep the bytes they had when these hashes were taken. Both
// builds run this.
TEST(PipelineCrossBuild, KnownBytesAtEveryRate) {
  struct Known {
    Content content;
    uint32_t budget;
    uint64_t hash;
  };
  const Known known[] = {
    {Pan, 160, 0x1602930bde40c77bull}, {Pan, 400, 0xa959208e92104e4bull},
    {Pan, 800, 0x8403261c39492667ull}, {Pan, 1600, 0x486ea1b6b5db16c5ull},
    {ZoomPan, 160, 0x9a8a7edae48c4067ull}, {ZoomPan, 400, 0x96ab1b78aac1e416ull},
    {ZoomPan, 800, 0x59de4f22de9c4c7cull}, {ZoomPan, 1600, 0x5e52605dba6179b2ull},
    {ZonePlate, 160, 0x59098b494032e774ull}, {ZonePlate, 400, 0x1917fd1ca5285c4aull},
    {ZonePlate, 800, 0xb0728c8cef338fccull}, {ZonePlate, 1600, 0x676edf62f3d8c7dull},
    {Cartoon, 160, 0xd9ed81ec208be17eull}, {Cartoon, 400, 0x4a0a95493ea1ac75ull},
    {Cartoon, 800, 0x20ff09dd29a6876ull}, {Cartoon, 1600, 0x2aef12b44b0535a6ull},
  };
  SetEncoderThreadCount(2);
  for (const Known& k : known) {
    ClipCase c = {"known bytes", 176, 144, 6, k.content, k.content, 0, k.budget, 0};
    uint64_t hash = EncodeClip(c);
    EXPECT_EQ(hash, k.hash) << "content " << k.content << " budget " << k.budget << std::hex
                            << " hash 0x" << hash;
  }
  SetEncoderThreadCount(1);
}
