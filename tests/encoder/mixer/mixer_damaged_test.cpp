// Damaged inputs: each gives one clear error, a result of 0, no temporary file and an output name
// left as it was (under the sanitizers: no out-of-bounds access on the way).
#include <gtest/gtest.h>

#include <functional>

#include "tests/encoder/mixer/mixer_fixture.h"

namespace {

// Stores the word lowest byte first, so 0x40000000 becomes 00 00 00 40. The four bytes must
// already be there, as the vector isn't grown.
void PutWord(std::vector<uint8_t>* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) (*b)[at + i] = (uint8_t)(v >> (8 * i));
}
uint32_t Word(const std::vector<uint8_t>& b, size_t at) { return MovieWord(b.data() + at); }

// These are only the beginnings of messages. The test compares as many characters as are given
// here, so the rest of the message may vary.
const char kDamaged[] = "The input Zivo file is damaged (its header";
const char kFrameDamaged[] = "The input Zivo file is damaged at frame ";

// One row of the table. apply changes a fresh copy of the good movie, while the MovieInfo it gets
// describes the undamaged one, so positions taken from it hold until the row itself moves
// something. offset is handed to the mixer as the place where the movie starts in the input.
struct Damage {
  const char* name;
  std::function<void(std::vector<uint8_t>*, const MovieInfo&)> apply;
  const char* text;  // the error, or the start of it
  uint32_t offset = 0;
};

// The index lies behind the header and 12 bytes for each track, so the input's two tracks put it
// 24 bytes after the header.
size_t IndexAt(const MovieInfo& info) { return kMovieHeaderBytes + 12 * info.header.trackCount; }
// Frames count from 1 here. The word at this position is the size of the first track's sound
// packet, which several rows overwrite.
size_t FrameAt(const MovieInfo& info, uint32_t k) { return MovieFrameExtent(info, k).offset; }

}  // namespace

