// The parts of the flic layout that the reader and the writer share: header offsets, chunk types,
// little-endian fields, and the writer's record.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "include/qelutil.h"

namespace flic {

const uint32_t kHeaderSize = 128;
const uint32_t kFrameHeaderSize = 16;
const uint32_t kSubchunkHeaderSize = 6;
const uint32_t kFileBuffer = 64000;

const uint16_t kTypeFli = 0xAF11;
const uint16_t kTypeFlc = 0xAF12;
const uint16_t kFrameType = 0xF1FA;

// Header offsets.
const uint32_t kOffSize = 0, kOffType = 4, kOffFrames = 6, kOffWidth = 8, kOffHeight = 10,
               kOffDepth = 12, kOffFlags = 14, kOffSpeed = 16, kOffFineTime = 26, kOffAspectX = 38,
               kOffAspectY = 40, kOffFirstFrame = 80, kOffSecondFrame = 84;

// Subchunk types.
enum : uint16_t {
  kColor256 = 4,
  kDeltaFlc = 7,
  kColor64 = 11,
  kDeltaFli = 12,
  kBlack = 13,
  kByteRun = 15,
  kCopy = 16,
};

// The byte-oriented delta is only ever written for frames of this size.
const int32_t kByteDeltaWidth = 320, kByteDeltaHeight = 200;
const uint32_t kByteDeltaLimit = 64000;

inline uint32_t Get16(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
inline uint32_t Get32(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
inline void Put16(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

// Where decoded pixels go: width x height of a buffer whose rows are pitch bytes apart.
struct Picture {
  uint8_t* pixels;
  int32_t width;
  int32_t height;
  int32_t pitch;
};

// Subchunk decoders (flic_decode.cpp). Each reads only inside [data, data + size) and writes only
// inside the picture or the palette.
void DecodePalette(const uint8_t* data, uint32_t size, bool sixBit, uint8_t* palette);
void DecodeDeltaFlc(const uint8_t* data, uint32_t size, const Picture& pic);
void DecodeDeltaFli(const uint8_t* data, uint32_t size, const Picture& pic);
void DecodeByteRun(const uint8_t* data, uint32_t size, const Picture& pic);
void DecodeBlack(const Picture& pic);
void DecodeCopy(const uint8_t* data, uint32_t size, const Picture& pic);

// Encoders (flic_encode.cpp): each writes into out and returns the byte count, or 0 when the
// output would reach `limit` bytes. Frames are width x height bytes, rows width bytes apart.
uint32_t EncodeByteRun(const uint8_t* frame, int32_t width, int32_t height, uint8_t* out,
                       uint32_t limit);
uint32_t EncodeByteDelta(const uint8_t* frame, const uint8_t* prev, int32_t width, int32_t height,
                         uint8_t* out, uint32_t limit);
uint32_t EncodeWordDelta(const uint8_t* frame, const uint8_t* prev, int32_t width, int32_t height,
                         uint8_t* out, uint32_t limit);
// A COLOR_256 subchunk's data for the change from prev to next (all 256 entries when `whole`);
// 0 when nothing changed. out must hold 1024 bytes.
uint32_t EncodePalette(const uint8_t* next, const uint8_t* prev, bool whole, uint8_t* out);

}  // namespace flic

struct FlicWriter {
  QelFileHandle* file;
  int32_t width;
  int32_t height;
  int32_t error;          // sticky: a write failed, or a frame could not be taken
  int32_t framesWritten;  // the ring frame included once it is written
  uint8_t* previous;      // width x height each
  uint8_t* first;
  uint8_t* work;
  uint64_t secondFrame;   // file position of the second frame chunk
  uint8_t previousPalette[768];
  uint8_t firstPalette[768];  // the palette in force after the first frame, for the ring frame
};
