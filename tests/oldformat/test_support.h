// Helpers shared by the Kestrix tests: unpacking trees from a writer's blob, opening files made by
// the test writer, and playing frames into a plain 8-bit picture.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "oldformat/kestr_reader.h"
#include "oldformat/kestr_trees.h"
#include "tests/oldformat/ksx_writer.h"

namespace kt {

// A work area holding four unpacked trees.
struct Unpacked {
  std::vector<uint32_t> storage;
  bool ok = false;
  KestrWorkArea* wa() { return reinterpret_cast<KestrWorkArea*>(storage.data()); }
};
Unpacked Unpack(const std::vector<uint8_t>& blob, const uint32_t nodeSizes[4]);
// The blob and node sizes of four writer trees (absent where not present).
std::vector<uint8_t> TreesBlob(const ksx::BigTree trees[4], uint32_t nodeSizes[4]);

std::string TempPath(const std::string& name);

// One decoded frame: the picture (8-bit indexes, width x output lines) and the palette.
struct Shot {
  std::vector<uint8_t> picture;
  std::vector<uint8_t> palette;
  uint32_t changed = 0;
  uint32_t frame = 0;
  uint32_t state = 0;
};
// Decodes `count` frames from the current one, advancing after each.
std::vector<Shot> Play(KestrHandle* h, int count);
// Every stored frame's sound of one track over `count` frames from the current one.
std::vector<uint8_t> PlaySound(KestrHandle* h, int track, int count);

KestrHandle* OpenBytes(const std::vector<uint8_t>& bytes, uint32_t flags = 0);

// A 6-bit-exact palette: entry i is (i, 255 - i, i * 7) reduced to 6 bits and widened.
ksx::Palette TestPalette(int seed = 0);
std::vector<uint8_t> FullPaletteChunk(const ksx::Palette& p);

// A picture of the given size filled with `fill`.
ksx::Picture Blank(int width, int height, uint8_t fill = 0);

}  // namespace kt

namespace kt {

// A file of `frames` 32x24 pictures (plus a ring frame back to the first when `ring`): moving
// shapes over noise, so every block type occurs, palette chunks in frames 0 and 2, an 8-bit PCM
// track and a 16-bit stereo Huffman track, 22 ms frames. About 600 bytes a frame.
ksx::File RichFile(int frames, bool version4, bool ring, uint32_t seed = 1);
// The pictures RichFile encodes (before the ring frame).
ksx::Picture RichPicture(int frame, uint32_t seed);

}  // namespace kt
