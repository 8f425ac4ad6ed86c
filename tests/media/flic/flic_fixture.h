// A test-side flic writer made from the published layout alone (not from the library's writer):
// header, frame chunks and every subchunk type the reader takes, each encoded in a plain way of
// its own. Also frame generators and a walker over the chunks of a file.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

namespace flictest {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v);
void Put32(Bytes& b, uint32_t v);
uint32_t Get16(const Bytes& b, size_t at);
uint32_t Get32(const Bytes& b, size_t at);

// A 128-byte header: type 0xAF11 (FLI) or 0xAF12 (FLC).
Bytes Header(uint16_t type, int width, int height, int frames, uint32_t speed, int32_t fine = 0,
             uint32_t firstFrame = 128);
Bytes Subchunk(uint16_t type, const Bytes& data);
// A frame chunk (type 0xF1FA) holding the subchunks; another type gives any other chunk.
Bytes FrameChunk(const std::vector<Bytes>& subchunks, uint16_t type = 0xF1FA);
// Header and chunks, with the file size filled in.
Bytes File(Bytes header, const std::vector<Bytes>& chunks);

// Palette subchunk data: packets of (skip, entries as RGB triples); 256 entries are counted 0.
struct PalettePacket {
  int skip;
  Bytes entries;
};
Bytes PaletteData(const std::vector<PalettePacket>& packets);

Bytes ByteRunData(const Bytes& px, int width, int height);
Bytes DeltaFliData(const Bytes& prev, const Bytes& cur, int width, int height);
Bytes DeltaFlcData(const Bytes& prev, const Bytes& cur, int width, int height);

// Frames: a gradient with a moving box and a few changed specks, different for every n.
Bytes SpriteFrame(int width, int height, int n);
// A deterministic noise frame.
Bytes NoiseFrame(int width, int height, uint32_t seed);
// A palette that is a function of `seed` (768 bytes).
Bytes TestPalette(uint32_t seed);

// The chunks of a file after its header: per frame chunk, its size and its subchunk types.
struct ChunkInfo {
  uint32_t offset;
  uint32_t size;
  uint32_t type;
  std::vector<uint32_t> subTypes;
  std::vector<uint32_t> subSizes;
};
std::vector<ChunkInfo> WalkChunks(const Bytes& file, uint32_t first = 128);

}  // namespace flictest
