// The utility library's build of the conversion entry: only the two 32-bit layouts are served,
// always over the whole area; every other layout converts nothing.
#include <gtest/gtest.h>

#include <vector>

#include "codec/convert_to_buffer.h"
#include "tests/codec/runtime_test_util.h"

TEST(ConvertEntry32, OnlyTheThirtyTwoBitLayouts) {
  RuntimeMovieSpec s;
  s.width = 32;
  s.height = 16;
  s.frames = 2;
  RuntimeMovie movie = MakeRuntimeMovie(s);
  OpenedMovie o;
  ASSERT_TRUE(OpenInMode(movie, Preloaded, OpenNoReadingThread, {}, &o));
  ASSERT_EQ(DecodeFrame(o.movie), 0);
  for (uint32_t type = 0; type < 16; type++) {
    std::vector<uint8_t> buf(32 * 4 * 16, 0xA5);
    EXPECT_EQ(ConvertToBuffer(o.movie, buf.data(), 32 * 4, 16, 0, 0, 0, 0, 32, 16, type), 0);
    bool written = false;
    for (uint8_t b : buf) written |= b != 0xA5;
    EXPECT_EQ(written, type == 3 || type == 5) << "type " << type;
    // The whole area, whatever the changed-block map says.
    EXPECT_NE(o.movie->lastCopyFlags & 0x80000000u, 0u);
  }
}
