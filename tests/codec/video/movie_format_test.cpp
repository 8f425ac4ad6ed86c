// The movie file's header, tables, index and packets: what a valid file yields, and every check
// that refuses a damaged one before anything is allocated on its word.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>

#include "codec/video/movie_format.h"
#include "codec/video/open_flags.h"
#include "tests/encoder/video/video_fixture.h"

namespace {

// Builds small movies in memory, turns them into file bytes with BuildFixtureMovie and checks what
// ParseMovieImage reports for them. SmallMovie supplies the frames, a test adds tracks, flags or a
// revision, and Parse fills a MovieInfo that the index, extent and packet functions are then asked
// about. Damage is done to the finished bytes by Set32, which writes a little-endian word with no
// bounds check, so its four bytes must lie inside the vector. A successful parse has to come
// before any question put to the MovieInfo.
void Set32(std::vector<uint8_t>* f, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) (*f)[at + i] = (uint8_t)(v >> (8 * i));
}

// Frame i is filled with the byte i and takes keys[i], so keys needs at least as many entries as
// sizes. The picture is 33 x 17, a multiple of 8 in neither direction, so that rounding shows in
// the geometry. Empty lists give a movie without frames, to which a test can add its own.
FixtureMovie SmallMovie(std::vector<uint32_t> sizes, std::vector<bool> keys) {
  FixtureMovie m;
  m.width = 33;
  m.height = 17;
  m.rateNumerator = 30000;
  m.rateDenominator = 1001;
  for (size_t i = 0; i < sizes.size(); i++) {
    FixtureFrame f;
    f.packet.assign(sizes[i], (uint8_t)i);
    f.keyframe = keys[i];
    m.frames.push_back(f);
  }
  return m;
}

MovieStatus Parse(const std::vector<uint8_t>& file, MovieInfo* info) {
  return ParseMovieImage(file.data(), file.size(), info);
}

}  // namespace

TEST(MovieFormat, Revisions) {
  const struct {
    char revision;
    uint32_t flags;
  } cases[] = {{'f', OpenOldCoding | OpenChromaSwap}, {'g', OpenOldCoding | OpenChromaSwap},
               {'h', OpenOldCoding}, {'i', 0}};
  for (const auto& c : cases) {
    FixtureMovie m = SmallMovie({8, 12}, {true, false});
    m.revision = c.revision;
    std::vector<uint8_t> file = BuildFixtureMovie(m);
    MovieInfo info;
    // ASSERT, because the lines below read fields that a failed parse need not have filled.
    ASSERT_EQ(Parse(file, &info), MovieOk) << c.revision;
    EXPECT_EQ(info.revision, c.revision);
    EXPECT_EQ(info.revisionFlags, c.flags);
  }
}

TEST(MovieFormat, HeaderGeometryAndIndex) {
  // Declared 10 frames, closed after 4: the trailing index entries are 0.
  FixtureMovie m = SmallMovie({100, 200, 52, 400}, {true, true, false, false});
  m.declared = 10;
  m.fileFlags = 0x30000000 | FileAlpha;
  m.tracks = {{4096, 22050 | TrackFft | Track16Bit, 7}, {512, 8000 | TrackDct, 9}};
  // Each frame starts with one audio packet per track, before the video data. An empty one is a
  // single length word, so two tracks add 8 bytes and the sizes become 108, 208, 60 and 408.
  for (auto& f : m.frames) {
    std::vector<uint8_t> p;
    AppendAudioPacket(&p, 0, {});
    AppendAudioPacket(&p, 0, {});
    f.packet.insert(f.packet.begin(), p.begin(), p.end());
  }
  std::vector<uint8_t> file = BuildFixtureMovie(m);
  MovieInfo info;
  ASSERT_EQ(Parse(file, &info), MovieOk);
  const MovieHeader& h = info.header;
  EXPECT_EQ(h.frames, 4u);
  EXPECT_EQ(h.indexCount, 10u);
  EXPECT_EQ(h.fileFlags, 0x30000000u | FileAlpha);
  // Each track takes 12 bytes, and the index holds one entry more than the 10 declared frames: 24
  // + 44 = 68.
  EXPECT_EQ(info.tablesBytes, 12u * 2 + 4 * 11);
  // Index entries count from 0. Entries 0 to 3 are the starts of the four frames and entry 4 is
  // the end of the last, so the unused ones begin at 5.
  for (uint32_t e = 5; e <= 10; e++) EXPECT_EQ(MovieIndexEntry(info, e), 0u);
  EXPECT_EQ(MovieTrackFormat(info, 0), 22050 | TrackFft | Track16Bit);
  EXPECT_EQ(MovieTrackId(info, 1), 9u);
  EXPECT_EQ(MovieTrackLargestDecoded(info, 0), 4096u);

  // 33 x 17: coded 40 x 24, chroma 17 x 9 coded 24 x 16, luminance buffer 48 x 32.
  const VideoGeometry& g = info.geometry;
  EXPECT_EQ(g.codedWidth, 40u);
  EXPECT_EQ(g.codedHeight, 24u);
  EXPECT_EQ(g.chromaWidth, 24u);
  EXPECT_EQ(g.chromaHeight, 16u);
  EXPECT_EQ(g.lumaWidth, 48u);
  EXPECT_EQ(g.lumaHeight, 32u);

  // Header, track tables and index come first, so packets start at 112. The stored entry is 113,
  // since its lowest bit marks a keyframe; the extent must return the offset without that bit.
  uint32_t first = 44 + 24 + 44;
  FrameExtent e = MovieFrameExtent(info, 1);
  EXPECT_EQ(e.offset, first);
  EXPECT_EQ(e.size, 108u);
  EXPECT_TRUE(e.keyframe);
  // Extents count frames from 1, unlike index entries, so 4 is the last frame and starts at 488.
  e = MovieFrameExtent(info, 4);
  EXPECT_EQ(e.offset, first + 108 + 208 + 60);
  EXPECT_EQ(e.size, 408u);
  EXPECT_FALSE(e.keyframe);
  EXPECT_EQ(info.largestPacket, 408u);
  EXPECT_FALSE(info.keyframesOnly);
  EXPECT_EQ(MovieWholeFrameRate(info), 30u);  // 29.97 rounded
}

