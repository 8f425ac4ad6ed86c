// The flic reader against files made by the test-side writer: every subchunk type, both header
// types, the frame timing, the padding, the wrap-around, and damaged files.
#include <string.h>

#include <gtest/gtest.h>

#include "include/qelutil.h"
#include "tests/media/flic/flic_fixture.h"
#include "tests/platform/test_support.h"

using namespace flictest;

namespace {

qeltest::ScratchFolder& Folder() {
  static qeltest::ScratchFolder folder("flic_reader");
  return folder;
}

std::string WriteFlic(const std::string& name, const Bytes& bytes) {
  std::string path = Folder() / name;
  EXPECT_TRUE(qeltest::WriteFileBytes(path, bytes));
  return path;
}

struct Decoded {
  FlicReader* r = nullptr;
  Bytes buffer;
  explicit Decoded(const std::string& path) {
    r = QelFlicOpen(path.c_str());
    if (r) buffer.assign((size_t)r->pitch * r->roundedHeight, 0xAA);
  }
  ~Decoded() { QelFlicClose(r); }
  int Next() { return QelFlicGetNext(r, buffer.data()); }
  // The visible picture, rows packed.
  Bytes Picture() const {
    Bytes p;
    for (int y = 0; y < r->height; y++) {
      const uint8_t* row = buffer.data() + (size_t)y * r->pitch;
      p.insert(p.end(), row, row + r->width);
    }
    return p;
  }
};

Bytes Pal256(const Bytes& palette) { return Subchunk(4, PaletteData({{0, palette}})); }

// Six-bit components of a palette, for COLOR_64.
Bytes SixBit(const Bytes& palette) {
  Bytes p(palette);
  for (uint8_t& v : p) v >>= 2;
  return p;
}
Bytes Widen(const Bytes& six) {
  Bytes p(six);
  for (uint8_t& v : p) v = (uint8_t)((v << 2) | (v >> 4));
  return p;
}

// One animation that passes through every pixel subchunk type and both palette types.
struct Animation {
  int width, height;
  std::vector<Bytes> frames;   // expected pictures
  std::vector<Bytes> palettes; // expected palette after each frame
  std::vector<int> results;    // expected GetNext results
  std::vector<Bytes> chunks;
};

Animation EveryChunkType(int width, int height, bool fli, bool withCopy) {
  Animation a{width, height, {}, {}, {}, {}};
  Bytes blank((size_t)width * height, 0);
  Bytes prev = blank;
  Bytes pal1 = fli ? Widen(SixBit(TestPalette(1))) : TestPalette(1);
  auto add = [&](const Bytes& frame, const std::vector<Bytes>& subs, const Bytes& pal, int result) {
    a.frames.push_back(frame);
    a.palettes.push_back(pal);
    a.results.push_back(result);
    a.chunks.push_back(FrameChunk(subs));
    prev = frame;
  };
  Bytes f0 = SpriteFrame(width, height, 0);
  add(f0, {fli ? Subchunk(11, PaletteData({{0, SixBit(TestPalette(1))}})) : Pal256(pal1),
           Subchunk(15, ByteRunData(f0, width, height))},
      pal1, 2);
  for (int n = 1; n <= 3; n++) {
    Bytes f = SpriteFrame(width, height, n);
    add(f, {fli ? Subchunk(12, DeltaFliData(prev, f, width, height))
                : Subchunk(7, DeltaFlcData(prev, f, width, height))},
        pal1, 1);
  }
  // Only the bottom rows change: a skip of lines (FLC) or a first line (FLI) far down.
  Bytes low = prev;
  for (int x = 0; x < width; x += 3) low[(size_t)(height - 1) * width + x] ^= 0x5A;
  add(low, {fli ? Subchunk(12, DeltaFliData(prev, low, width, height))
                : Subchunk(7, DeltaFlcData(prev, low, width, height))},
      pal1, 1);
  add(blank, {Subchunk(13, {})}, pal1, 1);
  if (withCopy) {
    Bytes noise = NoiseFrame(width, height, 7);
    add(noise, {Subchunk(16, noise)}, pal1, 1);
  }
  // A partial palette change: entries 10 to 12 and 200.
  Bytes pal2 = pal1;
  Bytes e1 = {1, 2, 3, 4, 5, 6, 7, 8, 9}, e2 = {60, 61, 62};
  if (fli) {
    memcpy(pal2.data() + 30, Widen(e1).data(), 9);
    memcpy(pal2.data() + 600, Widen(e2).data(), 3);
  } else {
    memcpy(pal2.data() + 30, e1.data(), 9);
    memcpy(pal2.data() + 600, e2.data(), 3);
  }
  Bytes f5 = SpriteFrame(width, height, 9);
  add(f5, {Subchunk(fli ? 11 : 4, PaletteData({{10, e1}, {187, e2}})),
           fli ? Subchunk(12, DeltaFliData(prev, f5, width, height))
               : Subchunk(7, DeltaFlcData(prev, f5, width, height))},
      pal2, 2);
  return a;
}

Bytes FileOf(const Animation& a, bool fli, uint32_t speed = 5) {
  return File(Header(fli ? 0xAF11 : 0xAF12, a.width, a.height, (int)a.frames.size(), speed), a.chunks);
}

void ExpectPlays(const Animation& a, const std::string& path) {
  Decoded d(path);
  ASSERT_NE(d.r, nullptr);
  ASSERT_EQ(d.r->frameCount, (int)a.frames.size());
  // Twice through: after the last frame the reader starts again from the first.
  for (int pass = 0; pass < 2; pass++) {
    for (size_t i = 0; i < a.frames.size(); i++) {
      SCOPED_TRACE("pass " + std::to_string(pass) + " frame " + std::to_string(i));
      EXPECT_EQ(d.Next(), a.results[i]);
      EXPECT_EQ(d.Picture(), a.frames[i]);
      EXPECT_EQ(0, memcmp(QelFlicGetPalette(d.r), a.palettes[i].data(), 768));
    }
  }
}

}  // namespace

