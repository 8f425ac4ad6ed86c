// Test and benchmark material for the video bitstream: blocks of every type put through the
// plane writer together with the reconstruction the decoder must produce, random planes made of
// them, and movie files around planes.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "codec/video/frame_planes.h"
#include "encoder/video/plane_writer.h"

// A small deterministic generator (the same numbers on every build and library).
struct FixtureRng {
  uint64_t state;
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return (uint32_t)(state >> 16);
  }
  uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }
  int32_t Range(int32_t low, int32_t high) {
    return low + (int32_t)Below((uint32_t)(high - low + 1));
  }
};

struct FixturePlane {
  std::vector<uint8_t> pixels;
  uint32_t width = 0, height = 0;
  size_t pitch = 0;
  void Resize(uint32_t w, uint32_t h, size_t p) {
    width = w;
    height = h;
    pitch = p;
    pixels.assign(p * h, 0);
  }
  uint8_t* At(uint32_t x, uint32_t y) { return pixels.data() + y * pitch + x; }
  const uint8_t* At(uint32_t x, uint32_t y) const { return pixels.data() + y * pitch + x; }
};

// One block as it is coded; which fields matter depends on the type (and a ScaledBlock's
// sub-type, which uses the fields of the type of that number).
struct FixtureBlock {
  uint32_t type = 0;
  uint32_t subType = 0;
  int32_t dx = 0, dy = 0;                 // motion, residue, inter
  uint32_t scan = 0, runs = 0;            // run: scan index and number of runs
  uint8_t runLength[64] = {};             // 1 to 16
  bool runSingle[64] = {};                // one colour for the whole run
  uint8_t colours[64] = {};               // fill: [0]; pattern: [0] clear, [1] set; raw: 64
  uint8_t patterns[8] = {};
  int16_t coefficients[64] = {};          // intra, inter; [0] is the DC value
  uint32_t q = 0;
  int8_t residue[64] = {};
  uint32_t limit = 0;                     // events kept - 1
};

// Puts the block whose top-left pixel is (x, y) and writes what the decoder will reconstruct
// into expected (for a ScaledBlock on an even block row, the whole 16x16 area; on an odd row
// nothing). ref is the reference plane.
void PutFixtureBlock(PlaneWriter* w, const FixtureBlock& b, uint32_t x, uint32_t y,
                     const FixturePlane& ref, FixturePlane* expected);

// A random block of a type (a ScaledBlock gets a random sub-type) for the block at (x, y).
FixtureBlock RandomFixtureBlock(FixtureRng& rng, uint32_t type, uint32_t x, uint32_t y,
                                const FixturePlane& ref);

// A plane bitstream of random blocks drawn from the types in typeMask (bit t for type t), with
// ScaledBlocks on whole 16x16 areas, and the plane the decoder must reconstruct.
struct FixturePlaneBits {
  std::vector<uint8_t> bits;
  FixturePlane expected;
  std::vector<uint8_t> types;  // block type of every 8x8 block, row by row
};
FixturePlaneBits RandomFixturePlane(FixtureRng& rng, uint32_t width, uint32_t height,
                                    const FixturePlane& ref, uint32_t typeMask);

// Helpers for putting a whole plane block by block: start, put blocks row by row (EndRow after
// each), finish into bytes.
struct FixturePlaneWriter {
  std::vector<uint8_t> work, blockData;
  PlaneWriter writer;
  void Start(uint32_t width, uint32_t height);
  void EndRow() { PlaneWriterEndRow(&writer); }
  std::vector<uint8_t> Finish();  // empty when the writer failed
};

// ---- Movie files ---------------------------------------------------------------------------

struct FixtureTrack {
  uint32_t largestDecoded, format, id;
};

struct FixtureFrame {
  std::vector<uint8_t> packet;
  bool keyframe = true;
};

struct FixtureMovie {
  char revision = 'i';
  uint32_t width = 16, height = 16;
  uint32_t rateNumerator = 25, rateDenominator = 1;
  uint32_t fileFlags = 0;
  uint32_t declared = 0;  // N; at least the frame count
  std::vector<FixtureTrack> tracks;
  std::vector<FixtureFrame> frames;
};

// The video part of a packet: alpha (with its length word), Y (with one in revision "i"), the
// two chroma planes as given (empty planes are left out).
std::vector<uint8_t> FixtureVideo(char revision, const std::vector<uint8_t>* alpha,
                                  const std::vector<uint8_t>& y, const std::vector<uint8_t>* cr,
                                  const std::vector<uint8_t>* cb);

// One AudioPacket: the length word, the decoded size and the packed bytes (nothing but a zero
// word when packed is empty).
void AppendAudioPacket(std::vector<uint8_t>* packet, uint32_t decodedSize,
                       const std::vector<uint8_t>& packed);

std::vector<uint8_t> BuildFixtureMovie(const FixtureMovie& movie);

// A movie of random planes: every frame's planes are random blocks of the given types against
// the previous frame's reconstruction (black before the first). Planes of each frame as the
// decoder must show them: Y and alpha at the coded size, Cr and Cb at the chroma size.
struct FixtureRandomMovie {
  std::vector<uint8_t> file;
  std::vector<FixturePlane> y, cr, cb, alpha;
};
FixtureRandomMovie RandomFixtureMovie(FixtureRng& rng, char revision, uint32_t width,
                                      uint32_t height, uint32_t frames, uint32_t fileFlags,
                                      uint32_t typeMask, uint32_t tracks = 0);

// What a frame decode needs for a movie's geometry: two zero-filled frame buffers with alpha
// planes, a changed-block map and the bundle buffers.
struct FixtureFrameBuffers {
  VideoGeometry g;
  std::vector<uint8_t> blocks[2], alphas[2], dirty, bundleBlock;
  FrameSet set[2];
  DirtyMap map;
  BundleBuffers bundles;
  explicit FixtureFrameBuffers(const VideoGeometry& geometry);
};
