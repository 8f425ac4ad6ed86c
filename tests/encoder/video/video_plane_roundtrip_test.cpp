// Random planes of every block type, put through the writers and decoded: the decoder must
// reconstruct exactly what the writer meant, take exactly the bits written and mark the areas
// that changed.
#include <gtest/gtest.h>

#include <string.h>

#include "codec/video/plane.h"
#include "tests/encoder/video/video_fixture.h"

namespace {

// Decode hands one plane's bits and a reference plane to DecodePlane and returns the pixels, the
// dirty map and the bytes consumed. ExpectRoundTrip draws both planes from one seed and compares
// these results with what the fixture says it wrote. The tests choose just the seeds, sizes, type
// masks and map steps. Buffers owns the storage its bundle pointers lead into, so it must outlive
// the decode.
struct Buffers {
  std::vector<uint8_t> storage[kBundleCount];
  BundleBuffers b;
  explicit Buffers(uint32_t lumaWidth) {
    SetBundleSizes(lumaWidth, b.bytes);
    for (uint32_t i = 0; i < kBundleCount; i++) {
      storage[i].assign(b.bytes[i], 0xEE);
      b.buffer[i] = storage[i].data();
    }
  }
};

FixturePlane RandomPlane(FixtureRng& rng, uint32_t w, uint32_t h, size_t pitch) {
  FixturePlane p;
  p.Resize(w, h, pitch);
  for (auto& v : p.pixels) v = (uint8_t)rng.Next();
  return p;
}

struct Decoded {
  FixturePlane plane;
  std::vector<uint8_t> dirty;
  size_t consumed;
  bool damaged;
};

Decoded Decode(const std::vector<uint8_t>& bits, const FixturePlane& ref, uint32_t dirtyStep) {
  Decoded d;
  d.plane.Resize(ref.width, ref.height, ref.pitch);
  // Rounded up to a multiple of 16: a pitch of 40 sizes the bundles for 48.
  uint32_t lumaWidth = ((uint32_t)ref.pitch + 15) & ~15u;
  Buffers buffers(lumaWidth);
  uint32_t area = dirtyStep == 1 ? 16 : 8;  // plane pixels per map byte
  // The map spans the pitch, not the width, and rounds up so that a partly covered area has its
  // byte: at step 1 a pitch of 40 gives 3 bytes a row and a height of 24 gives 2 rows.
  uint32_t stride = ((uint32_t)ref.pitch + area - 1) / area, rows = (ref.height + area - 1) / area;
  d.dirty.assign((size_t)stride * rows, 0);
  DirtyMap map = {d.dirty.data(), stride, rows};
  PlaneTarget t = {d.plane.pixels.data(), ref.pixels.data(), ref.width, ref.height, ref.pitch};
  const uint8_t* next = DecodePlane(bits.data(), bits.data() + bits.size(), t, &map, dirtyStep,
                                    buffers.b, 0, &d.damaged);
  d.consumed = (size_t)(next - bits.data());
  return d;
}

void ExpectRoundTrip(uint64_t seed, uint32_t w, uint32_t h, uint32_t typeMask, uint32_t dirtyStep) {
  FixtureRng rng{seed};
  size_t pitch = w + 8 * rng.Below(3);
  FixturePlane ref = RandomPlane(rng, w, h, pitch);
  FixturePlaneBits plane = RandomFixturePlane(rng, w, h, ref, typeMask);
  // A failed ASSERT leaves this helper alone, so the callers' loops go on to the next seed.
  ASSERT_FALSE(plane.bits.empty());
  Decoded d = Decode(plane.bits, ref, dirtyStep);
  EXPECT_FALSE(d.damaged);
  EXPECT_EQ(d.consumed, plane.bits.size());
  // The padding between width and pitch is not compared.
  for (uint32_t y = 0; y < h; y++)
    ASSERT_EQ(0, memcmp(d.plane.At(0, y), plane.expected.At(0, y), w))
        << "row " << y << " of " << w << "x" << h << " mask " << typeMask << " seed " << seed;

  // A map byte covers 2x2 blocks at step 1 and one block at step 2. With a pitch of 40, the block
  // at row 3, column 4 lands in byte 1 * 3 + 2 = 5, or in 3 * 5 + 4 = 19.
  uint32_t shift = dirtyStep == 1 ? 1 : 0, area = 8u << shift;
  uint32_t stride = ((uint32_t)pitch + area - 1) / area;
  std::vector<uint8_t> dirty(d.dirty.size(), 0);
  // One block of a type other than 0 is enough to mark a shared byte.
  for (uint32_t r = 0; r < h / 8; r++)
    for (uint32_t c = 0; c < w / 8; c++)
      if (plane.types[(size_t)r * (w / 8) + c] != 0)
        dirty[(r >> shift) * stride + (c >> shift)] = 1;
  EXPECT_EQ(dirty, d.dirty);
}

}  // namespace

TEST(PlaneRoundTrip, EachBlockTypeAlone) {
  for (uint32_t type = 0; type < 10; type++)
    for (uint64_t seed = 1; seed <= 6; seed++)
      ExpectRoundTrip(seed * 7919 + type, 32 + 8 * (uint32_t)(seed % 3),
                      24 + 8 * (uint32_t)(seed % 4), 1u << type, 1 + (uint32_t)(seed % 2));
}

TEST(PlaneRoundTrip, MixedTypesAndSizes) {
  const uint32_t sizes[][2] = {{8, 8}, {16, 16}, {24, 16}, {8, 40}, {120, 72}, {352, 288}};
  uint64_t seed = 100;
  for (const auto& s : sizes)
    for (int i = 0; i < 4; i++) ExpectRoundTrip(++seed, s[0], s[1], 0x3FF, 1 + i % 2);
}

// Portions of more than 512 values close at row ends; wide planes have many per row.
TEST(PlaneRoundTrip, ManyPortions) {
  ExpectRoundTrip(7, 640, 64, 1u << 9, 1);
  ExpectRoundTrip(8, 640, 128, (1u << 0) | (1u << 2) | (1u << 6), 1);
  // 504 blocks per row, of all ten types.
  ExpectRoundTrip(9, 4032, 16, 0x3FF, 1);
}
