// The reader: frame sequencing and wrapping, palette announcements, the reading modes and their
// choice, every way of opening giving the same frames and sound, and the reading pattern.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <random>

#include "oldformat/kestr_io.h"
#include "oldformat/kestr_video.h"
#include "tests/oldformat/test_support.h"

using namespace ksx;

namespace {

BlockRun SolidBlocks(int colour) {
  BlockRun r;
  r.type = Solid;
  r.colour = colour;
  r.runIndex = 63;
  return r;
}

// Frames that are one solid colour each (frame i: colour 0x10 + i; the ring frame 0x77).
File ColourFile(int frames, bool ring) {
  File f;
  f.width = 8;
  f.height = 8;
  f.fileFlags = ring ? 1 : 0;
  for (int i = 0; i < frames + (ring ? 1 : 0); i++) {
    Frame fr;
    fr.runs = {SolidBlocks(i == frames ? 0x77 : 0x10 + i)};
    f.frames.push_back(fr);
  }
  return f;
}

int ShownColour(const kt::Shot& s) { return s.picture[0]; }

TEST(KestrReader, WrapsAtTheEndOfThePass) {
  {  // Three frames: 0, 1, 2, 0, with the palette cleared before frame 0 is prepared again.
    File f = ColourFile(3, false);
    Palette first = kt::TestPalette(1), second = first;
    second[3 * 200] = 255;
    std::vector<uint8_t> codes;  // literals for entries 0 to 9, then keeps 10 to 255
    for (uint8_t i = 0; i < 10; i++) codes.insert(codes.end(), {i, (uint8_t)(10 + i), (uint8_t)(20 + i)});
    codes.insert(codes.end(), {0xFF, 0x80 | 117});
    f.frames[0].palette = PaletteChunk(codes);
    f.frames[1].palette = PaletteChunk(PaletteCodes(Palette(768, 0), second));
    const std::vector<uint8_t> bytes = Build(f);
    KestrHandle* h = kt::OpenBytes(bytes);
    ASSERT_TRUE(h);
    auto shots = kt::Play(h, 4);
    std::vector<int> colours, frames;
    for (auto& s : shots) {
      colours.push_back(ShownColour(s));
      frames.push_back((int)s.frame);
    }
    EXPECT_EQ(colours, (std::vector<int>{0x10, 0x11, 0x12, 0x10}));
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 0}));
    EXPECT_EQ(shots[1].palette[600], 255);
    EXPECT_EQ(shots[3].palette[600], 0);  // kept from a cleared palette
    EXPECT_EQ(shots[3].palette, shots[0].palette);
    KestrClose(h);
  }
  {  // With a ring frame: 0, 1, 2, ring, 1, 2, ring.
    File f = ColourFile(3, true);
    const std::vector<uint8_t> bytes = Build(f);
    EXPECT_EQ(KestrLoad32(&bytes[12]), 3u);  // frames counts without the ring frame
    KestrHandle* h = kt::OpenBytes(bytes);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->storedFrames, 4u);
    std::vector<int> colours;
    for (auto& s : kt::Play(h, 7)) colours.push_back(ShownColour(s));
    EXPECT_EQ(colours, (std::vector<int>{0x10, 0x11, 0x12, 0x77, 0x11, 0x12, 0x77}));
    KestrClose(h);
  }
}

TEST(KestrReader, PaletteAnnouncements) {
  // One frame with a palette: announced once; advancing back to it announces nothing.
  File f = ColourFile(1, false);
  f.frames[0].palette = kt::FullPaletteChunk(kt::TestPalette(2));
  const std::vector<uint8_t> bytes = Build(f);
  KestrHandle* h = kt::OpenBytes(bytes);
  ASSERT_TRUE(h);
  auto shots = kt::Play(h, 3);
  EXPECT_EQ(shots[0].changed, 1u);
  EXPECT_EQ(shots[1].changed, 0u);
  EXPECT_EQ(shots[2].changed, 0u);
  EXPECT_EQ(shots[2].palette, kt::TestPalette(2));
  // A restart (the caller clears its palette and seeks to frame 1) announces it again.
  KestrSeek(h, 1);
  EXPECT_EQ(h->paletteChanged, 1u);
  EXPECT_EQ(std::vector<uint8_t>(h->palette, h->palette + 768), kt::TestPalette(2));
  KestrClose(h);
}