TEST(MovieFormat, KeyframesOnlyAndPeakRate) {
  FixtureMovie m = SmallMovie({100, 200, 52, 400, 12}, {true, true, false, false, false});
  std::vector<uint8_t> file = BuildFixtureMovie(m);
  MovieInfo info;
  ASSERT_EQ(Parse(file, &info), MovieOk);
  // Entries as stored (keyframe bits included): 1 + S, 101 + S, 300 + S, 352 + S, 752 + S, 764 + S.
  uint32_t peak, frame;
  // The windows of two frames measure 299, 251, 452 and 412 bytes; the third is the largest.
  MoviePeakRate(info, 2, &peak, &frame);
  EXPECT_EQ(peak, 452u);  // frames 3 and 4
  EXPECT_EQ(frame, 3u);
  MoviePeakRate(info, 5, &peak, &frame);  // no whole second inside: the average over the movie
  // 764 - 1: the first entry's keyframe bit is not removed before subtracting, which makes the
  // result one less than the 764 packet bytes.
  EXPECT_EQ(peak, 763u);
  EXPECT_EQ(frame, 1u);

  FixtureMovie k = SmallMovie({8, 8, 8}, {true, true, true});
  file = BuildFixtureMovie(k);
  ASSERT_EQ(Parse(file, &info), MovieOk);
  EXPECT_TRUE(info.keyframesOnly);
}

TEST(MovieFormat, DamagedHeadersAndIndexes) {
  // Four index entries fill bytes 44 to 59; the packets start at 60, 68 and 80, and the file ends
  // at 96. The damaged entries below are chosen against these numbers.
  FixtureMovie m = SmallMovie({8, 12, 16}, {true, false, false});
  const std::vector<uint8_t> good = BuildFixtureMovie(m);
  const size_t index = 44;  // no tracks: the index follows the header
  struct Case {
    const char* name;
    // A std::function, since the lambdas that capture by reference do not convert to a plain
    // function pointer.
    std::function<void(std::vector<uint8_t>*)> damage;
    MovieStatus status;
  };
  // Several values sit just past a limit: 52 is below the first packet's 60, 68 repeats the second
  // frame's start and leaves that frame no bytes, and 100 is past the end at 96. The huge counts
  // would wrap in 32-bit arithmetic: 0x40000000 tracks of 12 bytes come to 0, and so does
  // 0xFFFFFFFF + 1 index entries.
  const Case cases[] = {
    {"shorter than a header", [](std::vector<uint8_t>* f) { f->resize(43); }, MovieNotZivo},
    {"revision e", [](std::vector<uint8_t>* f) { (*f)[3] = 'e'; }, MovieNotZivo},
    {"revision j", [](std::vector<uint8_t>* f) { (*f)[3] = 'j'; }, MovieNotZivo},
    {"another magic", [](std::vector<uint8_t>* f) { (*f)[0] = 'X'; }, MovieNotZivo},
    {"no frames yet", [](std::vector<uint8_t>* f) { Set32(f, 8, 0); }, MovieNoFrames},
    {"more frames than declared", [](std::vector<uint8_t>* f) { Set32(f, 8, 4); }, MovieNotZivo},
    {"rate numerator 0", [](std::vector<uint8_t>* f) { Set32(f, 28, 0); }, MovieNotZivo},
    {"rate denominator 0", [](std::vector<uint8_t>* f) { Set32(f, 32, 0); }, MovieNotZivo},
    {"width 0", [](std::vector<uint8_t>* f) { Set32(f, 20, 0); }, MovieNotZivo},
    {"height 0", [](std::vector<uint8_t>* f) { Set32(f, 24, 0); }, MovieNotZivo},
    {"wider than counts can say", [](std::vector<uint8_t>* f) { Set32(f, 20, 4033); },
     MovieNotZivo},
    {"frames beyond 32-bit sizes", [](std::vector<uint8_t>* f) { Set32(f, 24, 0x7FFFFFF0); },
     MovieNotZivo},
    {"tracks beyond the file", [](std::vector<uint8_t>* f) { Set32(f, 40, 0x40000000); },
     MovieNotZivo},
    {"index beyond the file", [](std::vector<uint8_t>* f) { Set32(f, 16, 0xFFFFFFFF); },
     MovieNotZivo},
    {"first packet inside the index",
     [&](std::vector<uint8_t>* f) { Set32(f, index, (44 + 8) | 1); }, MovieNotZivo},
    {"entries not rising", [&](std::vector<uint8_t>* f) { Set32(f, index + 8, 44 + 16 + 8); },
     MovieNotZivo},
    {"a frame past the file's end",
     [&](std::vector<uint8_t>* f) { Set32(f, index + 12, (uint32_t)f->size() + 4); },
     MovieNotZivo},
    {"a frame past the header's size", [](std::vector<uint8_t>* f) { Set32(f, 4, 44); },
     MovieNotZivo},
    {"the widest picture", [](std::vector<uint8_t>* f) { Set32(f, 20, 4032); }, MovieOk},
    {"a file longer than its header says",
     [](std::vector<uint8_t>* f) { f->resize(f->size() + 100); },
     MovieOk},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one case's damage out of the next.
    std::vector<uint8_t> file = good;
    c.damage(&file);
    MovieInfo info;
    EXPECT_EQ(Parse(file, &info), c.status) << c.name;
  }
  EXPECT_STREQ(MovieStatusText(MovieNotZivo), "Not a Zivo file.");
  EXPECT_STREQ(MovieStatusText(MovieNoFrames),
               "The file doesn't contain any compressed frames yet.");
}

