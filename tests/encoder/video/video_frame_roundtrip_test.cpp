// Whole movies of random planes, through the movie format and the frame decoder: every frame
// shows what its writer meant, and the decoded planes hash to the same value in both builds
// (the Win32 build runs this test under Wine).
#include <gtest/gtest.h>

#include <string.h>

#include "codec/video/frame_planes.h"
#include "codec/video/movie_format.h"
#include "codec/video/open_flags.h"
#include "tests/encoder/video/video_fixture.h"

namespace {

uint64_t Fnv(uint64_t h, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}

// Decodes every frame, checks it against the writer's planes; returns the hash of all of them.
uint64_t DecodeAndCheck(const FixtureRandomMovie& movie) {
  MovieInfo info;
  EXPECT_EQ(ParseMovieImage(movie.file.data(), movie.file.size(), &info), MovieOk);
  FixtureFrameBuffers b(info.geometry);
  uint32_t flags = info.revisionFlags | OpenAlpha |
                   ((info.header.fileFlags & FileGrey) ? (uint32_t)OpenGrey : 0);
  uint64_t hash = 0xCBF29CE484222325ull;
  int newest = 0;
  for (uint32_t k = 1; k <= info.header.frames; k++) {
    FrameExtent e = MovieFrameExtent(info, k);
    FramePacket packet;
    EXPECT_TRUE(ParseFramePacket(info, movie.file.data() + e.offset, e.size, &packet));
    const FrameSet& dst = b.set[1 - newest];
    EXPECT_TRUE(DecodeFramePlanes(packet.video, packet.end, dst, b.set[newest], b.g, &b.map,
                                  b.bundles, flags, info.header.fileFlags))
        << "frame " << k;
    newest = 1 - newest;
    const FixturePlane* planes[4] = {&movie.y[k - 1], &movie.alpha[k - 1], &movie.cr[k - 1],
                                     &movie.cb[k - 1]};
    const uint8_t* got[4] = {dst.luma, dst.alpha, dst.chroma[0], dst.chroma[1]};
    for (int p = 0; p < 4; p++) {
      const FixturePlane& want = *planes[p];
      for (uint32_t y = 0; y < want.height; y++) {
        EXPECT_EQ(0, memcmp(got[p] + y * want.pitch, want.At(0, y), want.width))
            << "frame " << k << " plane " << p << " row " << y;
        hash = Fnv(hash, got[p] + y * want.pitch, want.width);
      }
    }
  }
  return hash;
}

}  // namespace

TEST(FrameRoundTrip, MoviesOfEveryKind) {
  struct Case {
    char revision;
    uint32_t width, height, frames, fileFlags;
    uint64_t hash;  // the decoded planes, the same on every build
  };
  const Case cases[] = {
    {'i', 61, 45, 6, FileAlpha, 0xb101b46e8d05224dull},
    {'i', 176, 144, 4, 0, 0x57bb2206f72454a4ull},
    {'h', 40, 24, 5, 0, 0xd9efdfe9d40ee5b7ull},
    {'f', 33, 17, 3, FileAlpha, 0x8264f011978947a3ull},
    {'i', 100, 60, 3, FileGrey, 0x7e5233c0b9fc4d6cull},
  };
  uint64_t seed = 1;
  for (const Case& c : cases) {
    FixtureRng rng{seed++ * 0x9E3779B97F4A7C15ull};
    FixtureRandomMovie movie = RandomFixtureMovie(rng, c.revision, c.width, c.height, c.frames,
                                                  c.fileFlags, 0x3FF);
    uint64_t hash = DecodeAndCheck(movie);
    EXPECT_EQ(hash, c.hash) << c.revision << " " << c.width << "x" << c.height << std::hex
                            << " hash 0x" << hash;
  }
}
