// One sound track of a movie decoded apart, against what the fixture's own audio decoding of the
// same packets gives: 16-bit tracks byte for byte, 8-bit tracks as the high byte of each sample
// minus 128; the same sound through the sound input; damaged packets give nothing or less.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "codec/runtime/movie_runtime.h"
#include "codec/runtime/track_access.h"
#include "include/qelutil.h"
#include "tests/codec/runtime/runtime_fixture.h"

namespace {

std::string WriteMovie(const RuntimeMovie& m) {
  std::string name = "/tmp/qel_tracks_" + std::to_string((long)getpid()) + ".ziv";
  FILE* f = fopen(name.c_str(), "wb");
  fwrite(m.file.data(), 1, m.file.size(), f);
  fclose(f);
  return name;
}

TEST(TrackReader, TracksDecodedApart) {
  RuntimeMovieSpec s;
  s.frames = 30;
  RuntimeTrack a;
  a.rate = 22050;
  a.channels = 2;
  a.dct = true;
  a.pcm = SineTone(22050, 2, 440, 1.5);
  RuntimeTrack b;
  b.rate = 11025;
  b.channels = 1;
  b.sixteenBit = false;
  b.id = 2;
  b.pcm = SineTone(11025, 1, 300, 1.5);
  s.tracks = {a, b};
  RuntimeMovie movie = MakeRuntimeMovie(s);
  std::string name = WriteMovie(movie);

  SelectSoundTracks(0, nullptr);
  MovieHandle* m = OpenMovie(name.c_str(), OpenNoReadingThread | OpenTrackList);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->channelCount.load(), 0u);
  SoundTrackReader* r16 = OpenSoundTrack(m, 0);
  SoundTrackReader* r8 = OpenSoundTrack(m, 1);
  ASSERT_TRUE(r16 && r8);
  EXPECT_EQ(r8->bits, 8u);
  EXPECT_EQ(GetTrackId(m, 1), 2u);
  std::vector<uint8_t> all8;
  std::vector<uint8_t> buf16(r16->largestPacket), buf8(r8->largestPacket);
  size_t at16 = 0, at8 = 0;
  for (uint32_t k = 1; k <= s.frames; k++) {
    uint32_t n16 = ReadSoundTrack(r16, buf16.data());
    uint32_t n8 = ReadSoundTrack(r8, buf8.data());
    ASSERT_EQ(n16, movie.decodedPerFrame[0][k - 1]) << "frame " << k;
    ASSERT_EQ(n8, movie.decodedPerFrame[1][k - 1] / 2) << "frame " << k;
    ASSERT_EQ(0, memcmp(buf16.data(), (const uint8_t*)movie.decoded[0].data() + at16, n16));
    for (uint32_t i = 0; i < n8; i++) {
      uint16_t v = (uint16_t)movie.decoded[1][at8 + i];
      ASSERT_EQ(buf8[i], (uint8_t)((v >> 8) ^ 0x80)) << "frame " << k << " sample " << i;
    }
    all8.insert(all8.end(), buf8.begin(), buf8.begin() + n8);
    at16 += n16;
    at8 += n8;
    if (k < s.frames) AdvanceFrame(m);
  }
  CloseSoundTrack(r16);
  CloseSoundTrack(r8);
  CloseMovie(m);

  // The sound input gives the same 8-bit track, as long as the movie's frames last (1.2 s of the
  // 1.5 s of sound): bytes a second x frames x frame period.
  SFileRecord* in = SFileOpen(name.c_str(), 0, 0, 0, 0, 0, 1, 0, 0, 0, nullptr);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->sourceKind, 6u);
  std::vector<uint8_t> got, piece(999);
  for (uint32_t n; (n = SFileGet(in, piece.data(), 999)) > 0;) got.insert(got.end(), piece.begin(), piece.begin() + n);
  SFileClose(in);
  ASSERT_GT(all8.size(), 13228u);
  ASSERT_EQ(got.size(), 13228u);  // 11025 x 30 x 4000 / 100000, down to a multiple of 4
  for (size_t i = 0; i < got.size(); i++) ASSERT_EQ(got[i], all8[i]) << i;


  // Damage: a frame packet whose first length word runs past the packet gives no sound for either
  // track, and a decoded size above the track table's largest is cut to it.
  RuntimeMovie broken = movie;
  const uint32_t tracks = 2;
  uint32_t first = (uint32_t)broken.file[44 + 12 * tracks] | broken.file[45 + 12 * tracks] << 8 |
                   broken.file[46 + 12 * tracks] << 16 | (uint32_t)broken.file[47 + 12 * tracks] << 24;
  first &= ~1u;
  broken.file[first + 0] = 0xFF;
  broken.file[first + 1] = 0xFF;
  broken.file[first + 2] = 0xFF;
  broken.file[first + 3] = 0x7F;
  name = WriteMovie(broken);
  m = OpenMovie(name.c_str(), OpenNoReadingThread | OpenTrackList);
  ASSERT_TRUE(m);
  r16 = OpenSoundTrack(m, 0);
  r8 = OpenSoundTrack(m, 1);
  EXPECT_EQ(ReadSoundTrack(r16, buf16.data()), 0u);
  EXPECT_EQ(ReadSoundTrack(r8, buf8.data()), 0u);
  AdvanceFrame(m);
  EXPECT_EQ(ReadSoundTrack(r16, buf16.data()), movie.decodedPerFrame[0][1]);
  CloseSoundTrack(r16);
  CloseSoundTrack(r8);
  CloseMovie(m);
  remove(name.c_str());
}

}  // namespace
