/*
 * Makes the sample files, pictures and palettes for the tests and drives an open handle to record
 * what it yields. TreesBlob yields a packed blob and its node sizes, the two inputs Unpack takes.
 * RichFile combines RichPicture, TestPalette and computed sound into one file; once built and
 * opened through OpenBytes, it can be walked with Play or PlaySound. Both of these advance the
 * handle, so a second call carries on where the first stopped. Nothing here is random: equal
 * arguments give equal content, so a test can recompute what it expects.
 */
#include "tests/oldformat/test_support.h"

#include <gtest/gtest.h>
#include <string.h>

#include <filesystem>
#include <string>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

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
  // The packed bytes start 4096 bytes in, and the buffer is at least 8192 bytes, rounded up to
  // whole words. A blob of 5001 bytes needs 9097, so 2275 words (9100 bytes) are allocated.
  std::vector<uint32_t> scratch((std::max<size_t>(8192, 4096 + blob.size()) + 3) / 4, 0);
  if (!blob.empty()) memcpy((uint8_t*)scratch.data() + 4096, blob.data(), blob.size());
  u.ok = KestrUnpackTrees((uint8_t*)scratch.data(), (uint32_t)blob.size(), u.wa(), sizes);
  return u;
}

std::vector<uint8_t> TreesBlob(const ksx::BigTree trees[4], uint32_t nodeSizes[4]) {
  ksx::BitWriter w;
  for (int k = 0; k < 4; k++) {
    // The four trees share one bit stream, so a tree need not start on a byte boundary.
    ksx::WriteBigTree(w, trees[k]);
    nodeSizes[k] = (uint32_t)ksx::BigTreeNodeBytes(trees[k]);
  }
  return w.bytes;
}

// In the test's own folder of the build and named for this process: the groups of a test program
// run side by side, and other runs on the same machine share the system's temporary folder.
std::string TempPath(const std::string& name) {
#ifdef _WIN32
  const int pid = _getpid();
#else
  const int pid = (int)getpid();
#endif
  return (std::filesystem::current_path() / ("ksx-" + std::to_string(pid) + "-" + name)).string();
}

std::vector<Shot> Play(KestrHandle* h, int count) {
  std::vector<Shot> shots;
  const int w = (int)h->header.width, ht = (int)h->header.height;
  // One buffer serves all frames and is not cleared between them, because skipped blocks rely on
  // the pixels of the frame before.
  std::vector<uint8_t> picture((size_t)w * ht, 0);
  EXPECT_TRUE(KestrSetOutput(h, 0, 0, w, ht, picture.data(), KestrOutput8));
  for (int i = 0; i < count; i++) {
    Shot s;
    s.frame = h->currentFrame;
    // Read before KestrAdvance, which moves the handle on to the next frame and its palette state.
    s.changed = h->paletteChanged;
    s.state = KestrDecodeFrame(h);
    s.picture = picture;
    s.palette.assign(h->palette, h->palette + 768);
    shots.push_back(s);
    KestrAdvance(h);
  }
  // The picture buffer dies on return, so the handle must not keep it as its output.
  KestrSetOutput(h, 0, 0, 0, 0, nullptr, 0);
  return shots;
}

std::vector<uint8_t> PlaySound(KestrHandle* h, int track, int count) {
  std::vector<uint8_t> out;
  const uint32_t bits = 0x2000u << track;
  for (int i = 0; i < count; i++) {
    uint32_t size = KestrSoundChunkSize(h, bits);
    // The spare byte keeps the pointer valid when the size is 0; the capacity passed on is still
    // the size alone.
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
    // Each channel is a 6-bit value widened to 8 bits. With seed 1, entry 0 widens 1, 2 and 1,
    // since (255 + 3) & 63 is 2.
    p[3 * i] = ksx::Widen6((uint32_t)(i + seed) & 63);
    p[3 * i + 1] = ksx::Widen6((uint32_t)(255 - i + 3 * seed) & 63);
    p[3 * i + 2] = ksx::Widen6((uint32_t)(i * 7 + seed) & 63);
  }
  return p;
}

