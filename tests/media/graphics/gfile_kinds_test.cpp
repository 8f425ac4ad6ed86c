// Flics (written by the flic writer, itself checked against GStreamer's flxdec) and RLA images
// (written from the published layout by the RLA tests' writer) through the graphics input.
#include <gtest/gtest.h>
#include <string.h>

#include "tests/media/graphics/gfile_fixture.h"
#include "tests/media/rla/rla_fixture.h"
#include "tests/platform/test_support.h"

using namespace gfiletest;

namespace {

struct FlicPicture {
  std::vector<uint8_t> pixels;   // width x height
  std::vector<uint8_t> palette;  // 768
};

class GFileKinds : public ::testing::Test {
 protected:
  qeltest::ScratchFolder dir{"gfile-kinds"};

  // A 322 x 199 flic (neither side a multiple of 4: the reader's rows are padded) of five
  // frames; the palette changes at the third.
  std::string WriteFlic(std::vector<FlicPicture>* pictures) {
    const int w = 322, h = 199;  // the writer makes even widths
    std::string name = dir / "odd.flc";
    FlicWriter* f = QelOFlicCreate(name.c_str(), w, h, 50);
    EXPECT_NE(f, nullptr);
    for (int k = 0; k < 5; k++) {
      FlicPicture p;
      p.palette.resize(768);
      for (int i = 0; i < 768; i++) p.palette[i] = (uint8_t)(k < 2 ? i : 255 - i % 256);
      p.pixels.resize((size_t)w * h);
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) p.pixels[(size_t)y * w + x] = (uint8_t)(x * 3 + y * 5 + k * 17);
      EXPECT_TRUE(QelOFlicPutNext(f, p.pixels.data(), p.palette.data()));
      pictures->push_back(p);
    }
    EXPECT_GT(QelOFlicClose(f), 0u);
    return name;
  }
};

TEST_F(GFileKinds, Flic) {
  std::vector<FlicPicture> pics;
  std::string name = WriteFlic(&pics);
  GFileRecord* r = OpenDefault(name);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, (uint32_t)GFILE_KIND_FLIC);
  EXPECT_STREQ(r->kindName, "Flic");
  EXPECT_EQ(r->sourceWidth, 322);
  EXPECT_EQ(r->sourceHeight, 199);
  EXPECT_EQ(r->sourceNumerator, 20);  // 50 ms a frame
  EXPECT_EQ(r->sourceDenominator, 1);
  EXPECT_EQ(r->totalSourceFrames, 5u);
  for (int pass = 0; pass < 2; pass++) {
    for (int k = 0; k < 5; k++) {
      ASSERT_TRUE(Get(r));
      const FlicPicture& p = pics[k];
      bool same = true;
      for (int y = 0; y < 199 && same; y++)
        for (int x = 0; x < 322 && same; x++) {
          const uint8_t* o = r->outputBuffer + (size_t)y * r->outputPitch + 4 * x;
          const uint8_t* e = &p.palette[3 * p.pixels[(size_t)y * 322 + x]];
          same = o[0] == e[2] && o[1] == e[1] && o[2] == e[0];
        }
      EXPECT_TRUE(same) << "pass " << pass << " frame " << k + 1;
    }
    GFileReset(r);
  }
  GFileClose(r);

  // 8-bit output keeping the palette, whole range: indexes as stored, the palette each frame.
  r = OpenDefault(name, 1);
  ASSERT_NE(r, nullptr);
  for (int k = 0; k < 5; k++) {
    ASSERT_TRUE(Get(r));
    EXPECT_EQ(memcmp(r->outputPalette, pics[k].palette.data(), 768), 0) << k;
    EXPECT_EQ(memcmp(r->outputBuffer + 198 * r->outputPitch, &pics[k].pixels[198 * 322], 322), 0);
  }
  GFileClose(r);

  // Frames 3 to 4: the first two are read and dropped, the palette of frame 3 is current.
  r = GFileOpen(name.c_str(), 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 4, 0, 0, 256, 0, 0, 0, nullptr,
                nullptr, nullptr);
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(Get(r));
  EXPECT_EQ(memcmp(r->outputBuffer, pics[2].pixels.data(), 322), 0);
  EXPECT_EQ(memcmp(r->outputPalette, pics[2].palette.data(), 768), 0);
  GFileClose(r);
}

TEST_F(GFileKinds, Rla) {
  rlatest::RlaSpec s;
  s.width = 7;
  s.height = 5;
  s.mattes = 1;
  s.rows.resize(5);
  for (int y = 0; y < 5; y++)
    for (int c = 0; c < 4; c++) {
      rlatest::Bytes plane(7);
      for (int x = 0; x < 7; x++) plane[x] = (uint8_t)(x * 30 + y * 11 + c * 60);
      s.rows[y].push_back(plane);
    }
  std::string name = dir / "pic.rla";
  ASSERT_TRUE(qeltest::WriteFileBytes(name, rlatest::MakeRla(s)));
  for (uint32_t flags : {0u, 0x100u}) {
    GFileRecord* r = OpenDefault(dir / "pic", flags);  // found by its default extension
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, (uint32_t)GFILE_KIND_RLA);
    EXPECT_STREQ(r->kindName, "RLA still image");
    EXPECT_EQ(r->hasAlpha, 1);
    EXPECT_EQ(r->sourceNumerator, 15);
    EXPECT_EQ(r->outputFrames, 1u);
    ASSERT_TRUE(Get(r));
    for (int y = 0; y < 5; y++)
      for (int x = 0; x < 7; x++) {
        const uint8_t* o = r->outputBuffer + (size_t)y * r->outputPitch + 4 * x;
        EXPECT_EQ(o[2], s.rows[y][0][x]);  // red
        EXPECT_EQ(o[1], s.rows[y][1][x]);
        EXPECT_EQ(o[0], s.rows[y][2][x]);  // blue
        EXPECT_EQ(o[3], flags ? s.rows[y][3][x] : 0);
      }
    GFileClose(r);
  }
}

}  // namespace
