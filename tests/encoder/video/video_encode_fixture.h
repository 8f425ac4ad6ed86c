// Encoding clips with the plane pipeline and decoding them with our decoder: a test-side stand-in
// for the frame queue (models updated before each frame, the budget given as it is), the colour
// conversion of 32-bit frames into planes by the format's formulas, and clip material: pans and
// zooms over photographs, flat-colour cartoons and raw frames from GStreamer's test source.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "codec/video/frame_planes.h"
#include "encoder/video/frame_pipeline.h"
#include "tests/encoder/video/video_fixture.h"

// One frame in the encoder's input form: Y, Cr, Cb and alpha planes at their padded sizes.
struct EncoderFrame {
  std::vector<uint8_t> plane[kEncoderPlanes];
  FramePlanes View() const {
    return FramePlanes{{plane[0].data(), plane[1].data(), plane[2].data(), plane[3].data()}};
  }
};

// 32-bit pixels (byte 0 blue, 1 green, 2 red, 3 alpha) to the encoder's planes: BT.601 studio
// luminance, chroma from 2x2 sums, edges repeated into the padding.
EncoderFrame ConvertBgra(const uint8_t* pixels, size_t pitch, uint32_t width, uint32_t height,
                         const VideoGeometry& g);

// A frame of random planes (for forced-type tests), or one plane value everywhere.
EncoderFrame RandomFrame(FixtureRng& rng, const VideoGeometry& g);

struct EncodedFrame {
  FramePlaneResult result;
  std::vector<uint8_t> video;  // the frame packet's video part (alpha, Y with length words)
  bool matches;                // our decoder's planes equal the encoder's reconstruction
  std::string mismatch;        // where they first differ
};

// A movie being encoded and, frame by frame, decoded again.
struct ClipEncoder {
  VideoGeometry g;
  uint32_t flags;
  std::vector<uint8_t> buffers;
  VideoEncoderState state;
  FixtureFrameBuffers decoder;
  int newest = 0;  // decoder frame set holding the last decoded frame
  uint32_t frames = 0;
  std::vector<std::string> progress;  // the texts reported, when recording
  bool recordProgress = false;
  uint32_t answer = 0;                // what the progress callback answers

  ClipEncoder(uint32_t width, uint32_t height, uint32_t movieFlags);
  ClipEncoder(const ClipEncoder&) = delete;
  ~ClipEncoder() { VideoEncoderStateRelease(&state); }
  // Updates the models, compresses, decodes the planes written and compares. Fails the frame
  // (result false) as CompressFramePlanes does.
  bool Encode(const EncoderFrame& frame, uint32_t budget, bool keyframe, EncodedFrame* out);
  // The decoder's last frame, plane p, row by row at its plane width.
  std::vector<uint8_t> Decoded(uint32_t p) const;
};

// A clip: frames of 32-bit pixels, width x height, rows 4 x width bytes apart.
struct BgraClip {
  uint32_t width = 0, height = 0;
  std::vector<std::vector<uint8_t>> frames;
};

struct Photo {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
};
bool ReadPpm(const char* name, Photo* p);

// A pan (and zoom: scale per frame) over a photograph, with bilinear sampling; the view starts at
// (x0, y0) and moves by (dx, dy) a frame.
BgraClip PhotoClip(const Photo& p, uint32_t width, uint32_t height, uint32_t frames, double x0,
                   double y0, double dx, double dy, double zoomPerFrame);
// Flat-colour shapes moving over a flat background.
BgraClip CartoonClip(uint32_t width, uint32_t height, uint32_t frames, uint64_t seed);
// Raw BGRA frames written by GStreamer's test source (width x height x 4 bytes each).
bool ReadRawClip(const char* name, uint32_t width, uint32_t height, BgraClip* clip);
// Appends the frames of b to a (a scene cut between them).
void AppendClip(BgraClip* a, const BgraClip& b);

// Where the test material lies (made at build time next to the tests).
std::string MaterialPath(const char* name);

uint64_t Fnv(uint64_t h, const uint8_t* p, size_t n);

// The motion search's row sums of a reference plane, every strip made as the encoder makes them;
// the rows a strip leaves hold the largest row sum there is, so that a search reading them finds
// other vectors than the full search.
std::vector<uint16_t> MotionRowSumsOf(const std::vector<uint8_t>& reference,
                                      const std::vector<uint8_t>& source, uint32_t width,
                                      uint32_t height);
