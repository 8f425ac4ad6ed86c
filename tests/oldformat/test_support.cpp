#include "tests/oldformat/test_support.h"

#include <gtest/gtest.h>
#include <string.h>

namespace kt {

Unpacked Unpack(const std::vector<uint8_t>& blob, const uint32_t nodeSizes[4]) {
  Unpacked u;
  uint32_t sizes[4];
  size_t bytes = KestrWorkHeaderSize();
  for (int k = 0; k < 4; k++) {
    sizes[k] = KestrNormaliseNodeSize(nodeSizes[k]);
    bytes += sizes[k];
  }
  u.storage.assign(bytes / 4, 0);
  std::vector<uint32_t> scratch((std::max<size_t>(8192, 4096 + blob.size()) + 3) / 4, 0);
  if (!blob.empty()) memcpy((uint8_t*)scratch.data() + 4096, blob.data(), blob.size());
  u.ok = KestrUnpackTrees((uint8_t*)scratch.data(), (uint32_t)blob.size(), u.wa(), sizes);
  return u;
}

std::vector<uint8_t> TreesBlob(const ksx::BigTree trees[4], uint32_t nodeSizes[4]) {
  ksx::BitWriter w;
  for (int k = 0; k < 4; k++) {
    ksx::WriteBigTree(w, trees[k]);
    nodeSizes[k] = (uint32_t)ksx::BigTreeNodeBytes(trees[k]);
  }
  return w.bytes;
}

std::string TempPath(const std::string& name) { return ::testing::TempDir() + name; }

std::vector<Shot> Play(KestrHandle* h, int count) {
  std::vector<Shot> shots;
  const int w = (int)h->header.width, ht = (int)h->header.height;
  std::vector<uint8_t> picture((size_t)w * ht, 0);
  EXPECT_TRUE(KestrSetOutput(h, 0, 0, w, ht, picture.data(), KestrOutput8));
  for (int i = 0; i < count; i++) {
    Shot s;
    s.frame = h->currentFrame;
    s.changed = h->paletteChanged;
    s.state = KestrDecodeFrame(h);
    s.picture = picture;
    s.palette.assign(h->palette, h->palette + 768);
    shots.push_back(s);
    KestrAdvance(h);
  }
  KestrSetOutput(h, 0, 0, 0, 0, nullptr, 0);
  return shots;
}

std::vector<uint8_t> PlaySound(KestrHandle* h, int track, int count) {
  std::vector<uint8_t> out;
  const uint32_t bits = 0x2000u << track;
  for (int i = 0; i < count; i++) {
    uint32_t size = KestrSoundChunkSize(h, bits);
    std::vector<uint8_t> chunk(size + 1);
    uint32_t n = KestrSoundChunk(h, chunk.data(), size, bits);
    EXPECT_LE(n, size);
    out.insert(out.end(), chunk.begin(), chunk.begin() + n);
    KestrAdvance(h);
  }
  return out;
}

KestrHandle* OpenBytes(const std::vector<uint8_t>& bytes, uint32_t flags) {
  return KestrOpenMemory(bytes.data(), bytes.size(), flags);
}

ksx::Palette TestPalette(int seed) {
  ksx::Palette p(768);
  for (int i = 0; i < 256; i++) {
    p[3 * i] = ksx::Widen6((uint32_t)(i + seed) & 63);
    p[3 * i + 1] = ksx::Widen6((uint32_t)(255 - i + 3 * seed) & 63);
    p[3 * i + 2] = ksx::Widen6((uint32_t)(i * 7 + seed) & 63);
  }
  return p;
}

std::vector<uint8_t> FullPaletteChunk(const ksx::Palette& p) {
  return ksx::PaletteChunk(ksx::PaletteCodes(ksx::Palette(768, 0), p));
}

ksx::Picture Blank(int width, int height, uint8_t fill) {
  ksx::Picture p;
  p.width = width;
  p.height = height;
  p.px.assign((size_t)width * height, fill);
  return p;
}

}  // namespace kt
