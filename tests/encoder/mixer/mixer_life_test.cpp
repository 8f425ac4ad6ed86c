// The mixer's calls and failures: nothing to do, a missing input, a temporary file that cannot be
// made, a descriptor a movie cannot hold, a stop asked by the callback, write errors, an output
// past what the index can address, and (under Wine) an output that cannot be replaced.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "tests/encoder/mixer/mixer_fixture.h"

namespace {

struct Logged {
  MixLog log;
  Logged() { UseMixLog(&log); }
  ~Logged() { UseMixLog(nullptr); }
};

}  // namespace

TEST(MixerLife, NothingToDoTouchesNoFile) {
  Logged l;
  std::string dir = MixFolder("nothing");
  std::vector<ZivoTrackDesc> none;
  EXPECT_EQ(Mix(InputMovieName(), dir + "/o.ziv", 0, 0, 0, 0, &none), 0u);
  EXPECT_TRUE(l.log.errors.empty());
  EXPECT_FALSE(FileExists(dir + "/o.ziv"));
  EXPECT_FALSE(FileExists(dir + "/o.ziv.tmp"));
  // The export itself, with the same arguments.
  EXPECT_EQ(ZivoMix(InputMovieName().c_str(), (dir + "/o.ziv").c_str(), 0, 0, 0, 0, 0, nullptr,
                    MixLogCallback),
            0u);
  EXPECT_FALSE(FileExists(dir + "/o.ziv.tmp"));
}

TEST(MixerLife, RefusalsBeforeAnyCopy) {
  std::string dir = MixFolder("refusals");
  std::string output = dir + "/o.ziv";
  MixSound chirp;
  ASSERT_TRUE(LoadMixSound("chirp_22050_1.wav", &chirp));
  ZivoTrackDesc tooFast = MixDesc(7, &chirp);
  tooFast.rate = 70000;
  struct Refusal {
    std::string input, output;
    ZivoTrackDesc desc;
    std::string text;
  } refusals[] = {
      {dir + "/missing.ziv", output, MixDesc(2, &chirp), "Couldn't open input Zivo file."},
      {InputMovieName(), dir + "/no-folder/o.ziv", MixDesc(2, &chirp),
       "Couldn't create temporary file.\n\nSome possible reasons for this error include:\n"
       "  1) mixing to a read-only drive (like a CD-ROM),\n"
       "  2) mixing to a drive that is full (out of disk space), or\n"
       "  3) mixing multiple files to the same Zivo output filename."},
      {InputMovieName(), output, tooFast,
       "Sound track 1 has a sample rate of 70000 Hz; a Zivo track holds 1 to 65535 Hz."},
      {InputMovieName(), std::string(300, 'x'), MixDesc(2, &chirp),
       "The output file name is missing or too long."},
  };
  for (Refusal& r : refusals) {
    SCOPED_TRACE(r.text);
    Logged l;
    ASSERT_TRUE(WriteFileBytes(output, {5, 5}));
    std::vector<ZivoTrackDesc> descs = {r.desc};
    EXPECT_EQ(Mix(r.input, r.output, 0, 0, 0, 0, &descs), 0u);
    ASSERT_EQ(l.log.errors.size(), 1u);
    EXPECT_EQ(l.log.errors[0], r.text);
    EXPECT_EQ(ReadFileBytes(output), std::vector<uint8_t>({5, 5}));
    EXPECT_FALSE(FileExists(output + ".tmp"));
    EXPECT_EQ(chirp.track.calls.load(), 0u);
  }
  RemoveFile(output);
}

// A stop asked for at frame 3 ends the copy after that frame and deletes the temporary file; an
// existing output stays as it was.
TEST(MixerLife, StopDeletesTheTemporaryFile) {
  Logged l;
  l.log.stopAtFrame = 3;
  std::string dir = MixFolder("stop");
  std::string output = dir + "/o.ziv";
  ASSERT_TRUE(WriteFileBytes(output, {5, 5}));
  MixSound chirp;
  ASSERT_TRUE(LoadMixSound("chirp_22050_1.wav", &chirp));
  std::vector<ZivoTrackDesc> descs = {MixDesc(2, &chirp)};
  EXPECT_GT(Mix(InputMovieName(), output, 0, 0, 0, 0, &descs), 0u);
  EXPECT_TRUE(l.log.errors.empty());
  ASSERT_EQ(l.log.progress.size(), 4u);
  EXPECT_EQ(l.log.progress.back().frame, 3u);
  EXPECT_EQ(ReadFileBytes(output), std::vector<uint8_t>({5, 5}));
  EXPECT_FALSE(FileExists(output + ".tmp"));
  // The read callback's handle argument is the progress record.
  EXPECT_EQ(chirp.track.handle, l.log.progressRecords[0]);
  RemoveFile(output);
}

// An output that already exists is replaced by the new movie.
TEST(MixerLife, ReplacesAnExistingOutput) {
  Logged l;
  std::string dir = MixFolder("replace");
  std::string output = dir + "/o.ziv";
  ASSERT_TRUE(WriteFileBytes(output, {5, 5}));
  std::vector<ZivoTrackDesc> descs = {MixDesc(1, nullptr)};
  uint32_t size = Mix(InputMovieName(), output, 0, 0, 0, 0, &descs);
  EXPECT_GT(size, 0u);
  EXPECT_TRUE(l.log.errors.empty());
  EXPECT_EQ(ReadFileBytes(output).size(), size);
  EXPECT_FALSE(FileExists(output + ".tmp"));
}

