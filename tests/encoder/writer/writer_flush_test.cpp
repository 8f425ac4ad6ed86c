// The temporary file while a movie is written, and the ways a movie can fail: after a flush a copy
// of the temporary file is a movie of the frames written so far; a frame that cannot be
// compressed or a file that cannot be written is an error that leaves no output behind; a movie
// about to pass what the index can address ends with the frames it has.
#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>

#include "tests/encoder/writer/writer_fixture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

struct Logged {
  CallbackLog log;
  Logged() { UseLog(&log); }
  ~Logged() { UseLog(nullptr); }
};

std::atomic<bool> g_refuseLarge{false};

void* QELAPI RefusingAlloc(uint32_t bytes) {
  return g_refuseLarge && bytes > 100000 ? (void*)(intptr_t)-1 : nullptr;
}
void QELAPI NoFree(void*) {}

}  // namespace

TEST(WriterFlush, CopyAfterAFlushIsTheMovieSoFar) {
  Logged l;
  std::string dir = WorkFolder("flush");
  std::string name = dir + "/f.ziv";
  MemoryTrack a, b;
  a.pcm = TonePcm(22050, 2, 22050, 330);
  b.pcm = TonePcm(8000, 1, 8000, 620);
  ZivoTrackDesc tracks[2] = {MemoryTrackDesc(&a, 1, 22050, 2, 4), MemoryTrackDesc(&b, 2, 8000, 1, 104)};
  BgraClip clip = CartoonClip(48, 32, 12, 5);
  AddAlphaRamp(&clip);
  ZivoMakeHandle* h = ZivoMake(name.c_str(), 4 * 48, 48, 32, 12, 5, 1000, 25, 1, 2, tracks, 3,
                               LogCallback);
  ASSERT_TRUE(h);
  Reconstruction rec;
  ObserveReconstruction(h, &rec);
  std::vector<std::vector<uint8_t>> copies;
  for (uint32_t k = 0; k < 12; k++) {
    ZivoMakePutVideo(h, 2500, 8000, 0, clip.frames[k].data());
    ASSERT_EQ(ZivoMakeFlush(h), 1u);
    std::vector<uint8_t> copy = ReadFileBytes(name + ".tmp");
    DecodedMovie d = DecodeMovieBytes(copy);
    uint32_t written = h->framesWritten;
    if (written == 0) {
      EXPECT_FALSE(d.opened);
      EXPECT_EQ(d.error, "The file doesn't contain any compressed frames yet.");
      continue;
    }
    ASSERT_TRUE(d.opened) << "after frame " << k + 1 << ": " << d.error;
    EXPECT_EQ(d.info.header.frames, written);
    EXPECT_EQ(d.damaged, 0u);
    ASSERT_EQ(d.frames.size(), written);
    for (uint32_t i = 0; i < written; i++) {
      ASSERT_EQ(d.frames[i], rec.frames[i]) << "frame " << i + 1 << " of the copy";
      ASSERT_EQ(d.alphaFrames[i], rec.alphaFrames[i]) << "alpha of frame " << i + 1;
    }
    copies.push_back(copy);
    // Kept for the container checker (writer_check.py), which reads them as files being written.
    char copyName[64];
    snprintf(copyName, sizeof copyName, "/partial-%02u.ziv.part", k + 1);
    WriteFileBytes(dir + copyName, copy);
  }
  ASSERT_GT(ZivoMakeClose(h, 0), 0u);
  EXPECT_TRUE(l.log.errors.empty());
  // Every copy is the start of the finished movie, frame for frame.
  std::vector<uint8_t> final = ReadFileBytes(name);
  MovieInfo whole;
  ASSERT_TRUE(ReadMovieInfo(final, &whole));
  for (const auto& copy : copies) {
    MovieInfo part;
    ASSERT_TRUE(ReadMovieInfo(copy, &part));
    for (uint32_t k = 1; k <= part.header.frames; k++) {
      FrameExtent e = MovieFrameExtent(part, k), f = MovieFrameExtent(whole, k);
      ASSERT_EQ(e.offset, f.offset);
      ASSERT_EQ(e.size, f.size);
      ASSERT_EQ(e.keyframe, f.keyframe);
      ASSERT_TRUE(std::equal(copy.begin() + e.offset, copy.begin() + e.offset + e.size,
                             final.begin() + f.offset));
    }
  }
}

