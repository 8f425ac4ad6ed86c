// The encoder's exports: what reaches the header, what is refused, the queue's timing, the
// keyframe schedule and the life of a handle (abort, cancel, short movies, frames past the
// declared count, a missing callback, an existing output).
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>

#include "tests/encoder/writer/writer_fixture.h"

namespace {

// Bounds are not checked here, so a caller first has to assert that the file is long enough, as
// the header test does with 64 bytes.
uint32_t Word(const std::vector<uint8_t>& b, size_t at) { return MovieWord(b.data() + at); }

// Tests that call ZivoMake themselves with the default size pass a pitch of 4 * 32, which has to
// change together with the default width.
BgraClip SmallClip(uint32_t frames, uint32_t width = 32, uint32_t height = 24) {
  return CartoonClip(width, height, frames, 7);
}

// Ties the callback's global log to a scope. The destructor also runs when an ASSERT leaves the
// test early, so the global never keeps pointing at a dead log. Two of these must not overlap,
// because the inner one's end would switch the outer one off.
struct Logged {
  CallbackLog log;
  Logged() { UseLog(&log); }
  ~Logged() { UseLog(nullptr); }
};

}  // namespace

TEST(WriterHeader, ArgumentsReachTheHeader) {
  // The settings number adds 1000 for alpha and 100 for grey to a scale mode that lands in the
  // flags' top bits: 1103 gives both flags and 3 << 28, which is 0x30000000. 99 stays under 100,
  // so it is not grey, and its low bits (0x63) again leave 3. The rate is stored reduced: 50/2
  // comes out as 25/1, while 30000/1001 has no common factor and stays.
  struct Case {
    uint32_t settings, num, den;
    uint32_t flags, outNum, outDen;
  } cases[] = {
      {1103, 25, 1, 0x30000000u | FileGrey | FileAlpha, 25, 1},
      {99, 25, 1, 0x30000000u, 25, 1},  // only the low bits of the scale mode reach the file
      {5, 30000, 1001, 0x50000000u, 30000, 1001},
      {100, 50, 2, FileGrey, 25, 1},
  };
  std::string dir = WorkFolder("header");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    Logged l;
    EncodeSpec spec;
    spec.output = dir + "/h.ziv";
    spec.settings = c.settings;
    spec.rateNum = c.num;
    spec.rateDen = c.den;
    BgraClip clip = SmallClip(3, 20, 12);
    ASSERT_GT(EncodeClip(spec, clip, nullptr), 0u);
    EXPECT_TRUE(l.log.errors.empty());
    std::vector<uint8_t> b = ReadFileBytes(spec.output);
    ASSERT_GE(b.size(), 64u);
    EXPECT_EQ(Word(b, 0), 0x6956495Au) << "ZIVi";
    // The size word leaves out the first 8 bytes, the tag and the size word itself.
    EXPECT_EQ(Word(b, 4), b.size() - 8);
    EXPECT_EQ(Word(b, 8), 3u);
    EXPECT_EQ(Word(b, 16), 3u);
    EXPECT_EQ(Word(b, 20), 20u);
    EXPECT_EQ(Word(b, 24), 12u);
    EXPECT_EQ(Word(b, 28), c.outNum);
    EXPECT_EQ(Word(b, 32), c.outDen);
    EXPECT_EQ(Word(b, 36), c.flags);
    EXPECT_EQ(Word(b, 40), 0u);
    EXPECT_FALSE(FileExists(spec.output + ".tmp"));
  }
}

