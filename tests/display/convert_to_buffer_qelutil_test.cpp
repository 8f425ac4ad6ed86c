// The utility library's ConvertToBuffer: Bgrx32 and Bgra32 only, through its 32-bit exports, and
// always the whole area, even for a frame whose changed-block map has unchanged blocks.
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "display/blit_driver.h"
#include "display/convert_to_buffer.h"
#include "tests/display/movie_frames.h"

namespace {

struct Case {
  const char* what;
  bool alphaMovie;
  uint32_t openFlags, type;
  bool bottomUp;
};

const Case kCases[] = {
    {"Bgrx32", false, 0, 3, false},
    {"Bgrx32 bottom-up", false, 0, 3, true},
    {"Bgra32 without an alpha plane", false, 0, 5, false},
    {"Bgra32 with alpha", true, OpenAlpha, 5, false},
    {"Bgrx32 at scale 4", false, 4u << 28, 3, false},
};

}  // namespace

TEST(ConvertToBufferQelutil, WholeAreaOfBgrx32AndBgra32Only) {
  const AreaMovie plain = MakeAreaMovie(AreaMovieSpec());
  AreaMovieSpec a;
  a.alpha = true;
  a.seed = 9;
  const AreaMovie alpha = MakeAreaMovie(a);
  std::vector<ConversionCase> cases;
  for (const Case& c : kCases) {
    const AreaMovie& movie = c.alphaMovie ? alpha : plain;
    CaseGeometry g = {};
    g.type = c.type;
    g.flags = c.type | (c.openFlags & 0x70000000u);
    g.w = movie.g.codedWidth;
    g.h = movie.g.codedHeight;
    g.dx = 1;
    g.dy = 2;
    g.bottomUp = c.bottomUp;
    cases.push_back(AreaMovieCase(movie, 2, (c.openFlags & OpenAlpha) != 0, g));
  }
  std::vector<std::vector<uint8_t>> model = ReferenceBuffers(cases, "qelutil");
  if (ReferenceWriteStage()) GTEST_SKIP() << "cases written for the model";
  ASSERT_EQ(model.size(), cases.size()) << "the numpy model did not run";
  for (size_t i = 0; i < cases.size(); i++) {
    const Case& c = kCases[i];
    MovieHandle* m = OpenAreaMovie(c.alphaMovie ? alpha : plain, c.openFlags);
    ASSERT_TRUE(m);
    ASSERT_EQ(DecodeFrame(m), 0);
    AdvanceFrame(m);
    ASSERT_EQ(DecodeFrame(m), 0);
    ASSERT_NE(memchr(m->dirtyBytes, 0, m->blockCount), nullptr);
    CaseBuffer b(cases[i]);
    EXPECT_EQ(ConvertToBuffer(m, b.Destination(), cases[i].pitch, cases[i].dstHeight, 1, 2, 0, 0,
                              m->displayWidth, m->displayHeight, c.type), 0);
    long at = FirstDifference(b.Bytes(), model[i]);
    EXPECT_EQ(at, -1) << c.what << ": first difference at byte " << at;
    CloseMovie(m);
  }
}

TEST(ConvertToBufferQelutil, OtherLayoutsConvertNothing) {
  const AreaMovie plain = MakeAreaMovie(AreaMovieSpec());
  MovieHandle* m = OpenAreaMovie(plain, 0);
  ASSERT_TRUE(m);
  ASSERT_EQ(DecodeFrame(m), 0);
  const uint32_t w = m->displayWidth, h = m->displayHeight;
  std::vector<uint8_t> out(4 * w * h + 128, 0x3C);
  for (uint32_t type = 0; type < 16; type++) {
    if (type == 3 || type == 5) continue;
    const uint32_t flags = type | kCopyWholeFrame | kCopyGrey;
    EXPECT_EQ(ConvertToBuffer(m, out.data() + 64, (int32_t)(4 * w), h, 0, 0, 0, 0, w, h, flags), 0);
    for (uint8_t b : out) ASSERT_EQ(b, 0x3C) << "type " << type;
    EXPECT_EQ(m->lastCopyFlags, flags) << "type " << type;
    EXPECT_FALSE(m->reader.decoderBusy.load());
  }
  CloseMovie(m);
}