// A frame that cannot be compressed is an error: nothing more is written, the close reports 0 and
// the output name keeps what it had.
TEST(WriterFailure, FrameThatCannotBeCompressed) {
  Logged l;
  std::string dir = WorkFolder("nomemory");
  std::string name = dir + "/m.ziv";
  ASSERT_TRUE(WriteFileBytes(name, {7, 7}));
  BgraClip clip = CartoonClip(64, 48, 6, 2);
  QelSetMemory(RefusingAlloc, NoFree);
  ZivoMakeHandle* h = ZivoMake(name.c_str(), 256, 64, 48, 6, 0, 0, 25, 1, 0, nullptr, 2,
                               LogCallback);
  ASSERT_TRUE(h);
  ZivoMakePutVideo(h, 2000, 6000, 0, clip.frames[0].data());
  g_refuseLarge = true;
  for (uint32_t k = 1; k < 6; k++) ZivoMakePutVideo(h, 2000, 6000, 0, clip.frames[k].data());
  g_refuseLarge = false;
  EXPECT_EQ(h->error, 1u);
  EXPECT_EQ(h->framesWritten, 0u);
  EXPECT_EQ(ZivoMakeClose(h, 0), 0u);
  QelSetMemory(nullptr, nullptr);
  ASSERT_EQ(l.log.errors.size(), 1u) << "reported once";
  EXPECT_EQ(l.log.errors[0], "Out of memory!");
  EXPECT_EQ(l.log.progressFrames.size(), 1u) << "nothing after the failed frame";
  EXPECT_EQ(ReadFileBytes(name), std::vector<uint8_t>({7, 7}));
  EXPECT_FALSE(FileExists(name + ".tmp"));
  RemoveFile(name);
}

// The frames' working memory is made once a movie is under way and kept: after the first two
// frames (a keyframe, then one with motion search, which needs more) no frame asks for a large
// block (a block of megabytes freed after every frame costs its pages again at the next wherever
// the heap gives such blocks back to the system).
std::atomic<uint32_t> g_largeAllocs{0};
void* QELAPI CountLarge(uint32_t bytes) {
  if (bytes >= 65536) g_largeAllocs++;
  return nullptr;  // the encoder's own heap serves it
}

TEST(WriterMemory, FramesKeepTheirWorkingMemory) {
  Logged l;
  std::string dir = WorkFolder("kept");
  std::string name = dir + "/k.ziv";
  BgraClip clip = CartoonClip(320, 240, 8, 3);
  const uint32_t cpus = ZivoMakeSetMaxCPUs(1);
  QelSetMemory(CountLarge, nullptr);
  ZivoMakeHandle* h = ZivoMake(name.c_str(), 4 * 320, 320, 240, 8, 0, 0, 25, 1, 0, nullptr, 1,
                               LogCallback);
  ASSERT_TRUE(h);
  uint32_t k = 0, before = 0;
  for (; k < 8; k++) {
    if (h->framesWritten == 2 && before == 0) before = g_largeAllocs;
    ZivoMakePutVideo(h, 4000, 12000, 0, clip.frames[k].data());
  }
  EXPECT_GT(before, 0u) << "two frames written before the last";
  EXPECT_EQ(g_largeAllocs, before) << "large blocks asked for by the frames after the second";
  EXPECT_GT(ZivoMakeClose(h, 0), 0u);
  QelSetMemory(nullptr, nullptr);
  ZivoMakeSetMaxCPUs(cpus);
  EXPECT_TRUE(l.log.errors.empty());
  RemoveFile(name);
}

// Each allocation of a movie's life refused in turn (through the host's hooks, one encoder
// thread so that the order is fixed): the movie fails with one report, the output keeps what it
// had, no temporary file is left, and (natively, under the leak checker) nothing leaks; or, where
// an allocation has a way round it, the whole movie is written. Past the last allocation the same
// movie is written.
std::atomic<int> g_allocsBeforeRefusal{-1};
std::atomic<int> g_allocs{0};
void* QELAPI RefuseInTurn(uint32_t) {
  g_allocs++;
  return g_allocsBeforeRefusal.fetch_sub(1) == 0 ? (void*)(intptr_t)-1 : nullptr;
}

