// The flic writer: its header bit for bit, its choice of subchunk per frame, its palette
// packets, the ring frame, and its output read back by the library's reader.
#include <string.h>

#include <gtest/gtest.h>

#include "include/qelutil.h"
#include "tests/media/flic/flic_fixture.h"
#include "tests/media/flic/flic_writer_cases.h"
#include "tests/platform/test_support.h"

#ifndef _WIN32
#include <unistd.h>
#endif

using namespace flictest;

namespace {

qeltest::ScratchFolder& Folder() {
  static qeltest::ScratchFolder folder("flic_writer");
  return folder;
}

Bytes ReadAll(const std::string& path) {
  Bytes b;
  EXPECT_TRUE(qeltest::ReadFileBytes(path, &b));
  return b;
}

// Every source frame comes back from the library's reader, palette included.
void ExpectReadsBack(const std::string& path, const Movie& m) {
  FlicReader* r = QelFlicOpen(path.c_str());
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->frameCount, (int)m.frames.size());
  Bytes buffer((size_t)r->pitch * r->roundedHeight);
  for (size_t i = 0; i < m.frames.size(); i++) {
    SCOPED_TRACE(i);
    QelFlicGetNext(r, buffer.data());
    for (int y = 0; y < m.height; y++) {
      ASSERT_EQ(0, memcmp(buffer.data() + (size_t)y * r->pitch, m.frames[i].data() + (size_t)y * m.width, m.width));
    }
    EXPECT_EQ(0, memcmp(QelFlicGetPalette(r), m.palettes[i].data(), 768));
  }
  QelFlicClose(r);
}

std::vector<uint32_t> PixelTypes(const std::vector<ChunkInfo>& chunks) {
  std::vector<uint32_t> t;
  for (const ChunkInfo& c : chunks) {
    uint32_t type = 0;
    for (uint32_t s : c.subTypes) {
      if (s != 4) type = s;
    }
    t.push_back(type);
  }
  return t;
}

}  // namespace

TEST(FlicWriteHeader, FieldsBitForBit) {
  struct Case {
    int width, height;
    int32_t speed;
    uint32_t headSpeed;
    int32_t fine;
    uint32_t aspectX, aspectY;
    int32_t frameTime;
  } cases[] = {
      {320, 200, -3337, 33, -3337, 6, 5, -3337},
      {640, 480, 70, 70, 0, 1, 1, -7000},
      {320, 240, 0, 0, 0, 1, 1, -20000},
      {32, 200, -50, 0, -50, 1, 1, -50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    std::string path = Folder() / "head.flc";
    FlicWriter* w = QelOFlicCreate(path.c_str(), c.width, c.height, c.speed);
    ASSERT_NE(w, nullptr);
    for (int n = 0; n < 3; n++) EXPECT_EQ(QelOFlicPutNext(w, SpriteFrame(c.width, c.height, n).data(), nullptr), 1);
    uint32_t size = QelOFlicClose(w);
    Bytes f = ReadAll(path);
    ASSERT_EQ(size, f.size());
    std::vector<ChunkInfo> chunks = WalkChunks(f);
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(Get32(f, 0), f.size());
    EXPECT_EQ(Get16(f, 4), 0xAF12u);
    EXPECT_EQ(Get16(f, 6), 3u);
    EXPECT_EQ(Get16(f, 8), (uint32_t)c.width);
    EXPECT_EQ(Get16(f, 10), (uint32_t)c.height);
    EXPECT_EQ(Get16(f, 12), 8u);
    EXPECT_EQ(Get16(f, 14), 3u);
    EXPECT_EQ(Get32(f, 16), c.headSpeed);
    EXPECT_EQ((int32_t)Get32(f, 26), c.fine);
    EXPECT_EQ(Get16(f, 38), c.aspectX);
    EXPECT_EQ(Get16(f, 40), c.aspectY);
    EXPECT_EQ(Get32(f, 80), 128u);
    EXPECT_EQ(Get32(f, 84), 128 + chunks[0].size);
    // Everything else in the header is zero.
    for (size_t i = 0; i < 128; i++) {
      bool field = i < 20 || (i >= 26 && i < 30) || (i >= 38 && i < 42) || (i >= 80 && i < 88);
      if (!field) {
        EXPECT_EQ(f[i], 0) << i;
      }
    }
    FlicReader* r = QelFlicOpen(path.c_str());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->frameTime, c.frameTime);
    QelFlicClose(r);
  }
}