TEST(FlicReadChunks, FlcEveryChunkType) {
  for (int width : {36, 21, 320}) {
    SCOPED_TRACE(width);
    Animation a = EveryChunkType(width, width == 320 ? 200 : 19, false, true);
    ExpectPlays(a, WriteFlic("all" + std::to_string(width) + ".flc", FileOf(a, false)));
  }
}

TEST(FlicReadChunks, FliEveryChunkType) {
  for (int width : {40, 23, 320}) {
    SCOPED_TRACE(width);
    Animation a = EveryChunkType(width, width == 320 ? 200 : 17, true, true);
    ExpectPlays(a, WriteFlic("all" + std::to_string(width) + ".fli", FileOf(a, true)));
  }
}

TEST(FlicReadChunks, NameWithoutExtensionTriesFlcThenFli) {
  Animation a = EveryChunkType(24, 12, true, false);
  WriteFlic("only.fli", FileOf(a, true));
  std::string base = Folder() / "only";
  FlicReader* r = QelFlicOpen(base.c_str());
  ASSERT_NE(r, nullptr);
  char name[256];
  ASSERT_NE(QelFlicGetName(r, name), nullptr);
  EXPECT_NE(strstr(name, "only.fli"), nullptr);
  QelFlicClose(r);
  EXPECT_EQ(QelFlicOpen((Folder() / "absent").c_str()), nullptr);
}

TEST(FlicReadChunks, GotoDecodesUpToTheFrame) {
  Animation a = EveryChunkType(36, 19, false, true);
  std::string path = WriteFlic("goto.flc", FileOf(a, false));
  Decoded d(path);
  ASSERT_NE(d.r, nullptr);
  EXPECT_EQ(QelFlicGoto(d.r, 4, d.buffer.data()), 2);  // the first frame set the palette
  EXPECT_EQ(d.Picture(), a.frames[3]);
  EXPECT_EQ(QelFlicGoto(d.r, 5, d.buffer.data()), 1);
  EXPECT_EQ(d.Picture(), a.frames[4]);
  EXPECT_EQ(QelFlicGoto(d.r, 2, d.buffer.data()), 2);  // backwards: from the start again
  EXPECT_EQ(d.Picture(), a.frames[1]);
  EXPECT_EQ(QelFlicGoto(d.r, 1000, d.buffer.data()), 2);  // held to the frame count
  EXPECT_EQ(d.Picture(), a.frames.back());
  EXPECT_EQ(d.r->framesDecoded, (int)a.frames.size());
}