TEST(KestrReader, ResetAndReplayGiveTheSameFramesAndPalettes) {
  const File f = kt::RichFile(6, true, false);
  const std::vector<uint8_t> bytes = Build(f);
  for (int resetAt : {0, 3, 6}) {  // after a whole pass (frame 0 current), mid-file, right away
    KestrHandle* h = kt::OpenBytes(bytes);
    ASSERT_TRUE(h);
    auto first = kt::Play(h, 6);
    KestrHandle* h2 = kt::OpenBytes(bytes);
    kt::Play(h2, resetAt);
    KestrSeek(h2, 1);
    auto again = kt::Play(h2, 6);
    for (int i = 0; i < 6; i++) {
      EXPECT_EQ(again[i].picture, first[i].picture) << resetAt << " " << i;
      EXPECT_EQ(again[i].palette, first[i].palette) << resetAt << " " << i;
      EXPECT_EQ(again[i].changed, first[i].changed) << resetAt << " " << i;
    }
    EXPECT_EQ(first[0].changed, 1u);
    KestrClose(h);
    KestrClose(h2);
  }
}

TEST(KestrReader, Seeking) {
  const std::vector<uint8_t> bytes = Build(ColourFile(5, false));
  KestrHandle* h = kt::OpenBytes(bytes);
  ASSERT_TRUE(h);
  // Right after open, seeking to frame 1 or 0 leaves frame 0 as it was.
  for (uint32_t target : {1u, 0u}) {
    KestrSeek(h, target);
    EXPECT_EQ(h->currentFrame, 0u);
    EXPECT_EQ(ShownColour(kt::Play(h, 1)[0]), 0x10);
    KestrSeek(h, 1);
  }
  struct Case {
    uint32_t target, frame;
  };
  for (Case c : {Case{3, 2}, Case{5, 4}, Case{6, 4}, Case{0xFFFFFFFF, 4}, Case{2, 1}}) {
    KestrSeek(h, c.target);
    EXPECT_EQ(h->currentFrame, c.frame) << c.target;
    EXPECT_EQ(ShownColour(kt::Play(h, 1)[0]), 0x10 + (int)c.frame) << c.target;
  }
  KestrClose(h);
  KestrSeek(nullptr, 1);
  KestrAdvance(nullptr);
  EXPECT_EQ(KestrDecodeFrame(nullptr), 0u);
  KestrClose(nullptr);
}

TEST(KestrReader, LineModes) {
  struct Case {
    uint32_t fileFlags, openFlags;
    uint32_t heldFlags, height;
  };
  const Case cases[] = {
      {0, 0, 0, 8},
      {2, 0, KestrOpenInterlaced, 16},
      {4, 0, KestrOpenDoubled, 16},
      {6, 0, 0, 8},  // both bits: plain
      {0, KestrOpenInterlaced, KestrOpenInterlaced, 16},
      {6, KestrOpenDoubled, KestrOpenDoubled, 16},
      {4, KestrOpenPlain, 0, 8},
  };
  for (const Case& c : cases) {
    File f = ColourFile(1, false);
    f.fileFlags = c.fileFlags;
    const std::vector<uint8_t> bytes = Build(f);
    KestrHandle* h = kt::OpenBytes(bytes, c.openFlags);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->openFlags & KestrOpenPlain, c.heldFlags) << c.fileFlags << " " << c.openFlags;
    EXPECT_EQ(h->header.height, c.height) << c.fileFlags << " " << c.openFlags;
    KestrClose(h);
  }
}

// ---- Reading modes -------------------------------------------------------------------------------

// A file whose size words add up to `total` (frames of raw data, the rest in flag bits).
std::vector<uint8_t> SizedFile(uint32_t total, int32_t frameTime) {
  File f;
  f.width = 4;
  f.height = 4;
  f.frameTime = frameTime;
  f.forcePresent[KestrTypeTree] = true;
  uint32_t frames = total / 1024;
  for (uint32_t i = 0; i < frames; i++) {
    Frame fr;
    fr.rawVideo.assign(1024, 0);
    fr.sizeFlagBits = i == 0 ? total % 1024 : 0;
    f.frames.push_back(fr);
  }
  return Build(f);
}

