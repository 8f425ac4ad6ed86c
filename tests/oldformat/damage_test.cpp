// Damaged and cut files: every failure is an orderly one (a refused open, or frames reported as
// damaged or missing), the same whichever way the file is read, and never a read or write out of
// bounds (the sanitizers of the native build watch that).
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <random>
#include <thread>

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include "oldformat/kestr_io.h"
#include "tests/oldformat/test_support.h"

using namespace ksx;

namespace {

struct Outcome {
  bool opened = false;
  std::vector<uint32_t> states;
  std::vector<std::vector<uint8_t>> pictures, sound;
  bool operator==(const Outcome& o) const {
    return opened == o.opened && states == o.states && pictures == o.pictures && sound == o.sound;
  }
};

// Decodes `frames` frames in one output form and takes every track's sound (bounded buffers).
Outcome Exercise(KestrHandle* h, int frames, uint32_t format, uint32_t openFlags) {
  Outcome o;
  if (!h) return o;
  o.opened = true;
  const int b = format ? 2 : 1;
  const int w = (int)h->header.width, ht = (int)h->header.height;
  std::vector<uint8_t> picture((size_t)w * ht * b + 64, 0);
  KestrSetOutput(h, 0, 0, w * b, ht, picture.data(), format);
  for (int i = 0; i < frames; i++) {
    o.states.push_back(KestrDecodeFrame(h));
    o.pictures.push_back(picture);
    for (int t = 0; t < 7; t++) {
      uint32_t size = KestrSoundChunkSize(h, 0x2000u << t);
      std::vector<uint8_t> s(std::min<uint32_t>(size, 1 << 16));
      s.resize(KestrSoundChunk(h, s.data(), (uint32_t)s.size(), 0x2000u << t));
      o.sound.push_back(s);
    }
    KestrAdvance(h);
  }
  (void)openFlags;
  KestrClose(h);
  return o;
}

TEST(KestrDamage, EveryPrefixOfAFile) {
  const File f = kt::RichFile(3, true, true);
  const std::vector<uint8_t> whole = Build(f);
  ASSERT_LT(whole.size(), 4096u);
  const uint32_t n = 4, trees = KestrLoad32(&whole[52]);
  const size_t dataStart = 104 + 5 * n + trees;
  const Outcome full = Exercise(kt::OpenBytes(whole), 8, KestrOutput8, 0);
  ASSERT_TRUE(full.opened);
  const std::string path = kt::TempPath("ksx_prefix.ksx");
  for (size_t cut = 0; cut <= whole.size(); cut++) {
    std::vector<uint8_t> part(whole.begin(), whole.begin() + cut);
    ASSERT_TRUE(WriteFileBytes(path, part));
    Outcome mem = Exercise(kt::OpenBytes(part), 8, KestrOutput8, 0);
    Outcome file = Exercise(KestrOpen(path.c_str(), 0, 0), 8, KestrOutput8, 0);
    if (!file.opened) {
      EXPECT_STRNE(KestrOpenError(), "") << cut;
    }
    ASSERT_TRUE(mem == file) << "cut " << cut;
    // Opened exactly when the first frame is whole; whole frames decode as in the full file.
    size_t firstEnd = dataStart + (KestrLoad32(&whole[104]) & ~3u);
    ASSERT_EQ(mem.opened, cut >= firstEnd) << cut;
    for (size_t i = 0; i < mem.states.size(); i++) {
      if (mem.states[i] == 0) {
        EXPECT_EQ(mem.pictures[i], full.pictures[i]) << cut << " " << i;
      } else {
        EXPECT_EQ(mem.states[i], (uint32_t)KestrFrameMissing) << cut << " " << i;
      }
    }
    // The other writers and line modes over the same cut.
    Exercise(kt::OpenBytes(part, KestrOpenDoubled), 8, KestrOutput565, KestrOpenDoubled);
    Exercise(kt::OpenBytes(part, KestrOpenInterlaced), 8, KestrOutput555 | 1, KestrOpenInterlaced);
  }
  // A file large enough to be read through the ring: cut or not, the ring gives what the
  // memory image gives.
  const std::vector<uint8_t> big = Build(kt::RichFile(30, false, false, 4));
  for (size_t cut = 0; cut <= big.size(); cut += cut < 600 ? 37 : 211) {
    std::vector<uint8_t> part(big.begin(), big.begin() + cut);
    ASSERT_TRUE(WriteFileBytes(path, part));
    Outcome mem = Exercise(kt::OpenBytes(part), 32, KestrOutput8, 0);
    KestrHandle* h = KestrOpen(path.c_str(), 0, 0);
    if (cut == big.size()) {
      ASSERT_TRUE(h && h->ringBase);
    }
    Outcome file = Exercise(h, 32, KestrOutput8, 0);
    ASSERT_TRUE(mem == file) << "cut " << cut;
  }
  remove(path.c_str());
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
}

TEST(KestrDamage, HeadersThatAreRefused) {
  const std::vector<uint8_t> good = Build(kt::RichFile(2, false, false));
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
  };
  const Case cases[] = {
      {"magic", 0, 0x3358534Bu},  // "KSX3"
      {"width 0", 4, 0},
      {"width too large", 4, 16385},
      {"height 0", 8, 0},
      {"height too large", 8, 0x80000000u},
      {"no frames", 12, 0},
      {"more frames than the file holds", 12, 1000},
      {"a frame count whose tables wrap 32 bits", 12, 0xFFFFFFFFu},
      {"trees larger than the file", 52, 100000},
      {"trees size that wraps", 52, 0xFFFFFFFCu},
      {"pattern tree without room", 56, 8},
      {"a first frame longer than the file", 104, 0x7FFFFFF0u},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = good;
    Put32(b, c.at, c.value);
    if (c.at == 12 && c.value == 0xFFFFFFFFu) Put32(b, 20, 1);  // with a ring frame: n = 2^32
    KestrHandle* h = kt::OpenBytes(b);
    EXPECT_EQ(h, nullptr) << c.what;
    EXPECT_STRNE(KestrOpenError(), "") << c.what;
    KestrClose(h);
  }
  // An over-generous node size is fine.
  std::vector<uint8_t> b = good;
  Put32(b, 56, 0xFFFFFFF0u);
  KestrHandle* h = kt::OpenBytes(b);
  EXPECT_NE(h, nullptr);
  KestrClose(h);
  // Not a file at all.
  EXPECT_EQ(KestrOpen(kt::TempPath("no-such-file.ksx").c_str(), 0, 0), nullptr);
  EXPECT_STREQ(KestrOpenError(), "Couldn't open the Kestrix file");
  EXPECT_EQ(KestrOpen(nullptr, 0, 0), nullptr);
}