// The Part's timing cases and the header's other fields.
TEST(FlicReadEdges, FrameTime) {
  struct Case {
    uint16_t type;
    uint32_t speed;
    int32_t fine;
    int32_t frameTime;
  } cases[] = {
      {0xAF11, 5, 0, -7142},           // 5 ticks of 1/70 s
      {0xAF11, 0, 0, -20000},          // no speed: 200 ms
      {0xAF11, 0x00070005, 0, -7142},  // only the 16-bit speed counts, not its neighbour
      {0xAF11, 0xFFFF, 0, -93621428},
      {0xAF12, 0, 0, -20000},
      {0xAF12, 40, 0, -4000},
      {0xAF12, 30000, 0, -3000000},
      {0xAF12, 30001, 0, -20000},
      {0xAF12, 0xFFFFFFFF, 0, -20000},
      {0xAF12, 33, -3337, -3337},      // the finer time agrees with the speed
      {0xAF12, 34, -3337, -3400},      // it does not: ignored
      {0xAF12, 33, 3337, -3300},       // positive: ignored
      {0xAF12, 0, -50, -50},
  };
  Bytes chunk = FrameChunk({Subchunk(13, {})});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    std::string path = WriteFlic("time.flc", File(Header(c.type, 8, 8, 1, c.speed, c.fine), {chunk}));
    Decoded d(path);
    ASSERT_NE(d.r, nullptr);
    EXPECT_EQ(d.r->frameTime, c.frameTime);
  }
}

TEST(FlicReadEdges, OddWidthPadding) {
  Bytes f = SpriteFrame(321, 7, 2);
  std::string path = WriteFlic("w321.flc", File(Header(0xAF12, 321, 7, 1, 10), {FrameChunk({Subchunk(16, f)})}));
  Decoded d(path);
  ASSERT_NE(d.r, nullptr);
  EXPECT_EQ(d.r->pitch, 324);
  EXPECT_EQ(d.r->roundedHeight, 8);
  EXPECT_EQ(d.Next(), 1);
  EXPECT_EQ(d.Picture(), f);
  for (int y = 0; y < 8; y++) {
    for (int x = (y < 7 ? 321 : 0); x < 324; x++) EXPECT_EQ(d.buffer[(size_t)y * 324 + x], 0) << x << "," << y;
  }
}

TEST(FlicReadEdges, SixBitPalette) {
  Bytes six(768, 0);
  six[0] = 63;
  six[1] = 32;
  six[2] = 1;
  std::string path = WriteFlic("c64.flc", File(Header(0xAF12, 8, 8, 1, 10),
                                               {FrameChunk({Subchunk(11, PaletteData({{0, six}}))})}));
  Decoded d(path);
  ASSERT_NE(d.r, nullptr);
  EXPECT_EQ(d.Next(), 2);
  const uint8_t* p = QelFlicGetPalette(d.r);
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 130);
  EXPECT_EQ(p[2], 4);
}