TEST(KestrReader, ChoiceOfReadingMode) {
  struct Case {
    uint32_t total;
    int32_t frameTime, ioSize;
    bool readAll;
    uint32_t ring;
  };
  const Case cases[] = {
      {10241, 66, 0, true, 0},  {10242, 66, 0, false, 8192},
      {15361, 0, -1, true, 0},  {15362, 0, -1, false, 0x3000},
      {10242, 66, 5000, false, 8192}, {40963, 66, 20000, false, 20480},
  };
  for (const Case& c : cases) {
    std::string path = kt::TempPath("ksx_mode.ksx");
    ASSERT_TRUE(WriteFileBytes(path, SizedFile(c.total, c.frameTime)));
    KestrHandle* h = KestrOpen(path.c_str(), 0, c.ioSize);
    ASSERT_TRUE(h) << c.total;
    EXPECT_EQ(h->readAll != 0, c.readAll) << c.total;
    EXPECT_EQ(h->ringSize, c.ring) << c.total;
    EXPECT_EQ(h->file == PLAT_NO_FILE, c.readAll) << "a file read whole is closed at open";
    KestrClose(h);
    remove(path.c_str());
  }
}

// Frames, palettes and sound of two passes.
struct Playback {
  std::vector<kt::Shot> shots;
  std::vector<std::vector<uint8_t>> sound[2];
};

Playback PlayTwice(KestrHandle* h, int frames) {
  Playback p;
  std::vector<uint8_t> picture(32 * 24, 0);
  EXPECT_TRUE(KestrSetOutput(h, 0, 0, 32, 24, picture.data(), KestrOutput8));
  for (int i = 0; i < 2 * frames; i++) {
    for (int t = 0; t < 2; t++) {
      uint32_t size = KestrSoundChunkSize(h, 0x2000u << t);
      std::vector<uint8_t> s(size);
      s.resize(KestrSoundChunk(h, s.data(), size, 0x2000u << t));
      p.sound[t].push_back(s);
    }
    kt::Shot s;
    s.frame = h->currentFrame;
    s.changed = h->paletteChanged;
    s.state = KestrDecodeFrame(h);
    s.picture = picture;
    s.palette.assign(h->palette, h->palette + 768);
    p.shots.push_back(s);
    KestrAdvance(h);
  }
  return p;
}

void ExpectSame(const Playback& a, const Playback& b, const char* what) {
  ASSERT_EQ(a.shots.size(), b.shots.size()) << what;
  for (size_t i = 0; i < a.shots.size(); i++) {
    EXPECT_EQ(a.shots[i].frame, b.shots[i].frame) << what << " " << i;
    EXPECT_EQ(a.shots[i].state, 0u) << what << " " << i;
    EXPECT_EQ(a.shots[i].picture, b.shots[i].picture) << what << " " << i;
    EXPECT_EQ(a.shots[i].palette, b.shots[i].palette) << what << " " << i;
    EXPECT_EQ(a.shots[i].changed, b.shots[i].changed) << what << " " << i;
  }
  EXPECT_EQ(a.sound[0], b.sound[0]) << what;
  EXPECT_EQ(a.sound[1], b.sound[1]) << what;
}