// Every row writes a damaged input, puts a known file at the output name and mixes. The checks
// then cover the result, the single error and what is left on disk.
TEST(MixerDamaged, Table) {
  const std::vector<uint8_t>& good = InputMovie();
  ASSERT_FALSE(good.empty());
  MovieInfo info;
  ASSERT_TRUE(ReadMovieInfo(good, &info));
  const uint32_t frames = info.header.frames;
  const Damage damages[] = {
      {"cut in the header", [](std::vector<uint8_t>* b, const MovieInfo&) { b->resize(20); },
       "Input file isn't a Zivo file."},
      {"cut in the tables", [](std::vector<uint8_t>* b, const MovieInfo&) { b->resize(52); },
       kDamaged},
      {"cut in the index",
       [](std::vector<uint8_t>* b, const MovieInfo& i) { b->resize(IndexAt(i) + 8); }, kDamaged},
      {"cut in the last frame",
       [](std::vector<uint8_t>* b, const MovieInfo&) { b->resize(b->size() - 10); }, kDamaged},
      {"magic ZIVj", [](std::vector<uint8_t>* b, const MovieInfo&) { (*b)[3] = 'j'; },
       "Input file isn't a Zivo file."},
      {"magic RIFF", [](std::vector<uint8_t>* b, const MovieInfo&) { memcpy(b->data(), "RIFF", 4); },
       "Input file isn't a Zivo file."},
      {"no frames yet", [](std::vector<uint8_t>* b, const MovieInfo&) { PutWord(b, 8, 0); },
       "The file doesn't contain any compressed frames yet."},
      {"frames above the index count",
       [](std::vector<uint8_t>* b, const MovieInfo&) { PutWord(b, 8, Word(*b, 16) + 1); },
       kDamaged},
      {"huge track count",
       [](std::vector<uint8_t>* b, const MovieInfo&) { PutWord(b, 40, 0x40000000u); }, kDamaged},
      {"track count one more",
       [](std::vector<uint8_t>* b, const MovieInfo&) { PutWord(b, 40, Word(*b, 40) + 1); },
       kDamaged},
      {"huge index count",
       [](std::vector<uint8_t>* b, const MovieInfo&) { PutWord(b, 16, 0xFFFFFFFFu); }, kDamaged},
      {"index going backwards",
       [](std::vector<uint8_t>* b, const MovieInfo& i) {
         // Entry 5 ends up 8 below entry 4, so frame 5 would end before it starts. Taking off 8
         // leaves the keyframe flag in bit 0 as it was in entry 4.
         size_t e = IndexAt(i) + 4 * 5;
         PutWord(b, e, Word(*b, e - 4) - 8);
       },
       kDamaged},
      {"index past the end",
       [](std::vector<uint8_t>* b, const MovieInfo& i) {
         // Entry k is the start of frame k + 1, so the entry numbered by the frame count is the
         // end of the last frame. It now lies 64 bytes behind the file's end.
         PutWord(b, IndexAt(i) + 4 * i.header.frames, (uint32_t)b->size() + 64);
       },
       kDamaged},
      {"first frame not behind the index",
       [](std::vector<uint8_t>* b, const MovieInfo& i) {
         PutWord(b, IndexAt(i), Word(*b, IndexAt(i)) + 4);
       },
       kDamaged},
      {"frame off its 4-byte alignment",
       [](std::vector<uint8_t>* b, const MovieInfo& i) {
         // Adding 2 breaks the alignment without touching the keyframe flag in bit 0: an entry of
         // 1001 becomes 1003, which is position 1002 with the flag still set.
         size_t e = IndexAt(i) + 4 * 3;
         PutWord(b, e, Word(*b, e) + 2);
       },
       kDamaged},
      {"no frame rate", [](std::vector<uint8_t>* b, const MovieInfo&) { PutWord(b, 28, 0); },
       kDamaged},
      {"no width", [](std::vector<uint8_t>* b, const MovieInfo&) { PutWord(b, 20, 0); }, kDamaged},
      {"sound packet past the frame",
       [](std::vector<uint8_t>* b, const MovieInfo& i) { PutWord(b, FrameAt(i, 3), 0x7FFFFFF0u); },
       "The input Zivo file is damaged at frame 3, so no Zivo file was made."},
      {"second sound packet one word too long",
       [](std::vector<uint8_t>* b, const MovieInfo& i) {
         // Track 2's packet of the last frame reaches exactly one word past the frame's end.
         size_t at = FrameAt(i, i.header.frames);
         size_t end = at + MovieFrameExtent(i, i.header.frames).size;
         // Steps over the first packet's size word and its body to reach the second size word. For
         // a frame at 1000 with 200 bytes and a first packet of 40, second is 1044. A size of 152
         // would just fill the frame up to 1200, and 156 is written.
         size_t second = at + 4 + Word(*b, at);
         PutWord(b, second, (uint32_t)(end - second - 4 + 4));
       },
       kFrameDamaged},
      {"sound packet of 6 bytes",
       [](std::vector<uint8_t>* b, const MovieInfo& i) { PutWord(b, FrameAt(i, 2), 6); },
       kFrameDamaged},
      {"sound packet of 2 bytes",
       [](std::vector<uint8_t>* b, const MovieInfo& i) { PutWord(b, FrameAt(i, 5), 2); },
       kFrameDamaged},
      {"header offset past the file", [](std::vector<uint8_t>*, const MovieInfo&) {},
       "Input file isn't a Zivo file.", 0xFFFFFF00u},
  };
  std::string dir = MixFolder("damaged");
  std::string output = dir + "/out.ziv";
  MixSound chirp;
  ASSERT_TRUE(LoadMixSound("chirp_22050_1.wav", &chirp));
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    std::vector<uint8_t> bytes = good;
    d.apply(&bytes, info);
    std::string input = dir + "/in.bin";
    ASSERT_TRUE(WriteFileBytes(input, bytes));
    // The two bytes stand for an older file of that name. Finding them unchanged afterwards shows
    // that the failed mix didn't write to the output.
    ASSERT_TRUE(WriteFileBytes(output, {5, 5}));
    // One loaded sound serves all rows and both descriptors, so it is set back before each mix.
    chirp.track.at = 0;
    // Id 2 is a track of the input and id 9 is not, so each damaged input meets both a replaced
    // and an added track.
    std::vector<ZivoTrackDesc> descs = {MixDesc(2, &chirp), MixDesc(9, &chirp)};
    MixLog log;
    UseMixLog(&log);
    uint32_t size = Mix(input, output, d.offset, 0, 0, 0, &descs);
    // The log lives only for this row, so the callback must let go of it before the row ends.
    UseMixLog(nullptr);
    EXPECT_EQ(size, 0u);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0].compare(0, strlen(d.text), d.text), 0) << log.errors[0];
    EXPECT_EQ(ReadFileBytes(output), std::vector<uint8_t>({5, 5}));
    EXPECT_FALSE(FileExists(output + ".tmp"));
  }
  (void)frames;
  // A failed ASSERT returns before this point and leaves that row's files in the folder to look
  // at.
  RemoveFile(output);
  RemoveFile(dir + "/in.bin");
}