TEST(FlicReadEdges, RefusedHeaders) {
  Bytes chunk = FrameChunk({Subchunk(13, {})});
  Bytes good = File(Header(0xAF12, 8, 8, 1, 10), {chunk});
  Bytes badType = good;
  badType[4] = 0x13;
  Bytes zeroWidth = File(Header(0xAF12, 0, 8, 1, 10), {chunk});
  Bytes huge = File(Header(0xAF12, 65535, 65535, 1, 10), {chunk});
  Bytes shortHeader(good.begin(), good.begin() + 100);
  for (const Bytes* b : {&badType, &zeroWidth, &huge, &shortHeader}) {
    EXPECT_EQ(QelFlicOpen(WriteFlic("bad.flc", *b).c_str()), nullptr);
  }
  FlicReader* r = QelFlicOpen(WriteFlic("good.flc", good).c_str());
  EXPECT_NE(r, nullptr);
  QelFlicClose(r);
  QelFlicClose(nullptr);
  EXPECT_EQ(QelFlicGetNext(nullptr, nullptr), 0);
}

// Damaged files: the frames that can be read are shown, the rest leaves the picture as it was.
TEST(FlicReadDamage, CutAndBadSizes) {
  Animation a = EveryChunkType(36, 19, false, true);
  Bytes file = FileOf(a, false);
  size_t second = 128 + a.chunks[0].size();
  {
    // Cut inside the second frame: the first plays, the second is counted but not decoded, and
    // stepping on finds nothing more (Goto ends instead of waiting for frames that never come).
    Bytes cut(file.begin(), file.begin() + second + 30);
    Decoded d(WriteFlic("cut.flc", cut));
    ASSERT_NE(d.r, nullptr);
    EXPECT_EQ(d.Next(), 2);
    EXPECT_EQ(d.Picture(), a.frames[0]);
    EXPECT_EQ(d.Next(), 1);
    EXPECT_EQ(d.Picture(), a.frames[0]);
    EXPECT_EQ(d.Next(), 1);
    EXPECT_EQ(d.r->framesDecoded, 2);
    EXPECT_EQ(QelFlicGoto(d.r, 6, d.buffer.data()), 1);
    EXPECT_EQ(d.r->framesDecoded, 2);
  }
  {
    // A frame size below its header: that frame cannot be read, and stays so.
    Bytes b = file;
    b[second] = 3;
    b[second + 1] = b[second + 2] = b[second + 3] = 0;
    Decoded d(WriteFlic("small.flc", b));
    EXPECT_EQ(d.Next(), 2);
    EXPECT_EQ(d.Next(), 1);
    EXPECT_EQ(d.Next(), 1);
    EXPECT_EQ(d.r->framesDecoded, 1);
    EXPECT_EQ(d.Picture(), a.frames[0]);
  }
  {
    // A frame claiming far more than the file.
    Bytes b = file;
    b[second + 3] = 0x7F;
    Decoded d(WriteFlic("big.flc", b));
    EXPECT_EQ(d.Next(), 2);
    EXPECT_EQ(d.Next(), 1);
    EXPECT_EQ(d.Picture(), a.frames[0]);
  }
}

TEST(FlicReadDamage, FirstFrameOffsetAndPrefixChunk) {
  Animation a = EveryChunkType(36, 19, false, false);
  // Offset 80 of 0 and past the end: the frames follow the header.
  for (uint32_t first : {0u, 12u, 0x7FFFFFF0u}) {
    Bytes b = File(Header(0xAF12, 36, 19, (int)a.frames.size(), 5, 0, first), a.chunks);
    ExpectPlays(a, WriteFlic("off.flc", b));
  }
  // A prefix chunk (0xF100) where the frames start is stepped over, not counted as a frame.
  std::vector<Bytes> chunks = a.chunks;
  chunks.insert(chunks.begin(), FrameChunk({Subchunk(3, Bytes(20, 1))}, 0xF100));
  ExpectPlays(a, WriteFlic("prefix.flc", File(Header(0xAF12, 36, 19, (int)a.frames.size(), 5), chunks)));
}