TEST(KestrReader, EveryOpenModeGivesTheSameFramesAndSound) {
  const int frames = 40;
  const File f = kt::RichFile(frames, true, true);
  const std::vector<uint8_t> bytes = Build(f);
  ASSERT_GT(bytes.size(), 12000u);  // large enough for the ring with I/O size 0
  const std::string path = kt::TempPath("ksx_modes.ksx");
  ASSERT_TRUE(WriteFileBytes(path, bytes));
  // The same file inside a larger one, at an odd offset (as in a self-playing program).
  const std::string inside = kt::TempPath("ksx_inside.bin");
  std::vector<uint8_t> padded(4097 + 13, 0x5A);
  padded.insert(padded.begin() + 4097, bytes.begin(), bytes.end());
  ASSERT_TRUE(WriteFileBytes(inside, padded));

  KestrHandle* ref = kt::OpenBytes(bytes);
  ASSERT_TRUE(ref);
  const Playback want = PlayTwice(ref, frames + 1);
  KestrClose(ref);
  // The pictures are the ones the writer encoded.
  for (int i = 0; i < frames; i++) {
    EXPECT_EQ(want.shots[i].picture, kt::RichPicture(i, 1).px) << i;
  }
  EXPECT_EQ(want.shots[frames].picture, kt::RichPicture(0, 1).px);

  struct Mode {
    const char* what;
    bool inside;
    uint32_t flags;
    int32_t ioSize;
    bool ring;
  };
  const Mode modes[] = {
      {"by name", false, 0, 0, true},
      {"by name, read whole", false, KestrOpenReadAll, 0, false},
      {"by name, ring filled at open", false, KestrOpenFillRing, 0, true},
      {"by name, ring from the peak rate", false, 0, -1, true},
      {"by handle at 0", false, KestrOpenHandle, 0, true},
      {"by handle inside a larger file", true, KestrOpenHandle, 0, true},
      {"caller's record", true, KestrOpenHandle | KestrOpenCallerRecord, 0, true},
      {"by handle inside, read whole", true, KestrOpenHandle | KestrOpenReadAll, 0, false},
  };
  for (const Mode& m : modes) {
    KestrHandle record;
    PlatFile file = PLAT_NO_FILE;
    const void* source = path.c_str();
    if (m.flags & KestrOpenHandle) {
      file = PlatFileOpen((m.inside ? inside : path).c_str(), PlatOpenRead);
      ASSERT_NE(file, PLAT_NO_FILE);
      uint64_t at = 0;
      ASSERT_TRUE(PlatFileSeek(file, m.inside ? 4097 : 0, &at));
      source = (const void*)(intptr_t)file;
      if (m.flags & KestrOpenCallerRecord) {
        int32_t word = (int32_t)file;
        memcpy(&record, &word, sizeof word);
        source = &record;
      }
    }
    KestrHandle* h = KestrOpen(source, m.flags, m.ioSize);
    ASSERT_TRUE(h) << m.what;
    EXPECT_EQ(h->ringBase != nullptr, m.ring) << m.what;
    if (m.flags & KestrOpenCallerRecord) {
      EXPECT_EQ(h, &record);
    }
    ExpectSame(PlayTwice(h, frames + 1), want, m.what);
    KestrClose(h);
    if (file != PLAT_NO_FILE) {
      // The caller's handle stays open.
      uint64_t pos = 0;
      EXPECT_TRUE(PlatFileTell(file, &pos)) << m.what;
      PlatFileClose(file);
    }
  }
  // A memory image is only taken with its size.
  EXPECT_EQ(KestrOpen(bytes.data(), KestrOpenImage, 0), nullptr);
  remove(path.c_str());
  remove(inside.c_str());
}

// ---- Reading pattern ---------------------------------------------------------------------------

struct ReadLog {
  static std::vector<std::pair<uint64_t, uint32_t>> reads;  // file position and count asked
  static bool Read(PlatFile f, void* dst, uint32_t count, uint32_t* done) {
    uint64_t pos = 0;
    PlatFileTell(f, &pos);
    reads.push_back({pos, count});
    return PlatFileRead(f, dst, count, done);
  }
  static bool Seek(PlatFile f, uint64_t pos, uint64_t* actual) { return PlatFileSeek(f, pos, actual); }
};
std::vector<std::pair<uint64_t, uint32_t>> ReadLog::reads;
const KestrFileOps kLogged = {ReadLog::Read, ReadLog::Seek};