TEST(KestrDamage, DamagedChunksSpoilOnlyTheirFrame) {
  struct Case {
    const char* what;
    std::vector<uint8_t> palette;
    std::vector<uint8_t> sound;
  };
  const Case cases[] = {
      {"palette length 0", {0, 0xFF, 0xFF, 0}, {}},
      {"palette past the frame", {200, 0xFF, 0xFF, 0}, {}},
      {"palette codes cut short", {1, 0xFF, 0x81, 0x0A}, {}},
      {"sound length 2", {}, {2, 0, 0, 0}},
      {"sound past the frame", {}, {0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    File f = kt::RichFile(3, false, false);
    f.frames[1].palette = c.palette;
    if (!c.sound.empty()) {
      f.frames[1].sound.clear();
      f.frames[1].sound[0] = c.sound;
    }
    const std::vector<uint8_t> bytes = Build(f);
    Outcome o = Exercise(kt::OpenBytes(bytes), 3, KestrOutput8, 0);
    ASSERT_TRUE(o.opened) << c.what;
    EXPECT_EQ(o.states[0], 0u) << c.what;
    EXPECT_EQ(o.states[1], (uint32_t)KestrFrameDamaged) << c.what;
    EXPECT_EQ(o.states[2], 0u) << c.what;
    EXPECT_EQ(o.pictures[1], o.pictures[0]) << c.what << ": no video from a damaged frame";
    for (int t = 0; t < 7; t++) EXPECT_TRUE(o.sound[7 + t].empty()) << c.what;
  }
}

TEST(KestrDamage, RandomCorruptionIsHandled) {
  const std::vector<uint8_t> good = Build(kt::RichFile(4, true, true));
  std::mt19937 rng(3);
  int opened = 0;
  for (int round = 0; round < 3000; round++) {
    std::vector<uint8_t> b = good;
    int flips = 1 + (int)(rng() % 4);
    for (int i = 0; i < flips; i++) {
      // Mostly the header, the tables and the trees, where one byte changes the most.
      size_t at = rng() % 3 ? rng() % std::min<size_t>(b.size(), 400) : rng() % b.size();
      b[at] ^= (uint8_t)(1u << (rng() % 8));
    }
    const uint32_t modes[3] = {KestrOpenDoubled, KestrOpenInterlaced, 0};
    uint32_t flags = modes[round % 3];
    opened += Exercise(kt::OpenBytes(b, flags), 6, round % 2 ? KestrOutput555 : KestrOutput8, flags).opened;
  }
  EXPECT_GT(opened, 100);
}

// A read that fails after the open freezes the handle: the same picture and palette again, no
// sound, seeks ignored, frames only counted.
struct FailingReads {
  static int left;
  static bool Read(PlatFile f, void* dst, uint32_t count, uint32_t* done) {
    if (left-- <= 0) {
      *done = 0;
      return false;
    }
    return PlatFileRead(f, dst, count, done);
  }
};
int FailingReads::left = 0;

TEST(KestrDamage, AFailedReadFreezesTheHandle) {
  const std::vector<uint8_t> bytes = Build(kt::RichFile(40, false, false));
  const std::string path = kt::TempPath("ksx_failing.ksx");
  ASSERT_TRUE(WriteFileBytes(path, bytes));
  const KestrFileOps ops = {FailingReads::Read, PlatFileSeek};
  KestrSetFileOps(&ops);
  FailingReads::left = 6;
  KestrHandle* h = KestrOpen(path.c_str(), 0, 0);
  ASSERT_TRUE(h);
  ASSERT_TRUE(h->ringBase);
  std::vector<uint8_t> pic(32 * 24, 0);
  KestrSetOutput(h, 0, 0, 32, 24, pic.data(), KestrOutput8);
  int frozenAt = -1;
  for (int i = 0; i < 40; i++) {
    uint32_t state = KestrDecodeFrame(h);
    if (state == KestrReadFailed && frozenAt < 0) frozenAt = i;
    KestrAdvance(h);
  }
  ASSERT_GT(frozenAt, 0);
  EXPECT_EQ(h->readError, 1u);
  std::vector<uint8_t> before = pic, palette(h->palette, h->palette + 768);
  uint8_t buf[4096];
  EXPECT_EQ(KestrSoundChunk(h, buf, sizeof buf, 0x2000), 0u);
  uint32_t frame = h->currentFrame;
  KestrSeek(h, 1);
  EXPECT_EQ(h->currentFrame, frame);
  KestrAdvance(h);
  EXPECT_EQ(h->currentFrame, frame + 1);
  EXPECT_EQ(KestrDecodeFrame(h), (uint32_t)KestrReadFailed);
  EXPECT_EQ(pic, before);
  EXPECT_EQ(std::vector<uint8_t>(h->palette, h->palette + 768), palette);
  KestrClose(h);
  KestrSetFileOps(nullptr);
  remove(path.c_str());
}

// ---- Sources without a size, and files past 4 GiB ------------------------------------------------

#ifndef _WIN32
// Opens the bytes by the name of a pipe, so the reader cannot know their size; a thread feeds it.
Outcome ThroughPipe(const std::vector<uint8_t>& bytes, uint32_t flags, int frames) {
  signal(SIGPIPE, SIG_IGN);  // an open that stops reading early leaves the writer with EPIPE
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  std::thread feed([&] {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(fds[1], bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += (size_t)n;
    }
    close(fds[1]);
  });
  const std::string name = "/dev/fd/" + std::to_string(fds[0]);
  KestrHandle* h = KestrOpen(name.c_str(), flags, 0);
  close(fds[0]);  // the reader holds a descriptor of its own
  Outcome o = Exercise(h, frames, KestrOutput8, flags);
  feed.join();
  return o;
}

TEST(KestrDamage, APipeIsReadWithoutKnowingItsSize) {
  const std::vector<uint8_t> whole = Build(kt::RichFile(40, true, true));
  // One pass: a pipe cannot go back to the first frame.
  const Outcome want = Exercise(kt::OpenBytes(whole), 41, KestrOutput8, 0);
  ASSERT_TRUE(want.opened);
  EXPECT_TRUE(ThroughPipe(whole, 0, 41) == want) << "through the ring";
  EXPECT_TRUE(ThroughPipe(whole, KestrOpenReadAll, 41) == want) << "read whole";
  // Cut short: read whole, the frames the pipe held complete play as the memory image's do, the
  // rest are missing (nothing decoded from bytes that never came).
  for (size_t cut : {whole.size() / 4, whole.size() / 2, whole.size() - 3}) {
    std::vector<uint8_t> part(whole.begin(), whole.begin() + cut);
    const Outcome mem = Exercise(kt::OpenBytes(part), 41, KestrOutput8, 0);
    ASSERT_TRUE(mem.opened) << cut;
    EXPECT_TRUE(ThroughPipe(part, KestrOpenReadAll, 41) == mem) << "cut " << cut;
    ThroughPipe(part, 0, 41);
  }
  // Size words no allocation can take: a first frame of almost 4 GiB is refused, a later one
  // and everything after it is missing, as past the end of a file.
  std::vector<uint8_t> b = whole;
  Put32(b, 104, 0xFFFFFFFCu);
  EXPECT_FALSE(ThroughPipe(b, 0, 3).opened);
  EXPECT_FALSE(ThroughPipe(b, KestrOpenReadAll, 3).opened);
  b = whole;
  Put32(b, 104 + 4 * 2, 0xFFFFFFF0u);
  for (uint32_t flags : {0u, (uint32_t)KestrOpenReadAll}) {
    const Outcome o = ThroughPipe(b, flags, 4);
    ASSERT_TRUE(o.opened) << flags;
    EXPECT_EQ(o.states, (std::vector<uint32_t>{0, 0, KestrFrameMissing, KestrFrameMissing})) << flags;
    EXPECT_EQ(o.pictures[1], want.pictures[1]) << flags;
  }
}
#endif

// A file of more than 4 GiB (sparse: only its head and last byte are written) whose size words
// do not fit 32-bit allocations with their padding.
bool WriteHugeFile(const std::string& path, const std::vector<uint8_t>& head) {
  PlatFile f = PlatFileOpen(path.c_str(), PlatCreate);
  if (f == PLAT_NO_FILE) return false;
  uint32_t done = 0;
  uint64_t at = 0;
  const uint8_t last = 0;
  bool ok = PlatFileWrite(f, head.data(), (uint32_t)head.size(), &done) && done == head.size() &&
            PlatFileSeek(f, (5ull << 30) - 1, &at) && PlatFileWrite(f, &last, 1, &done) && done == 1;
  PlatFileClose(f);
  return ok;
}

TEST(KestrDamage, FilesPast4GiBWithSizesThatDoNotFit) {
  const std::vector<uint8_t> good = Build(kt::RichFile(3, false, false));
  const std::string path = kt::TempPath("ksx_huge.ksx");
  const Outcome want = Exercise(kt::OpenBytes(good), 3, KestrOutput8, 0);
  // A frame of almost 4 GiB inside the file: missing, as a frame past its end would be.
  std::vector<uint8_t> b = good;
  Put32(b, 104 + 4, 0xFFFFFFFCu);
  ASSERT_TRUE(WriteHugeFile(path, b));
  for (uint32_t flags : {0u, (uint32_t)KestrOpenReadAll}) {
    const Outcome o = Exercise(KestrOpen(path.c_str(), flags, 0), 3, KestrOutput8, flags);
    ASSERT_TRUE(o.opened) << flags;
    EXPECT_EQ(o.states, (std::vector<uint32_t>{0, KestrFrameMissing, KestrFrameMissing})) << flags;
    EXPECT_EQ(o.pictures[0], want.pictures[0]) << flags;
  }
  // Trees of almost 4 GiB: refused.
  b = good;
  Put32(b, 52, 0xFFFFFFF0u);
  ASSERT_TRUE(WriteHugeFile(path, b));
  EXPECT_EQ(KestrOpen(path.c_str(), 0, 0), nullptr);
  EXPECT_STRNE(KestrOpenError(), "");
  PlatFileErase(path.c_str());
}

}  // namespace