TEST(WriterFailure, EveryAllocationRefusedInTurn) {
  std::string dir = WorkFolder("refused");
  std::string name = dir + "/m.ziv";
  BgraClip clip = CartoonClip(48, 32, 3, 5);
  MemoryTrack track;
  const uint32_t cpus = ZivoMakeSetMaxCPUs(1);
  bool written = false;
  int failures = 0;
  for (int k = 0; k < 2000 && !written; k++) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(WriteFileBytes(name, {7, 7}));
    track.pcm = TonePcm(22050, 1, 22050, 440);
    track.at = 0;
    ZivoTrackDesc d = MemoryTrackDesc(&track, 1, 22050, 1, 4);
    Logged l;
    g_allocs = 0;
    g_allocsBeforeRefusal = k;
    QelSetMemory(RefuseInTurn, NoFree);
    ZivoMakeHandle* h = ZivoMake(name.c_str(), 4 * 48, 48, 32, 3, 0, 0, 25, 1, 1, &d, 2, LogCallback);
    uint64_t size = 0;
    if (h) {
      for (const auto& f : clip.frames) ZivoMakePutVideo(h, 2000, 6000, 0, f.data());
      size = ZivoMakeClose(h, 0);
    }
    QelSetMemory(nullptr, nullptr);
    if (size > 0) {
      // Nothing was refused, or what was has a way round it: the whole movie.
      EXPECT_TRUE(l.log.errors.empty());
      DecodedMovie m = DecodeMovieBytes(ReadFileBytes(name));
      EXPECT_TRUE(m.opened) << m.error;
      EXPECT_EQ(m.frames.size(), 3u);
      written = g_allocs <= k;
      continue;
    }
    EXPECT_GT(g_allocs, k) << "a failure without a refusal";
    failures++;
    ASSERT_EQ(l.log.errors.size(), 1u) << "reported once";
    // The first allocation is the temporary file's buffer: its failure is the file's.
    if (k > 0 || l.log.errors[0].rfind("Couldn't create temporary file.", 0) != 0) {
      EXPECT_EQ(l.log.errors[0], "Out of memory!");
    }
    EXPECT_EQ(ReadFileBytes(name), std::vector<uint8_t>({7, 7}));
    EXPECT_FALSE(FileExists(name + ".tmp"));
  }
  EXPECT_TRUE(written);
  EXPECT_GT(failures, 5);
  printf("%d allocations refused in turn, %d of them failed the movie\n", g_allocs.load(), failures);
  ZivoMakeSetMaxCPUs(cpus);
  RemoveFile(name);
}

#ifndef _WIN32
// Every write refused: the temporary file is the system's full device.
TEST(WriterFailure, FileThatCannotBeWritten) {
  Logged l;
  std::string dir = WorkFolder("full");
  std::string name = dir + "/w.ziv";
  ASSERT_TRUE(WriteFileBytes(name, {1, 2, 3}));
  ASSERT_EQ(symlink("/dev/full", (name + ".tmp").c_str()), 0);
  MemoryTrack track;
  track.pcm = TonePcm(22050, 1, 22050, 440);
  ZivoTrackDesc d = MemoryTrackDesc(&track, 1, 22050, 1, 4);
  BgraClip clip = CartoonClip(64, 48, 8, 4);
  ZivoMakeHandle* h = ZivoMake(name.c_str(), 256, 64, 48, 8, 0, 0, 25, 1, 1, &d, 2, LogCallback);
  ASSERT_TRUE(h);
  for (const auto& f : clip.frames) ZivoMakePutVideo(h, 2000, 6000, 0, f.data());
  EXPECT_EQ(ZivoMakeClose(h, 0), 0u);
  ASSERT_EQ(l.log.errors.size(), 1u);
  EXPECT_NE(l.log.errors[0].find("couldn't write"), std::string::npos) << l.log.errors[0];
  EXPECT_EQ(ReadFileBytes(name), std::vector<uint8_t>({1, 2, 3}));
  EXPECT_FALSE(FileExists(name + ".tmp"));
  RemoveFile(name);
}
#endif