// The window: the first frame is compressed when the look-ahead is full, then one per frame, and
// the last declared frame empties the queue.
TEST(WriterQueue, LookaheadDecidesWhenFramesAreWritten) {
  // The window is the look-ahead held between 2 and 64, so -5, 0 and 1 act as 2, and 65 and 1000
  // act as 64.
  struct Case {
    int32_t lookahead;
    uint32_t window;
  } cases[] = {{0, 2}, {1, 2}, {-5, 2}, {2, 2}, {3, 3}, {64, 64}, {65, 64}, {1000, 64}};
  std::string dir = WorkFolder("lookahead");
  // More frames than the widest window of 64, so that even there some frames are compressed one by
  // one before the last frame empties the queue.
  const uint32_t frames = 70;
  BgraClip clip = SmallClip(frames, 8, 8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lookahead);
    Logged l;
    ZivoMakeHandle* h = ZivoMake((dir + "/q.ziv").c_str(), 32, 8, 8, frames, 0, 0, 25, 1, 0,
                                 nullptr, c.lookahead, LogCallback);
    ASSERT_TRUE(h);
    std::vector<size_t> reports;  // progress reports seen after each frame given
    for (uint32_t k = 0; k < frames; k++) {
      ZivoMakePutVideo(h, 500, 2000, 0, clip.frames[k].data());
      reports.push_back(l.log.progressFrames.size());
    }
    EXPECT_GT(ZivoMakeClose(h, 0), 0u);
    // The last frame is left out because it drains the queue and breaks the pattern. With a window
    // of 3, frames 1 and 2 bring no report, frame 3 the first and frame 4 the second (k = 3: 3 + 2
    // - 3).
    for (uint32_t k = 0; k + 1 < frames; k++) {
      size_t expected = k + 1 < c.window ? 0 : k + 2 - c.window;
      ASSERT_EQ(reports[k], expected) << "after frame " << k + 1;
    }
    // With a window of 64, 6 reports have come after frame 69, and frame 70 brings the other 64 at
    // once.
    EXPECT_EQ(reports[frames - 1], frames);
    // Progress counts frames from 0, unlike the index and the keyframe lists, which count from 1.
    for (uint32_t k = 0; k < frames; k++) ASSERT_EQ(l.log.progressFrames[k], k);
  }
}