TEST(FlicWriteHeader, RefusedAndNamed) {
  std::string base = Folder() / "named";
  EXPECT_EQ(QelOFlicCreate(base.c_str(), 33, 10, 10), nullptr);  // odd width
  EXPECT_EQ(QelOFlicCreate(base.c_str(), 0, 10, 10), nullptr);
  EXPECT_EQ(QelOFlicCreate(base.c_str(), 32, 0, 10), nullptr);
  EXPECT_EQ(QelOFlicCreate((Folder() / "no\\such\\folder\\x.flc").c_str(), 32, 10, 10), nullptr);
  FlicWriter* w = QelOFlicCreate(base.c_str(), 32, 10, 10);
  ASSERT_NE(w, nullptr);
  QelOFlicPutNext(w, SpriteFrame(32, 10, 1).data(), nullptr);
  EXPECT_GT(QelOFlicClose(w), 128u);
  EXPECT_TRUE(qeltest::FileExists(base + ".flc"));
}

// Ten frames give a count of ten and eleven chunks, the last leading back to the first frame; a
// frame equal to the one before is a bare 16-byte chunk.
TEST(FlicWriteFrames, RingFrameAndRepeats) {
  std::string path = Folder() / "ring.flc";
  FlicWriter* w = QelOFlicCreate(path.c_str(), 64, 40, 20);
  ASSERT_NE(w, nullptr);
  Bytes pal = TestPalette(3);
  Movie m = {64, 40, {}, {}};
  for (int n = 0; n < 10; n++) {
    Bytes f = SpriteFrame(64, 40, n == 5 ? 4 : n);
    EXPECT_EQ(QelOFlicPutNext(w, f.data(), n == 0 ? pal.data() : nullptr), 1);
    m.frames.push_back(f);
    m.palettes.push_back(pal);
  }
  QelOFlicClose(w);
  Bytes f = ReadAll(path);
  std::vector<ChunkInfo> chunks = WalkChunks(f);
  EXPECT_EQ(Get16(f, 6), 10u);
  ASSERT_EQ(chunks.size(), 11u);
  EXPECT_EQ(chunks[5].size, 16u);
  EXPECT_TRUE(chunks[5].subTypes.empty());
  for (const ChunkInfo& c : chunks) EXPECT_EQ(c.type, 0xF1FAu);
  // The ring frame is the delta from the last frame back to the first, without a palette.
  EXPECT_EQ(chunks[10].subTypes, std::vector<uint32_t>({7}));
  ExpectReadsBack(path, m);
}