#ifdef _WIN32
// An output that cannot be deleted (another program has it open) keeps the new movie under its
// temporary name, and the caller is told both names.
TEST(WriterFailure, OutputInUse) {
  Logged l;
  std::string dir = WorkFolder("inuse");
  std::string name = dir + "/u.ziv";
  ASSERT_TRUE(WriteFileBytes(name, {4, 4}));
  HANDLE held = CreateFileA(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EncodeSpec spec;
  spec.output = name;
  BgraClip clip = CartoonClip(32, 24, 4, 1);
  EXPECT_GT(EncodeClip(spec, clip, nullptr), 0u);
  CloseHandle(held);
  ASSERT_EQ(l.log.errors.size(), 1u);
  EXPECT_EQ(l.log.errors[0], "Zivo couldn't overwrite, '" + name +
                                 "', so the new Zivo file is called: '" + name + ".tmp'.");
  EXPECT_EQ(ReadFileBytes(name), std::vector<uint8_t>({4, 4}));
  RemoveFile(name);
  DecodedMovie d = DecodeMovieBytes(ReadFileBytes(name + ".tmp"));
  EXPECT_TRUE(d.opened) << d.error;
  EXPECT_EQ(d.frames.size(), 4u);
}
#endif

// The index holds 32-bit offsets: a movie that would pass the last one ends before it, with a
// message, and stays a movie.
TEST(WriterFailure, MovieThatOutgrowsTheIndex) {
  Logged l;
  std::string dir = WorkFolder("limit");
  std::string name = dir + "/l.ziv";
  MemoryTrack track;
  track.pcm = TonePcm(11025, 1, 2 * 11025, 440);
  ZivoTrackDesc d = MemoryTrackDesc(&track, 1, 11025, 1, 4);
  // Noise, so that every frame spends its budget.
  BgraClip clip = CartoonClip(64, 48, 30, 4);
  uint32_t seed = 12345;
  for (auto& f : clip.frames)
    for (auto& v : f) v = (uint8_t)((seed = seed * 1103515245u + 12345u) >> 24);
  ZivoMakeHandle* h = ZivoMake(name.c_str(), 256, 64, 48, 30, 0, 0, 25, 1, 1, &d, 4, LogCallback);
  ASSERT_TRUE(h);
  const uint64_t limit = 60000;
  ZivoMakeSetFileLimit(h, limit);
  Reconstruction rec;
  ObserveReconstruction(h, &rec);
  for (const auto& f : clip.frames) ZivoMakePutVideo(h, 3000, 9000, 0, f.data());
  uint64_t size = ZivoMakeClose(h, 0);
  EXPECT_GT(size, 0u);
  EXPECT_LE(size, limit);
  ASSERT_EQ(l.log.errors.size(), 1u);
  EXPECT_NE(l.log.errors[0].find("largest size the format can hold"), std::string::npos);
  DecodedMovie m = DecodeMovieBytes(ReadFileBytes(name));
  ASSERT_TRUE(m.opened) << m.error;
  EXPECT_GT(m.frames.size(), 1u);
  EXPECT_LT(m.frames.size(), 30u);
  EXPECT_EQ(m.frames.size(), rec.frames.size());
  EXPECT_EQ(m.frames, rec.frames);

  // A limit not even the first frame fits under: no movie at all.
  CallbackLog none;
  UseLog(&none);
  h = ZivoMake(name.c_str(), 256, 64, 48, 30, 0, 0, 25, 1, 1, &d, 4, LogCallback);
  ASSERT_TRUE(h);
  ZivoMakeSetFileLimit(h, 2000);
  for (const auto& f : clip.frames) ZivoMakePutVideo(h, 3000, 9000, 0, f.data());
  EXPECT_EQ(ZivoMakeClose(h, 0), 0u);
  EXPECT_EQ(none.errors.size(), 1u);
  EXPECT_EQ(ReadFileBytes(name).size(), size) << "the earlier movie stays";
  UseLog(&l.log);
}
