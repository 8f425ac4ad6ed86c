// Palette chunks, chunk locating, the hi-colour table and the change map's size.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>

#include "oldformat/kestr_chunks.h"
#include "oldformat/kestr_hicolour.h"
#include "oldformat/kestr_video.h"
#include "tests/oldformat/test_support.h"

using namespace ksx;

namespace {

// Checks palette chunks, the splitting of a frame into palette, sound and video, and the 16-bit
// colour tables against bytes and values worked out by hand. Apply and Entry change copies of a
// palette, so one starting palette serves all cases and can be compared with the result even when
// a chunk is refused. The last two tests go through the whole decoder instead: they build a small
// file, open it from memory, set an output and then decode, and look at the change map and colour
// table reached through the handle.
Palette Apply(const Palette& before, std::vector<uint8_t> chunk, bool* ok) {
  Palette p = before;
  *ok = KestrApplyPalette(p.data(), chunk.data(), (uint32_t)chunk.size());
  return p;
}

// Takes the palette by value and returns it, so calls can be nested to change several entries. The
// components are the final 8-bit ones, not the 6-bit ones of a chunk.
Palette Entry(Palette p, int i, uint8_t r, uint8_t g, uint8_t b) {
  p[3 * i] = r;
  p[3 * i + 1] = g;
  p[3 * i + 2] = b;
  return p;
}

TEST(KestrPalette, Codes) {
  const Palette before = kt::TestPalette(3);
  // Literals for entries 0 to 63 (all 6-bit 63), then a copy of 0 to 63 into 64 to 127, which
  // must read the palette as it was before the chunk.
  std::vector<uint8_t> rewriteThenCopy;
  for (int i = 0; i < 64; i++) rewriteThenCopy.insert(rewriteThenCopy.end(), {63, 63, 63});
  // 0x7F copies 64 entries starting at source 0, and 0xFF keeps the last 128, which completes 64 +
  // 64 + 128 = 256.
  rewriteThenCopy.insert(rewriteThenCopy.end(), {0x7F, 0, 0xFF});
  Palette copied = before;
  for (int i = 0; i < 64; i++) copied = Entry(copied, i, 255, 255, 255);
  // Byte 192 is entry 64. The source is before, not copied, because the first 64 entries of copied
  // are already white.
  std::copy(before.begin(), before.begin() + 192, copied.begin() + 192);

  // Widening repeats the top two bits at the bottom: 16 becomes 64 + 1 = 65, 32 becomes 128 + 2 =
  // 130, and 1 becomes 4.
  Palette widened = Entry(Entry(before, 0, 255, 4, 0), 1, 65, 130, 195);
  struct Case {
    const char* what;
    std::vector<uint8_t> chunk;
    Palette after;
    bool ok;
  };
  // The first byte is the chunk's length in 4-byte units, itself included. A code from 0x80 keeps
  // its low 7 bits plus one entries, one from 0x40 copies its low 6 bits plus one entries from the
  // index that follows, and a smaller one is the red of a literal. The codes must cover exactly
  // 256 entries: 0xFF, 0xFE, 0x81 would reach 128 + 127 + 2 = 257.
  const Case cases[] = {
      {"keep everything", {1, 0xFF, 0xFF, 0}, before, true},
      {"copy reads the previous palette", PaletteChunk(rewriteThenCopy), copied, true},
      {"6-bit widening", PaletteChunk({63, 1, 0, 16, 32, 48, 0xFF, 0xFD}), widened, true},
      {"components above 63 keep 6 bits", PaletteChunk({63, 65, 64, 0xFF, 0xFE}),
       Entry(before, 0, 255, 4, 0), true},
      {"codes end before entry 255", {1, 0xFF, 0x80, 0}, before, false},
      {"a run past entry 255", {1, 0xFF, 0xFE, 0x81}, before, false},
      {"a copy source past entry 255", PaletteChunk({0x41, 255, 0xFF, 0xFF}), before, false},
      {"a literal cut by the chunk's end", {1, 0x80 | 4, 10, 20}, Entry(before, 0, before[0], before[1], before[2]), false},
  };
  for (const Case& c : cases) {
    bool ok = false;
    Palette after = Apply(before, c.chunk, &ok);
    EXPECT_EQ(ok, c.ok) << c.what;
    EXPECT_EQ(after, c.after) << c.what;
  }
}

std::vector<uint8_t> Le32(uint32_t v) {
  return {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
}

// Bit 0 of the type announces a palette, bit 1 the sound of track 0 and bit 2 that of track 1, in
// this order, with the video taking what is left. A sound length counts its own 4 bytes, so 4 is a
// valid empty PCM chunk, but track 1 is marked compressed and needs 8. In the case with both, 6 +
// 8 puts the video at 14. The accepted palette case uses up its whole frame, 2 * 4 = 8 bytes, and
// leaves an empty video at the end.
TEST(KestrChunks, Locating) {
  const uint32_t words[7] = {11025, 22050 | KestrTrackCompressed, 0, 0, 0, 0, 0};
  struct Case {
    const char* what;
    uint8_t type;
    std::vector<uint8_t> frame;
    bool ok;
    uint32_t palette, sound0, sound1, videoAt;  // bytes of each, and where the video starts
  };
  auto cat = [](std::vector<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const Case cases[] = {
      {"type 0: all video", 0, {1, 2, 3, 4}, true, 0, 0, 0, 0},
      {"palette then video", 1, {2, 0xFF, 0xFF, 0, 9, 9, 9, 9}, true, 8, 0, 0, 8},
      {"a PCM chunk of length 4", 2, cat({Le32(4), {7, 7, 7, 7}}), true, 0, 4, 0, 4},
      {"both sound chunks", 6, cat({Le32(6), {1, 2}, Le32(8), Le32(0), {5, 5}}), true, 0, 6, 8, 14},
      {"palette length 0", 1, {0, 0xFF, 0xFF, 0}, false, 0, 0, 0, 0},
      {"palette past the frame", 1, {2, 0xFF, 0xFF, 0}, false, 0, 0, 0, 0},
      {"sound length below its word", 2, cat({Le32(2), {0, 0}}), false, 0, 0, 0, 0},
      {"compressed length below its fields", 4, cat({Le32(4), Le32(0)}), false, 0, 0, 0, 0},
      {"sound past the frame", 2, cat({Le32(12), {0, 0, 0, 0}}), false, 0, 0, 0, 0},
      {"no room for a length word", 6, cat({Le32(4), {0, 0}}), false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    KestrFrameChunks ch;
    bool ok = KestrLocateChunks(c.frame.data(), (uint32_t)c.frame.size(), c.type, words, &ch);
    EXPECT_EQ(ok, c.ok) << c.what;
    // The zeros in the refused rows are only fillers; the fields of ch are compared for accepted
    // frames alone.
    if (!ok) continue;
    EXPECT_EQ(ch.paletteBytes, c.palette) << c.what;
    // A null pointer marks a track without a chunk, so its byte count is not looked at.
    EXPECT_EQ(ch.sound[0] ? ch.soundBytes[0] : 0, c.sound0) << c.what;
    EXPECT_EQ(ch.sound[1] ? ch.soundBytes[1] : 0, c.sound1) << c.what;
    EXPECT_EQ(ch.video, c.frame.data() + c.videoAt) << c.what;
    EXPECT_EQ(ch.videoBytes, c.frame.size() - c.videoAt) << c.what;
  }
}

TEST(KestrHiColour, Encodings) {
  struct Case {
    uint8_t r, g, b;
    uint16_t v555, v565;
  };
  // The third case sits on the lowest step of each channel: green 4 is still 0 in 5 bits but 1 in
  // 6, giving 0x0401 and 0x0821.
  const Case cases[] = {{255, 255, 255, 0x7FFF, 0xFFFF},
                        {0, 255, 0, 0x03E0, 0x07E0},
                        {8, 4, 8, 0x0401, 0x0821},
                        {0, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    Palette p(768, 0);
    p[3 * 7] = c.r;
    p[3 * 7 + 1] = c.g;
    p[3 * 7 + 2] = c.b;
    uint16_t t555[256], t565[256];
    KestrPaletteTo555(t555, p.data());
    KestrPaletteTo565(t565, p.data());
    EXPECT_EQ(t555[7], c.v555);
    EXPECT_EQ(t565[7], c.v565);
  }
  // Every component value, against the encodings as divisions into 32 and 64 levels.
  Palette p(768);
  // Red rises, green falls, and blue steps by 37, which is odd and so also passes through all 256
  // values. With the three differing, swapped channels would show.
  for (int i = 0; i < 256; i++) {
    p[3 * i] = (uint8_t)i;
    p[3 * i + 1] = (uint8_t)(255 - i);
    p[3 * i + 2] = (uint8_t)(i * 37);
  }
  uint16_t t555[256], t565[256];
  KestrPaletteTo555(t555, p.data());
  KestrPaletteTo565(t565, p.data());
  for (int i = 0; i < 256; i++) {
    int r = p[3 * i], g = p[3 * i + 1], b = p[3 * i + 2];
    EXPECT_EQ(t555[i], (r / 8) * 1024 + (g / 8) * 32 + b / 8) << i;
    EXPECT_EQ(t565[i], (r / 8) * 2048 + (g / 4) * 32 + b / 8) << i;
  }
}

TEST(KestrHiColour, ChangeMapSize) {
  // One byte for each 256 pixels plus 32 spare: 64000 / 256 + 32 = 282. A 1x1 picture has only the
  // spare bytes, which must then hold its mark and terminator.
  EXPECT_EQ(KestrChangeMapSize(320, 200), 282u);
  EXPECT_EQ(KestrChangeMapSize(1, 1), 32u);
  EXPECT_EQ(KestrChangeMapSize(16384, 16384), (16384u * 16384u >> 8) + 32);
  // A 320x200 picture marks 250 groups and its terminator, inside the block that is reserved.
  File f;
  f.width = 320;
  f.height = 200;
  Frame fr;
  BlockRun r;
  r.type = Solid;
  r.runIndex = 63;
  r.colour = 1;
  fr.runs = {r};
  f.frames.push_back(fr);
  const std::vector<uint8_t> bytes = Build(f);
  KestrHandle* h = kt::OpenBytes(bytes);
  ASSERT_TRUE(h);
  std::vector<uint8_t> pic(320 * 200);
  ASSERT_TRUE(KestrSetOutput(h, 0, 0, 320, 200, pic.data(), KestrOutput8));
  EXPECT_GE(h->output->mapBytes, 282u);
  uint8_t* map = KestrChangeMap(h->output);
  // The fill differs from both the mark 1 and the terminator 0, so the checks below show that
  // exactly 251 bytes were written from the start and the next one was left alone.
  memset(map, 0xAA, h->output->mapBytes);
  EXPECT_EQ(KestrDecodeFrame(h), 0u);
  EXPECT_EQ(std::count(map, map + 250, 1), 250);
  EXPECT_EQ(map[250], 0);
  EXPECT_EQ(map[251], 0xAA);
  KestrClose(h);
}

TEST(KestrHiColour, TableFollowsThePalette) {
  // Frame 0 has no palette chunk (black table), frame 1 brings one.
  File f;
  f.width = 4;
  f.height = 4;
  BlockRun solid;
  solid.type = Solid;
  solid.colour = 9;
  Frame a, b;
  a.runs = {solid};
  b.runs = {solid};
  b.palette = kt::FullPaletteChunk(kt::TestPalette(1));
  f.frames = {a, b};
  const std::vector<uint8_t> bytes = Build(f);
  KestrHandle* h = kt::OpenBytes(bytes);
  ASSERT_TRUE(h);
  // The fill is neither black nor the later colour, so a pixel the decoder skipped would be
  // noticed.
  std::vector<uint16_t> pic(16, 0xEEEE);
  // The pitch is in bytes: 4 pixels of 2 bytes each make 8.
  ASSERT_TRUE(KestrSetOutput(h, 0, 0, 8, 4, pic.data(), KestrOutput565));
  KestrDecodeFrame(h);
  EXPECT_EQ(pic, std::vector<uint16_t>(16, 0));
  EXPECT_EQ(std::count(h->hicolour, h->hicolour + 256, 0), 256);
  KestrAdvance(h);
  KestrDecodeFrame(h);
  Palette p = kt::TestPalette(1);
  // Bytes 27 to 29 are entry 9, the colour of the solid blocks, packed here independently of the
  // table code.
  uint16_t want = (uint16_t)((p[27] >> 3) << 11 | (p[28] >> 2) << 5 | (p[29] >> 3));
  // A zero here would look the same as the black table of frame 0, and the next check would prove
  // nothing.
  ASSERT_NE(want, 0);
  EXPECT_EQ(pic, std::vector<uint16_t>(16, want));
  // A new output of the same kind keeps the table.
  std::vector<uint16_t> other(64 * 64, 0);
  // No frame is decoded after this call, so the entry checked next can only be the one left from
  // before. The size and pitch differ; only the pixel format is the same.
  ASSERT_TRUE(KestrSetOutput(h, 0, 0, 128, 64, other.data(), KestrOutput565));
  EXPECT_EQ(h->hicolour[9], want);
  KestrClose(h);
}

}  // namespace