TEST(KestrReader, ReadsWholeAlignedPieces) {
  const std::vector<uint8_t> big = Build(kt::RichFile(60, false, false));
  const std::string path = kt::TempPath("ksx_pattern.ksx");
  ASSERT_TRUE(WriteFileBytes(path, big));
  KestrSetFileOps(&kLogged);
  ReadLog::reads.clear();
  KestrHandle* h = KestrOpen(path.c_str(), 0, 0);
  ASSERT_TRUE(h);
  ASSERT_TRUE(h->ringBase);
  const size_t openReads = 4;  // header, size words, type bytes, trees: one read each
  for (int pass = 0; pass < 2; pass++) {
    for (int i = 0; i < 60; i++) {
      KestrAdvance(h);
    }
  }
  ASSERT_GT(ReadLog::reads.size(), openReads + 4);
  // After the reads of the open and the one that aligns the position, every read is a whole
  // number of 4 KB pieces at a 4 KB boundary, at most 16 KB long.
  bool aligned = false;
  for (size_t i = openReads + 1; i < ReadLog::reads.size(); i++) {
    auto r = ReadLog::reads[i];
    if (r.first % 4096 != 0) {
      EXPECT_EQ((r.first + r.second) % 4096, 0u) << "a read up to the next boundary";
      continue;
    }
    aligned = true;
    EXPECT_EQ(r.second % 4096, 0u) << i;
    EXPECT_LE(r.second, 16384u) << i;
  }
  EXPECT_TRUE(aligned);
  KestrClose(h);

  // A small file costs one read of its frame data.
  const std::vector<uint8_t> small = Build(ColourFile(3, false));
  ASSERT_TRUE(WriteFileBytes(path, small));
  ReadLog::reads.clear();
  h = KestrOpen(path.c_str(), 0, 0);
  ASSERT_TRUE(h);
  kt::Play(h, 6);
  EXPECT_EQ(ReadLog::reads.size(), openReads + 1);
  KestrClose(h);
  KestrSetFileOps(nullptr);
  remove(path.c_str());
}

}  // namespace

namespace {

// The ring against the file's bytes: requests of every size, read-ahead steps in between, and
// jumps backwards and forwards, all deliver exactly the file's bytes from the position.
TEST(KestrReader, RingDeliversTheFileInOrder) {
  std::vector<uint8_t> data(300000);
  uint32_t s = 99;
  for (auto& b : data) b = (uint8_t)((s = s * 1103515245u + 12345u) >> 23);
  const std::string path = kt::TempPath("ksx_ring.bin");
  ASSERT_TRUE(WriteFileBytes(path, data));
  std::mt19937 rng(5);
  for (uint32_t ringSize : {8192u, 12288u, 65536u}) {
    KestrHandle h;
    memset(&h, 0, sizeof h);
    h.file = PlatFileOpen(path.c_str(), PlatOpenRead);
    ASSERT_NE(h.file, PLAT_NO_FILE);
    h.header.frames = 1;
    std::vector<uint8_t> ring(ringSize + 4096);
    h.ringBase = ring.data();
    h.ringSize = ringSize;
    h.ringRead = h.ringWrite = h.ringBase;
    h.ringLimit = h.ringBase + ringSize;
    uint64_t pos = 777;  // an unaligned start, as a frame data offset usually is
    KestrReadFrom(&h, pos);
    std::vector<uint8_t> out;
    int wrapped = 0;  // steps that saw data run on from the ring's end to its start
    for (int step = 0; step < 3000 && !h.readError; step++) {
      wrapped += h.ringLimit != h.ringBase + ringSize;
      switch (rng() % 8) {
        case 0:
          while (KestrReadAheadStep(&h)) {
          }
          break;
        case 1:
          KestrReadAheadStep(&h);
          break;
        case 2:
          pos = rng() % (data.size() - 40000);
          KestrReadFrom(&h, pos);
          break;
        case 3:
          pos = std::min<uint64_t>(pos + rng() % 3000, data.size());  // often inside the ring
          KestrReadFrom(&h, pos);
          break;
        default: {
          uint32_t n = rng() % 3 == 0 ? rng() % 40000 : rng() % 5000;
          n = (uint32_t)std::min<uint64_t>(n, data.size() - pos);
          out.resize(n);
          ASSERT_EQ(KestrRead(&h, out.data(), n), n);
          ASSERT_TRUE(std::equal(out.begin(), out.end(), data.begin() + pos)) << step;
          pos += n;
        }
      }
      ASSERT_EQ(h.position, pos);
      ASSERT_LE(h.ringHeld, ringSize);
    }
    EXPECT_EQ(h.readError, 0u);
    EXPECT_GT(wrapped, 10);
    // Past the end of the file: a short read sets the read error.
    KestrReadFrom(&h, data.size() - 10);
    out.resize(20);
    EXPECT_EQ(KestrRead(&h, out.data(), 20), 10u);
    EXPECT_EQ(h.readError, 1u);
    PlatFileClose(h.file);
  }
  remove(path.c_str());
}

}  // namespace
