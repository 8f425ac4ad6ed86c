// Our output against an independent converter (libyuv, BT.601 studio range with its own fixed
// point) on legal input: Y 16 to 235, U and V 16 to 240.  The tolerances are what we measured:
// 8-bit channels at most 3 levels apart, 16-bit fields at most 1 step, the YUV layouts and the
// planar copy byte for byte.
#include <gtest/gtest.h>
#include <libyuv.h>
#include <string.h>

#include <random>
#include <vector>

#include "display/blit_driver.h"
#include "display/convert_frame.h"
#include "display/yuv_tables.h"

namespace {

const uint32_t W = 96, H = 64;

struct Frame {
  std::vector<uint8_t> planes;   // Y, then V, then U
  const uint8_t* y() const { return planes.data(); }
  const uint8_t* v() const { return planes.data() + W * H; }
  const uint8_t* u() const { return planes.data() + W * H + (W / 2) * (H / 2); }
};

// Half random legal samples, half smooth ramps across the legal range.
Frame LegalFrame() {
  std::mt19937 rng(5);
  Frame f;
  f.planes.resize(W * H * 3 / 2);
  for (uint32_t i = 0; i < W * H; i++) {
    uint32_t x = i % W, row = i / W;
    f.planes[i] = row < H / 2 ? (uint8_t)(16 + rng() % 220) : (uint8_t)(16 + (x * 219) / (W - 1));
  }
  for (uint32_t i = W * H; i < f.planes.size(); i++) {
    uint32_t c = (i - W * H) % ((W / 2) * (H / 2));
    f.planes[i] = c < (W / 2) * (H / 4) ? (uint8_t)(16 + rng() % 225) : (uint8_t)(16 + (c * 7) % 225);
  }
  return f;
}

std::vector<uint8_t> Ours(const Frame& f, uint32_t type, uint32_t flags, uint32_t bpp) {
  FrameSource s = {};
  s.displayWidth = s.codedWidth = s.planeStride = W;
  s.displayHeight = s.codedHeight = s.planeHeight = H;
  s.luma = f.y();
  std::vector<uint8_t> out(W * H * bpp * 3 / 2 + 64, 0);
  ConvertFrame(&s, out.data(), (int32_t)(W * bpp), H, 0, 0, 0, 0, W, H, type | flags);
  return out;
}

int MaxChannelDiff(const uint8_t* a, const uint8_t* b, size_t pixels, uint32_t bpp, uint32_t channels) {
  int worst = 0;
  for (size_t i = 0; i < pixels; i++)
    for (uint32_t c = 0; c < channels; c++)
      worst = std::max(worst, std::abs((int)a[i * bpp + c] - (int)b[i * bpp + c]));
  return worst;
}

int MaxField565Diff(const uint8_t* a, const uint8_t* b, size_t pixels) {
  int worst = 0;
  for (size_t i = 0; i < pixels; i++) {
    uint16_t p, q;
    memcpy(&p, a + 2 * i, 2);
    memcpy(&q, b + 2 * i, 2);
    const int shift[3] = {0, 5, 11}, mask[3] = {31, 63, 31};
    for (int k = 0; k < 3; k++)
      worst = std::max(worst, std::abs(((p >> shift[k]) & mask[k]) - ((q >> shift[k]) & mask[k])));
  }
  return worst;
}

class LibyuvPeer : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { SetMmxPresentForTest(1); }
  void TearDown() override { SetMmxPresentForTest(-1); }
  uint32_t Flags() const { return GetParam() ? 0u : (uint32_t)kCopyNoMmx; }
};

TEST_P(LibyuvPeer, Bgrx32WithinThreeLevels) {
  Frame f = LegalFrame();
  std::vector<uint8_t> ours = Ours(f, 3, Flags(), 4), peer(W * H * 4);
  libyuv::I420ToARGB(f.y(), W, f.u(), W / 2, f.v(), W / 2, peer.data(), W * 4, W, H);
  EXPECT_LE(MaxChannelDiff(ours.data(), peer.data(), W * H, 4, 3), 3);
  for (uint32_t i = 0; i < W * H; i++) ASSERT_EQ(ours[4 * i + 3], 0) << i;
}

TEST_P(LibyuvPeer, Rgb565WithinOneStep) {
  Frame f = LegalFrame();
  std::vector<uint8_t> ours = Ours(f, 10, Flags(), 2), peer(W * H * 2);
  libyuv::I420ToRGB565(f.y(), W, f.u(), W / 2, f.v(), W / 2, peer.data(), W * 2, W, H);
  EXPECT_LE(MaxField565Diff(ours.data(), peer.data(), W * H), 1);
}

TEST_P(LibyuvPeer, PackedAndPlanarYuvExact) {
  Frame f = LegalFrame();
  std::vector<uint8_t> peer(W * H * 2);
  libyuv::I420ToYUY2(f.y(), W, f.u(), W / 2, f.v(), W / 2, peer.data(), W * 2, W, H);
  EXPECT_EQ(0, memcmp(Ours(f, 13, Flags(), 2).data(), peer.data(), peer.size()));
  libyuv::I420ToUYVY(f.y(), W, f.u(), W / 2, f.v(), W / 2, peer.data(), W * 2, W, H);
  EXPECT_EQ(0, memcmp(Ours(f, 14, Flags(), 2).data(), peer.data(), peer.size()));
  // YV12 is the I420 planes with V before U.
  std::vector<uint8_t> planar(W * H * 3 / 2);
  libyuv::I420Copy(f.y(), W, f.u(), W / 2, f.v(), W / 2, planar.data(), W,
                   planar.data() + W * H + (W / 2) * (H / 2), W / 2, planar.data() + W * H, W / 2,
                   W, H);
  EXPECT_EQ(0, memcmp(Ours(f, 15, Flags(), 1).data(), planar.data(), planar.size()));
}

INSTANTIATE_TEST_SUITE_P(Paths, LibyuvPeer, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return i.param ? "Mmx" : "Integer";
                         });

}  // namespace