std::vector<uint8_t> FullPaletteChunk(const ksx::Palette& p) {
  // Coded as changes from an all-zero palette, so it belongs on a frame reached with a cleared
  // palette, such as frame 0.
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

namespace kt {

ksx::Picture RichPicture(int frame, uint32_t seed) {
  ksx::Picture p = Blank(32, 24, 0);
  uint32_t s = seed * 2654435761u;
  for (int y = 0; y < 24; y++) {
    for (int x = 0; x < 32; x++) {
      s = s * 1103515245u + 12345u;
      uint8_t v;
      if (y < 8) {
        v = (uint8_t)(16 + (s >> 16) % 24);          // noise: full blocks
      } else if (y < 16) {
        // Each frame shifts the checks by one 4-pixel square: pixel (0, 8) is 4 in frame 0, 3 in
        // frame 1 and 4 again in frame 2.
        v = ((x + frame * 4) / 4 + y / 4) % 2 ? 3 : 4;  // moving checks: solid and skip
      } else {
        v = ((x + y + frame) % 5) ? 7 : 9;         // diagonals: mono
      }
      p.at(x, y) = v;
    }
  }
  if (frame % 3 == 1) {  // a still frame in the noise band: skips
    // Recurses one level only, as the frame before has a remainder of 0.
    ksx::Picture prev = RichPicture(frame - 1, seed);
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 32; x++) p.at(x, y) = prev.at(x, y);
  }
  return p;
}

ksx::File RichFile(int frames, bool version4, bool ring, uint32_t seed) {
  ksx::File f;
  f.version4 = version4;
  f.width = 32;
  f.height = 24;
  f.frameTime = 22;
  f.fileFlags = ring ? 1 : 0;
  f.trackWords[0] = 11025 | KestrTrackHasSound;
  f.trackWords[1] = 22050 | KestrTrackHasSound | KestrTrackCompressed | KestrTrackStereo | KestrTrackSixteen;
  f.escapeLeaves[KestrPixelTree] = 3;
  f.escapeLeaves[KestrTypeTree] = 2;
  ksx::Palette palette(768, 0);
  ksx::Picture previous = Blank(32, 24, 0);
  for (int i = 0; i <= frames; i++) {
    if (i == frames && !ring) break;
    ksx::Frame fr;
    // The ring frame repeats picture 0, coded against the last frame, so that frame 1, coded
    // against picture 0, can follow it.
    ksx::Picture pic = RichPicture(i == frames ? 0 : i, seed);
    fr.runs = ksx::EncodeBlocks(pic, i ? &previous : nullptr, version4);
    previous = pic;
    if (i == 0 || i == 2) {
      ksx::Palette next = TestPalette(i * 7 + (int)seed);
      // Frame 2 is coded against the palette of frame 0, so it decodes correctly only after that
      // one has been applied.
      fr.palette = ksx::PaletteChunk(ksx::PaletteCodes(i == 0 ? ksx::Palette(768, 0) : palette, next));
      palette = next;
    }
    std::vector<uint8_t> pcm8, pcm16;
    // A square wave of 228 and 28 with a period of 50 samples, shifted by 31 in each frame so that
    // chunks differ.
    for (int k = 0; k < 242; k++) pcm8.push_back((uint8_t)(128 + 100 * ((k + 31 * i) % 50 < 25 ? 1 : -1)));
    for (int k = 0; k < 120; k++) {
      // A sawtooth from -8000 to 7750; the second channel is inverted at half height, so the first
      // pair is -8000 and 4000.
      int v = (int)(8000 * ((k * 7 + i * 13) % 64 - 32) / 32);
      int w = -v / 2;
      pcm16.insert(pcm16.end(), {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)w, (uint8_t)(w >> 8)});
    }
    fr.sound[0] = ksx::PcmChunk(pcm8);
    fr.sound[1] = ksx::HuffmanChunk(pcm16, {true, true}, ksx::Shape::Balanced);
    f.frames.push_back(fr);
  }
  return f;
}

}  // namespace kt