TEST(FlicReadDamage, SubchunksBoundedByFrameAndPicture) {
  const int w = 16, h = 8;
  Bytes blank(w * h, 0);
  auto play = [&](const std::vector<Bytes>& subs) {
    Decoded d(WriteFlic("sub.flc", File(Header(0xAF12, w, h, 1, 5), {FrameChunk(subs)})));
    EXPECT_NE(d.r, nullptr);
    d.Next();
    return d.Picture();
  };
  // A subchunk larger than its frame ends the walk; nothing of it is decoded.
  Bytes over = Subchunk(16, Bytes(w * h, 9));
  over[0] += 50;
  EXPECT_EQ(play({over}), blank);
  // A subchunk size below 6 ends the walk too: the copy behind it is not reached.
  Bytes tiny = Subchunk(13, {});
  tiny[0] = 2;
  EXPECT_EQ(play({tiny, Subchunk(16, Bytes(w * h, 9))}), blank);
  // DELTA_FLC claiming more lines than the picture, skips past the height, packets past the
  // width: written only inside the picture.
  Bytes d;
  Put16(d, 60000);
  for (int y = 0; y < 20; y++) {
    Put16(d, 1);
    d.push_back(250);
    d.push_back(100);  // 100 words from column 250
    d.insert(d.end(), 200, 7);
  }
  Bytes pic = play({Subchunk(7, d)});
  EXPECT_EQ(pic, blank);
  Bytes skipFar;
  Put16(skipFar, 2);
  Put16(skipFar, 0xC000);
  Put16(skipFar, 1);
  EXPECT_EQ(play({Subchunk(7, skipFar)}), blank);
  // A run across the row's end is cut at the width.
  Bytes run;
  Put16(run, 1);
  Put16(run, 1);
  run.push_back(10);
  run.push_back((uint8_t)-100);
  run.push_back(5);
  run.push_back(6);
  Bytes expect = blank;
  for (int x = 10; x < w; x += 2) expect[x] = 5, expect[x + 1] = 6;
  EXPECT_EQ(play({Subchunk(7, run)}), expect);
  // DELTA_FLI past the height, byte runs and copy cut short, palette packets past 256 entries.
  Bytes fli;
  Put16(fli, 7);
  Put16(fli, 500);
  fli.push_back(1);
  fli.push_back(3);
  fli.push_back(120);
  fli.insert(fli.end(), 120, 4);
  expect = blank;
  for (int x = 3; x < w; x++) expect[7 * w + x] = 4;
  EXPECT_EQ(play({Subchunk(12, fli)}), expect);
  Bytes runs = {0, 100, 3};
  expect = blank;
  for (int x = 0; x < w; x++) expect[x] = 3;
  EXPECT_EQ(play({Subchunk(15, runs)}), expect);
  EXPECT_EQ(play({Subchunk(16, Bytes(20, 8))}), Bytes([&] {
              Bytes e = blank;
              memset(e.data(), 8, 20);
              return e;
            }()));
  Bytes pal = PaletteData({{250, Bytes(30, 9)}, {0, Bytes(30, 9)}});
  {
    Decoded dd(WriteFlic("pal.flc", File(Header(0xAF12, w, h, 1, 5), {FrameChunk({Subchunk(4, pal)})})));
    EXPECT_EQ(dd.Next(), 2);
    const uint8_t* p = QelFlicGetPalette(dd.r);
    for (int i = 0; i < 768; i++) EXPECT_EQ(p[i], i >= 750 ? 9 : 0) << i;
  }
}

// Every cut and many single-byte changes of a real animation: no crash, no access outside the
// buffer (the sanitizers watch), every frame stepped.
TEST(FlicReadDamage, CutsAndFlips) {
  Animation a = EveryChunkType(22, 9, false, true);
  Bytes file = FileOf(a, false);
  uint32_t s = 1;
  for (size_t i = 0; i < 400; i++) {
    Bytes b = file;
    if (i < 100) {
      b.resize(128 + (file.size() - 128) * i / 100);
    } else {
      for (int k = 0; k < 4; k++) {
        s = s * 1103515245u + 12345u;
        b[128 + (s >> 8) % (b.size() - 128)] = (uint8_t)(s >> 3);
      }
    }
    Decoded d(WriteFlic("flip.flc", b));
    ASSERT_NE(d.r, nullptr);
    for (int k = 0; k < 12; k++) EXPECT_GE(d.Next(), 1);
  }
}