TEST(FlicWriteFrames, SpriteChoices) {
  struct Case {
    int width, height;
    uint32_t delta;
  } cases[] = {{320, 200, 12}, {640, 480, 7}, {320, 202, 7}, {322, 200, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    Movie m = SpriteMovie(c.width, c.height, 12);
    std::string path = Folder() / "sprite.flc";
    ASSERT_TRUE(WriteMovie(path, m));
    std::vector<uint32_t> types = PixelTypes(WalkChunks(ReadAll(path)));
    ASSERT_EQ(types.size(), 13u);
    EXPECT_EQ(types[0], 15u);
    for (size_t i = 1; i < types.size(); i++) EXPECT_EQ(types[i], c.delta) << i;
    ExpectReadsBack(path, m);
  }
}

// Noise leaves only the plain copy; content in runs of three beats a word delta against noise but
// not byte runs; a lone change far right needs a skip split past 254 bytes.
TEST(FlicWriteFrames, NoiseAndFallbacks) {
  Movie m = FallbackMovie();
  std::string path = Folder() / "noise.flc";
  ASSERT_TRUE(WriteMovie(path, m));
  Bytes f = ReadAll(path);
  std::vector<ChunkInfo> chunks = WalkChunks(f);
  EXPECT_EQ(PixelTypes(chunks), std::vector<uint32_t>({16, 16, 15, 7, 7, 7, 7, 16}));
  EXPECT_EQ(chunks[0].subSizes.back(), 6u + 640 * 480);
  // A change at column 600 alone: two skips of 254 carried by empty literals, then the packet.
  for (int i : {3, 4}) {
    ASSERT_EQ(chunks[i].subTypes.size(), 1u);
    EXPECT_LT(chunks[i].subSizes[0], 40u);
  }
  ExpectReadsBack(path, m);
}

TEST(FlicWriteFrames, NoiseAt320x200) {
  Movie m = {320, 200, {}, {}};
  Bytes pal = TestPalette(5);
  for (int n = 0; n < 4; n++) {
    m.frames.push_back(NoiseFrame(320, 200, n + 1));
    m.palettes.push_back(pal);
  }
  std::string path = Folder() / "noise320.flc";
  ASSERT_TRUE(WriteMovie(path, m));
  EXPECT_EQ(PixelTypes(WalkChunks(ReadAll(path))), std::vector<uint32_t>({16, 16, 16, 16, 16}));
  ExpectReadsBack(path, m);
}

TEST(FlicWriteFrames, PalettePackets) {
  std::string path = Folder() / "pal.flc";
  FlicWriter* w = QelOFlicCreate(path.c_str(), 16, 8, 20);
  ASSERT_NE(w, nullptr);
  Bytes p1 = TestPalette(1), p2 = p1, p3;
  p2[30] ^= 1;
  p2[34] ^= 1;
  p2[38] ^= 1;
  p2[600] ^= 1;
  p2[767] ^= 1;
  p3 = TestPalette(2);
  for (int n = 0; n < 4; n++) {
    const uint8_t* pal = n == 0 ? p1.data() : n == 1 ? p2.data() : n == 2 ? p2.data() : p3.data();
    QelOFlicPutNext(w, SpriteFrame(16, 8, n).data(), pal);
  }
  QelOFlicClose(w);
  Bytes f = ReadAll(path);
  std::vector<ChunkInfo> chunks = WalkChunks(f);
  ASSERT_EQ(chunks.size(), 5u);
  auto palData = [&](int i) {
    size_t at = chunks[i].offset + 16;
    EXPECT_EQ(Get16(f, at + 4), 4u);
    return Bytes(f.begin() + at + 6, f.begin() + at + Get32(f, at));
  };
  Bytes first = palData(0);
  ASSERT_EQ(first.size(), 2u + 2 + 768);
  EXPECT_EQ(Get16(first, 0), 1u);
  EXPECT_EQ(first[2], 0);
  EXPECT_EQ(first[3], 0);  // 256 entries
  EXPECT_EQ(0, memcmp(first.data() + 4, p1.data(), 768));
  Bytes second = palData(1);
  // Entries 10 to 12, 200 and 255 changed: three packets.
  Bytes expect = {3, 0, 10, 3};
  expect.insert(expect.end(), p2.begin() + 30, p2.begin() + 39);
  expect.insert(expect.end(), {187, 1});
  expect.insert(expect.end(), p2.begin() + 600, p2.begin() + 603);
  expect.insert(expect.end(), {54, 1});
  expect.insert(expect.end(), p2.begin() + 765, p2.begin() + 768);
  EXPECT_EQ(second, expect);
  EXPECT_EQ(chunks[2].subTypes, std::vector<uint32_t>({7}));  // unchanged palette: no palette chunk
  // The ring frame brings back the first frame's palette, as a change against the last one.
  EXPECT_EQ(chunks[4].subTypes.front(), 4u);
  FlicReader* r = QelFlicOpen(path.c_str());
  ASSERT_NE(r, nullptr);
  Bytes buffer((size_t)r->pitch * r->roundedHeight);
  EXPECT_EQ(QelFlicGetNext(r, buffer.data()), 2);
  EXPECT_EQ(QelFlicGetNext(r, buffer.data()), 2);
  EXPECT_EQ(0, memcmp(QelFlicGetPalette(r), p2.data(), 768));
  EXPECT_EQ(QelFlicGetNext(r, buffer.data()), 1);
  EXPECT_EQ(QelFlicGetNext(r, buffer.data()), 2);
  EXPECT_EQ(0, memcmp(QelFlicGetPalette(r), p3.data(), 768));
  QelFlicClose(r);
}

// The header counts 16 bits of frames: the frame after 65535 is refused, not silently lost.
TEST(FlicWriteFrames, FrameCountLimit) {
  std::string path = Folder() / "many.flc";
  FlicWriter* w = QelOFlicCreate(path.c_str(), 2, 2, 10);
  ASSERT_NE(w, nullptr);
  uint8_t px[4] = {0, 0, 0, 0};
  int ok = 1;
  for (int n = 0; n < 65535; n++) {
    px[n & 3]++;
    ok &= QelOFlicPutNext(w, px, nullptr);
  }
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(QelOFlicPutNext(w, px, nullptr), 0);
  EXPECT_EQ(QelOFlicClose(w), 0u);
  Bytes f = ReadAll(path);
  EXPECT_EQ(Get16(f, 6), 65535u);
  EXPECT_EQ(WalkChunks(f).size(), 65536u);
}

#ifndef _WIN32
// A disk that is full: the header cannot be written, so there is no writer.
TEST(FlicWriteFrames, HeaderWriteErrorRefused) {
  std::string path = Folder() / "full.flc";
  ASSERT_EQ(symlink("/dev/full", qeltest::HostPath(path).c_str()), 0);
  EXPECT_EQ(QelOFlicCreate(path.c_str(), 640, 480, 10), nullptr);
}
#endif

// Real material: a photograph reduced to 256 colours by ImageMagick, with a patch of it moving
// across, at both delta sizes. Every frame reads back; the moving patch is coded as a delta
// much smaller than the frame.
TEST(FlicWritePhoto, MovingPatchReadsBack) {
  ASSERT_TRUE(qeltest::PythonAvailable());
  struct Case {
    const char* photo;
    int width, height;
    uint32_t delta;
  } cases[] = {{"chelsea.png", 320, 200, 12}, {"coffee.png", 640, 480, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.photo);
    std::string raw = Folder() / "photo.raw", why;
    ASSERT_TRUE(qeltest::RunPython(qeltest::SourceDirUnix() + "/tests/media/flic/photo_frames.py",
                                   {c.photo, std::to_string(c.width), std::to_string(c.height),
                                    qeltest::UnixPath(raw)},
                                   raw, &why))
        << why;
    Bytes b = ReadAll(raw);
    const size_t s = (size_t)c.width * c.height;
    ASSERT_EQ(b.size(), 768 + s);
    Bytes palette(b.begin(), b.begin() + 768), photo(b.begin() + 768, b.end());
    Movie m = {c.width, c.height, {}, {}};
    const int pw = c.width / 4, ph = c.height / 4;
    for (int n = 0; n < 12; n++) {
      Bytes f = photo;
      int px = 16 + 10 * n, py = 20 + 7 * n;
      for (int y = 0; y < ph; y++) memcpy(&f[(size_t)(py + y) * c.width + px], &photo[(size_t)y * c.width], pw);
      m.frames.push_back(f);
      m.palettes.push_back(palette);
    }
    std::string path = Folder() / "photo.flc";
    ASSERT_TRUE(WriteMovie(path, m));
    std::vector<ChunkInfo> chunks = WalkChunks(ReadAll(path));
    ASSERT_EQ(chunks.size(), 13u);
    for (size_t i = 1; i < 12; i++) {
      EXPECT_EQ(PixelTypes(chunks)[i], c.delta) << i;
      EXPECT_LT(chunks[i].size, s / 4) << i;
    }
    ExpectReadsBack(path, m);
  }
}