TEST(MovieFormat, AudioPacketsOfAFrame) {
  FixtureMovie m = SmallMovie({}, {});
  m.tracks = {{64, 11025 | TrackDct, 1}, {64, 11025 | TrackDct, 2}, {64, 11025 | TrackDct, 3}};
  FixtureFrame f;
  // The length word counts the decoded-size word too: 4 + 8 = 12 here, so this track takes 16
  // bytes. With 4 for the second track, 12 for the third and 4 of video, the packet has 36.
  AppendAudioPacket(&f.packet, 60, {1, 2, 3, 4, 5, 6, 7, 8});
  AppendAudioPacket(&f.packet, 0, {});
  AppendAudioPacket(&f.packet, 100, {9, 9, 9, 9});  // decodes to more than its track's largest
  f.packet.insert(f.packet.end(), {0xAA, 0xBB, 0xCC, 0xDD});
  m.frames.push_back(f);
  std::vector<uint8_t> file = BuildFixtureMovie(m);
  MovieInfo info;
  ASSERT_EQ(Parse(file, &info), MovieOk);
  FrameExtent e = MovieFrameExtent(info, 1);
  FramePacket packet;
  ASSERT_TRUE(ParseFramePacket(info, file.data() + e.offset, e.size, &packet));
  EXPECT_EQ(packet.video, packet.end - 4);
  EXPECT_EQ(packet.video[0], 0xAA);

  const uint8_t* cursor = packet.data;
  AudioPacketView view;
  ASSERT_TRUE(NextAudioPacket(&cursor, packet.end, 64, &view));
  EXPECT_EQ(view.bytes, 8u);
  EXPECT_EQ(view.decodedSize, 60u);
  EXPECT_EQ(view.data[0], 1);
  EXPECT_FALSE(view.oversized);
  ASSERT_TRUE(NextAudioPacket(&cursor, packet.end, 64, &view));
  // An empty packet still succeeds and moves the cursor on; the null data pointer tells the caller
  // there is nothing to decode.
  EXPECT_EQ(view.data, nullptr);
  ASSERT_TRUE(NextAudioPacket(&cursor, packet.end, 64, &view));
  // Too large a decoded size is flagged in the view, while the call itself still succeeds.
  EXPECT_TRUE(view.oversized);

  // Length words that leave the packet, or cannot hold the decoded-size word.
  for (uint32_t length : {1u, 3u, 17u, 0xFFFFFFFFu}) {
    std::vector<uint8_t> damaged(file);
    Set32(&damaged, e.offset + 16, length);  // the second track's word
    // The file still parses, because packet contents are not examined until ParseFramePacket.
    ASSERT_EQ(Parse(damaged, &info), MovieOk);
    // After the second track's word at 16, 16 bytes remain, so 17 is one too many; 1 and 3 are
    // below the 4 bytes of the decoded-size word.
    EXPECT_FALSE(ParseFramePacket(info, damaged.data() + e.offset, e.size, &packet)) << length;
  }
  // A packet too short for its tracks' length words.
  ASSERT_EQ(Parse(file, &info), MovieOk);
  // The first track uses 16 of the 18 bytes, leaving 2 where the second track's 4-byte word should
  // be.
  EXPECT_FALSE(ParseFramePacket(info, file.data() + e.offset, 18, &packet));
}