// Two tracks of one id take the descriptors of that id in turn: the first is replaced, the second
// dropped, and no descriptor serves twice.
TEST(MixerLife, TracksOfOneIdTakeDescriptorsInTurn) {
  Logged l;
  std::string dir = MixFolder("same-id");
  std::vector<uint8_t> movie = InputMovie();
  ASSERT_FALSE(movie.empty());
  const size_t secondId = kMovieHeaderBytes + 4 * 5;  // table 3, track 2 (of 2)
  ASSERT_EQ(MovieWord(movie.data() + secondId), 2u);
  movie[secondId] = 1;
  ASSERT_TRUE(WriteFileBytes(dir + "/in.ziv", movie));
  MixSound chirp;
  ASSERT_TRUE(LoadMixSound("chirp_22050_1.wav", &chirp));
  std::vector<ZivoTrackDesc> descs = {MixDesc(1, &chirp), MixDesc(1, nullptr)};
  const ZivoTrackDesc given = descs[0];
  std::string output = dir + "/o.ziv";
  EXPECT_GT(Mix(dir + "/in.ziv", output, 0, 0, 0, 0, &descs), 0u);
  EXPECT_TRUE(l.log.errors.empty());
  MovieInfo info;
  std::vector<uint8_t> bytes = ReadFileBytes(output);
  ASSERT_TRUE(ReadMovieInfo(bytes, &info));
  ASSERT_EQ(info.header.trackCount, 1u);
  EXPECT_EQ(MovieTrackId(info, 0), 1u);
  EXPECT_EQ(MovieTrackFormat(info, 0), TrackFormatWord(given));
  EXPECT_EQ(descs[0].rate, 0u);
  EXPECT_EQ(descs[1].rate, 0u);
}

// The index holds 32-bit offsets: a mix whose output would pass the limit is refused.
TEST(MixerLife, OutputPastTheIndexLimit) {
  Logged l;
  std::string dir = MixFolder("limit");
  std::string output = dir + "/o.ziv";
  MixSound speech;
  ASSERT_TRUE(LoadMixSound("speech_44100_2.wav", &speech));
  std::vector<ZivoTrackDesc> descs = {MixDesc(7, &speech)};
  EXPECT_EQ(Mix(InputMovieName(), output, 0, 0, 0, 0, &descs, InputMovie().size()), 0u);
  ASSERT_EQ(l.log.errors.size(), 1u);
  EXPECT_EQ(l.log.errors[0],
            "The mixed Zivo file would be larger than the format can hold, so no Zivo file was "
            "made.");
  EXPECT_FALSE(FileExists(output));
  EXPECT_FALSE(FileExists(output + ".tmp"));
}

#ifndef _WIN32
// Every write refused: the temporary file is the system's full device. The failure is reported
// once, and nothing is moved onto the output name.
TEST(MixerLife, WriteErrorKeepsTheOutput) {
  Logged l;
  std::string dir = MixFolder("full");
  std::string output = dir + "/o.ziv";
  ASSERT_TRUE(WriteFileBytes(output, {5, 5}));
  ASSERT_EQ(symlink("/dev/full", (output + ".tmp").c_str()), 0);
  std::vector<ZivoTrackDesc> descs = {MixDesc(1, nullptr)};
  EXPECT_EQ(Mix(InputMovieName(), output, 0, 0, 0, 0, &descs), 0u);
  ASSERT_EQ(l.log.errors.size(), 1u);
  EXPECT_NE(l.log.errors[0].find("couldn't write"), std::string::npos) << l.log.errors[0];
  EXPECT_EQ(ReadFileBytes(output), std::vector<uint8_t>({5, 5}));
  EXPECT_FALSE(FileExists(output + ".tmp"));
  RemoveFile(output);
}
#endif

#ifdef _WIN32
// An output another program holds open cannot be replaced: held without delete sharing it cannot
// be deleted, and the caller is told both names; held with delete sharing it is deleted only when
// closed, so its name is still taken when the temporary file is to move onto it. Either way the
// new movie stays under the temporary name and its size is returned.
TEST(MixerLife, OutputHeldOpen) {
  std::string dir = MixFolder("inuse");
  std::string output = dir + "/o.ziv";
  struct Held {
    DWORD share;
    std::string text;
  } helds[] = {
      {0, "Zivo couldn't overwrite, '" + output + "', so the new Zivo file is called: '" + output +
              ".tmp'."},
      {FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
       "Zivo couldn't rename the temporary file."},
  };
  for (const Held& held : helds) {
    SCOPED_TRACE(held.text);
    Logged l;
    ASSERT_TRUE(WriteFileBytes(output, {5, 5}));
    HANDLE h = CreateFileA(output.c_str(), GENERIC_READ, held.share, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::vector<ZivoTrackDesc> descs = {MixDesc(1, nullptr)};
    uint32_t size = Mix(InputMovieName(), output, 0, 0, 0, 0, &descs);
    CloseHandle(h);
    EXPECT_GT(size, 0u);
    ASSERT_EQ(l.log.errors.size(), 1u);
    EXPECT_EQ(l.log.errors[0], held.text);
    EXPECT_EQ(ReadFileBytes(output + ".tmp").size(), size);
    RemoveFile(output);
    RemoveFile(output + ".tmp");
  }
}
#endif