TEST(WriterQueue, KeyframeSchedule) {
  // The opening keyframe counts as frame one of its interval, so with 3 the next is frame 3, not
  // 4. An asked-for one starts a full interval: asked at 2, the next are 5 and 8.
  struct Case {
    uint32_t interval;
    std::vector<uint32_t> asked;     // frames (from 1) given with the keyframe flag
    std::vector<uint32_t> expected;  // frames that are keyframes
  } cases[] = {
      {0, {}, {1}},                   // the first frame always is one
      {3, {}, {1, 3, 6, 9}},          // every third, counted from the first
      {3, {2}, {1, 2, 5, 8}},         // an asked-for keyframe restarts the count
      {0, {4, 7}, {1, 4, 7}},
      {1, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
  };
  std::string dir = WorkFolder("keys");
  BgraClip clip = SmallClip(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    Logged l;
    std::string name = dir + "/k.ziv";
    ZivoMakeHandle* h = ZivoMake(name.c_str(), 4 * 32, 32, 24, 10, c.interval, 0, 25, 1, 0,
                                 nullptr, 3, LogCallback);
    ASSERT_TRUE(h);
    for (uint32_t k = 1; k <= 10; k++) {
      bool ask = std::find(c.asked.begin(), c.asked.end(), k) != c.asked.end();
      ZivoMakePutVideo(h, 1500, 5000, ask, clip.frames[k - 1].data());
    }
    ASSERT_GT(ZivoMakeClose(h, 0), 0u);
    std::vector<uint8_t> b = ReadFileBytes(name);
    MovieInfo info;
    ASSERT_TRUE(ReadMovieInfo(b, &info));
    std::vector<uint32_t> keys;
    for (uint32_t k = 1; k <= 10; k++)
      if (MovieFrameExtent(info, k).keyframe) keys.push_back(k);
    EXPECT_EQ(keys, c.expected);
    // Bit 0 of an index entry marks a keyframe. Entries count from 0, so entry 10 lies past those
    // of the ten frames.
    EXPECT_EQ(MovieIndexEntry(info, 10) & 1, 0u) << "the end entry carries no keyframe bit";
  }
}

// Inputs the format cannot hold are refused before any file is made.
TEST(WriterRefusal, InputsTheFormatCannotHold) {
  MemoryTrack track;
  // A track that would be accepted; the copies below each spoil one field, so that a refusal can
  // be put down to that field.
  ZivoTrackDesc good = MemoryTrackDesc(&track, 1, 22050, 1, 4);
  ZivoTrackDesc rate0 = good, rateHigh = good, noRead = good;
  rate0.rate = 0;
  rateHigh.rate = 70000;
  noRead.read = nullptr;
  std::string dir = WorkFolder("refusal");
  std::string name = dir + "/r.ziv";
  std::string longName = dir + "/" + std::string(260, 'n') + ".ziv";
  // The frame count comes last with a default of 5, so that the one case about it can set 0 and
  // the others leave it out.
  struct Case {
    const char* what;
    const char* name;
    uint32_t width, height, num, den;
    const ZivoTrackDesc* track;
    uint32_t frames = 5;
  } cases[] = {
      {"no name", nullptr, 16, 16, 25, 1, nullptr},
      {"empty name", "", 16, 16, 25, 1, nullptr},
      {"name too long for its .tmp", longName.c_str(), 16, 16, 25, 1, nullptr},
      {"width 0", name.c_str(), 0, 16, 25, 1, nullptr},
      {"height 0", name.c_str(), 16, 0, 25, 1, nullptr},
      {"width above 4032", name.c_str(), 4033, 16, 25, 1, nullptr},
      {"denominator 0", name.c_str(), 16, 16, 25, 0, nullptr},
      {"rate 0/0", name.c_str(), 16, 16, 0, 0, nullptr},
      {"rate 0 with sound", name.c_str(), 16, 16, 0, 1, &good},
      // Movies the decoder refuses to open.
      {"rate 0 without sound", name.c_str(), 16, 16, 0, 7, nullptr},
      {"no frames", name.c_str(), 16, 16, 25, 1, nullptr, 0},
      {"track rate 0", name.c_str(), 16, 16, 25, 1, &rate0},
      {"track rate above 65535", name.c_str(), 16, 16, 25, 1, &rateHigh},
      {"track without a read callback", name.c_str(), 16, 16, 25, 1, &noRead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Logged l;
    // The pitch stays 64 (16 pixels of 4 bytes) even where the width differs, as no picture is
    // handed over in these cases.
    ZivoMakeHandle* h = ZivoMake(c.name, 64, c.width, c.height, c.frames, 0, 0, c.num, c.den,
                                 c.track ? 1 : 0, c.track, 4, LogCallback);
    EXPECT_EQ(h, nullptr);
    // Exactly one error, with some text, has to arrive during ZivoMake itself, since there is no
    // handle left to close.
    ASSERT_EQ(l.log.errors.size(), 1u);
    EXPECT_FALSE(l.log.errors[0].empty());
    EXPECT_FALSE(FileExists(name + ".tmp"));
    EXPECT_FALSE(FileExists(name));
    // The same without a callback: refused just as quietly.
    EXPECT_EQ(ZivoMake(c.name, 64, c.width, c.height, c.frames, 0, 0, c.num, c.den,
                       c.track ? 1 : 0, c.track, 4, nullptr),
              nullptr);
  }
  // The widest picture the format holds is accepted.
  Logged l;
  // One pixel narrower than the refused 4033, with the pitch to match: the two cases pin the limit
  // from both sides.
  ZivoMakeHandle* h = ZivoMake(name.c_str(), 4 * 4032, 4032, 8, 1, 0, 0, 25, 1, 0, nullptr, 2,
                               LogCallback);
  ASSERT_TRUE(h);
  // The temporary file exists as soon as ZivoMake returns, before any frame is given.
  EXPECT_TRUE(FileExists(name + ".tmp"));
  // Closing with 1 drops the movie, and having no frames is then no error, unlike the close with 0
  // in CloseWithoutFrames.
  ZivoMakeClose(h, 1);
  EXPECT_FALSE(FileExists(name + ".tmp"));
  EXPECT_TRUE(l.log.errors.empty());
}

// Closing before any frame was written leaves no movie (the decoder would refuse one without
// frames) and keeps what the output held.
TEST(WriterRefusal, CloseWithoutFrames) {
  Logged l;
  std::string name = WorkFolder("noframes") + "/n.ziv";
  std::vector<uint8_t> old = {9, 8, 7};
  ASSERT_TRUE(WriteFileBytes(name, old));
  // Six frames are declared but none is given, so the close finds nothing compressed.
  ZivoMakeHandle* h = ZivoMake(name.c_str(), 4 * 32, 32, 24, 6, 0, 0, 25, 1, 0, nullptr, 2,
                               LogCallback);
  ASSERT_TRUE(h);
  EXPECT_EQ(ZivoMakeClose(h, 0), 0u);
  ASSERT_EQ(l.log.errors.size(), 1u);
  EXPECT_EQ(l.log.errors[0], "No frame was compressed, so no Zivo file was made.");
  EXPECT_EQ(ReadFileBytes(name), old);
  EXPECT_FALSE(FileExists(name + ".tmp"));
  RemoveFile(name);  // not a movie: the container check reads every movie left here
}

// WorkFolder makes just the outer folder, so the temporary file has no folder to be made in. The
// arguments themselves are valid, which lets the call get as far as creating the file.
TEST(WriterRefusal, TemporaryFileNotCreated) {
  Logged l;
  std::string name = WorkFolder("nofolder") + "/missing/folder/m.ziv";
  EXPECT_EQ(ZivoMake(name.c_str(), 64, 16, 16, 5, 0, 0, 25, 1, 0, nullptr, 4, LogCallback),
            nullptr);
  ASSERT_EQ(l.log.errors.size(), 1u);
  // rfind from position 0 can match at the very start alone, so this is a prefix test; the reasons
  // listed after it may change freely.
  EXPECT_EQ(l.log.errors[0].rfind("Couldn't create temporary file.\n\nSome possible reasons", 0), 0u);
}

TEST(WriterLife, AbortLeavesTheOutputAlone) {
  Logged l;
  std::string dir = WorkFolder("abort");
  std::string name = dir + "/a.ziv";
  std::vector<uint8_t> old = {1, 2, 3, 4, 5};
  ASSERT_TRUE(WriteFileBytes(name, old));
  BgraClip clip = SmallClip(6);
  ZivoMakeHandle* h = ZivoMake(name.c_str(), 4 * 32, 32, 24, 6, 0, 0, 25, 1, 0, nullptr, 2,
                               LogCallback);
  ASSERT_TRUE(h);
  // Four of six frames with a window of 2: three are compressed by now and one still waits, so the
  // abort meets both written data and a queued frame.
  for (int k = 0; k < 4; k++) ZivoMakePutVideo(h, 1500, 5000, 0, clip.frames[k].data());
  EXPECT_GT(ZivoMakeClose(h, 1), 0u) << "an abort asked for still tells the size";
  EXPECT_EQ(ReadFileBytes(name), old);
  EXPECT_FALSE(FileExists(name + ".tmp"));
  EXPECT_TRUE(l.log.errors.empty());
  // These five bytes are not a movie either, so they must not stay behind for the container check.
  RemoveFile(name);
  // A null handle is accepted by all three calls; the two that return a value answer 0.
  EXPECT_EQ(ZivoMakeClose(nullptr, 0), 0u);
  ZivoMakePutVideo(nullptr, 1, 1, 0, clip.frames[0].data());  // nothing happens
  EXPECT_EQ(ZivoMakeFlush(nullptr), 0u);
}

TEST(WriterLife, CloseReplacesAnExistingOutput) {
  Logged l;
  std::string dir = WorkFolder("replace");
  EncodeSpec spec;
  spec.output = dir + "/o.ziv";
  // Three bytes are far shorter than a movie, so a match in size and pictures below shows that the
  // old content was replaced.
  ASSERT_TRUE(WriteFileBytes(spec.output, {9, 9, 9}));
  BgraClip clip = SmallClip(5);
  Reconstruction rec;
  uint64_t size = EncodeClip(spec, clip, &rec);
  std::vector<uint8_t> b = ReadFileBytes(spec.output);
  EXPECT_EQ(size, b.size());
  DecodedMovie d = DecodeMovieBytes(b);
  ASSERT_TRUE(d.opened) << d.error;
  EXPECT_EQ(d.frames, rec.frames);
  EXPECT_FALSE(FileExists(spec.output + ".tmp"));
}

// Fewer frames than declared: the header keeps the declared count, the index its trailing zeros.
// More than declared: the extra frames are ignored.
TEST(WriterLife, FramesShortOfOrPastTheDeclaredCount) {
  std::string dir = WorkFolder("counts");
  BgraClip clip = SmallClip(9);
  // The clip has 9 frames: 12 leaves three index entries unused, 6 makes the last three frames
  // surplus.
  for (uint32_t declared : {12u, 6u}) {
    SCOPED_TRACE(declared);
    Logged l;
    EncodeSpec spec;
    spec.output = dir + "/c.ziv";
    spec.declared = declared;
    Reconstruction rec;
    ASSERT_GT(EncodeClip(spec, clip, &rec), 0u);
    uint32_t given = declared < 9 ? declared : 9;
    std::vector<uint8_t> b = ReadFileBytes(spec.output);
    MovieInfo info;
    ASSERT_TRUE(ReadMovieInfo(b, &info));
    EXPECT_EQ(info.header.frames, given);
    EXPECT_EQ(info.header.indexCount, declared);
    // Declared 12, this checks entries 10 to 12; declared 6, it has nothing to check.
    for (uint32_t e = given + 1; e <= declared; e++) EXPECT_EQ(MovieIndexEntry(info, e), 0u);
    EXPECT_EQ(MovieIndexEntry(info, given), b.size()) << "the last frame ends the file";
    DecodedMovie d = DecodeMovieBytes(b);
    ASSERT_TRUE(d.opened) << d.error;
    EXPECT_EQ(d.frames.size(), given);
    // The observer's frames are compared too, so a surplus frame that was compressed but not
    // stored would also fail here.
    EXPECT_EQ(d.frames, rec.frames);
  }
}

// A nonzero answer to a progress report ends the movie after the frame being compressed.
TEST(WriterLife, CancelGivesAShorterMovie) {
  std::string dir = WorkFolder("cancel");
  BgraClip clip = SmallClip(12);
  // Two window sizes, because a different number of frames is waiting in the queue when the cancel
  // comes.
  for (int32_t lookahead : {2, 5}) {
    SCOPED_TRACE(lookahead);
    Logged l;
    // Counted from 0, this is the fourth frame. It is still finished, which is why the movie below
    // has 4 frames although EncodeClip goes on giving all 12.
    l.log.cancelAtFrame = 3;
    EncodeSpec spec;
    spec.output = dir + "/c.ziv";
    spec.lookahead = lookahead;
    Reconstruction rec;
    ASSERT_GT(EncodeClip(spec, clip, &rec), 0u);
    EXPECT_TRUE(l.log.errors.empty());
    EXPECT_EQ(l.log.progressFrames.back(), 3u) << "nothing is compressed after the cancel";
    DecodedMovie d = DecodeMovieBytes(ReadFileBytes(spec.output));
    ASSERT_TRUE(d.opened) << d.error;
    EXPECT_EQ(d.info.header.frames, 4u);
    EXPECT_EQ(d.frames, rec.frames);
  }
}

// Sound, alpha and keyframes are all switched on, so that more of the encoder's work runs with
// nobody to report to. The track and its description live until after the close, as the
// description holds a bare pointer to the track.
TEST(WriterLife, NoCallback) {
  std::string dir = WorkFolder("nocallback");
  std::string name = dir + "/n.ziv";
  BgraClip clip = SmallClip(4);
  MemoryTrack track;
  track.pcm = TonePcm(11025, 1, 11025, 500);
  ZivoTrackDesc d = MemoryTrackDesc(&track, 3, 11025, 1, 104);
  ZivoMakeHandle* h = ZivoMake(name.c_str(), 4 * 32, 32, 24, 4, 2, 1002, 25, 1, 1, &d, 2, nullptr);
  ASSERT_TRUE(h);
  for (const auto& f : clip.frames) ZivoMakePutVideo(h, 1500, 5000, 0, f.data());
  // A flush on a live handle answers 1 and does not end the movie: the close is still needed.
  EXPECT_EQ(ZivoMakeFlush(h), 1u);
  EXPECT_GT(ZivoMakeClose(h, 0), 0u);
  DecodedMovie m = DecodeMovieBytes(ReadFileBytes(name));
  ASSERT_TRUE(m.opened) << m.error;
  EXPECT_EQ(m.frames.size(), 4u);
}

// A negative pitch walks a bottom-up buffer: the movie shows the same pictures.
TEST(WriterLife, NegativePitch) {
  std::string dir = WorkFolder("pitch");
  BgraClip clip = SmallClip(3, 24, 10);
  std::vector<std::vector<uint8_t>> flipped;
  for (const auto& f : clip.frames) {
    std::vector<uint8_t> u(f.size());
    // A row is 24 pixels of 4 bytes, 96 in all, and row y moves to row 9 - y.
    for (uint32_t y = 0; y < 10; y++) memcpy(&u[(9 - y) * 96], &f[y * 96], 96);
    flipped.push_back(u);
  }
  Reconstruction a, b;
  EncodeSpec spec;
  spec.output = dir + "/up.ziv";
  ASSERT_GT(EncodeClip(spec, clip, &a), 0u);
  std::string name = dir + "/down.ziv";
  // Both files are compared byte for byte, so the arguments other than the pitch have to mean the
  // same as the values EncodeSpec starts with.
  ZivoMakeHandle* h = ZivoMake(name.c_str(), -96, 24, 10, 3, 0, 0, 25, 1, 0, nullptr, 4, nullptr);
  ASSERT_TRUE(h);
  ObserveReconstruction(h, &b);
  // With a negative pitch the pointer names the top row of the picture, which lies last in memory,
  // at 9 * 96.
  for (const auto& f : flipped) ZivoMakePutVideo(h, spec.target, spec.maximum, 0, f.data() + 9 * 96);
  ASSERT_GT(ZivoMakeClose(h, 0), 0u);
  EXPECT_EQ(ReadFileBytes(spec.output), ReadFileBytes(name));
  EXPECT_EQ(a.frames, b.frames);
}
