// The audio decoder: geometry, hand-built frames against a numpy model of the decoding rules,
// the cross-fade, and damaged packets.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "codec/audio/audio_decoder.h"
#include "codec/audio/audio_frame_internal.h"
#include "tests/codec/audio/audio_test_util.h"

namespace {

struct DecoderDeleter {
  void operator()(AudioDecoder* d) const { DestroyAudioDecoder(d); }
};
using DecoderPtr = std::unique_ptr<AudioDecoder, DecoderDeleter>;

// A frame whose only nonzero coefficient is coefficient 0 (in every transform), so that every
// sample of a DCT frame is coefficient 0 x 2 / sqrt(N).
std::vector<uint8_t> DcFrame(const AudioDecoder* d, const std::vector<uint32_t>& dcFields) {
  TestBits b;
  if (d->variant == kAudioDct) b.Put(0, 2);
  for (uint32_t t = 0; t < d->transforms; t++) {
    b.Put(dcFields[t], 29);
    b.Put(0, 29);
    for (uint32_t k = 0; k < d->bandCount; k++) b.Put(0, 8);
    for (uint32_t j = 2; j < d->transformLength; j += 512) {
      b.Put(1, 1);
      b.Put(15, 4);  // a run of 64 groups of 8, cut at the end
      b.Put(0, 4);   // width 0
    }
  }
  return b.Packet();
}

// Field of a value that the 29-bit float holds exactly: v = m x 2^(e - 23).
uint32_t Field(int32_t v) {
  uint32_t a = (uint32_t)(v < 0 ? -v : v), e = 0;
  while ((a >> e) != 0) e++;
  return e | (a << (23 - e)) << 5 | (uint32_t)(v < 0) << 28;
}

}  // namespace

TEST(AudioDecoderGeometry, TableOfTracks) {
  struct Row {
    uint32_t rate, channels;
    AudioVariant variant;
    uint32_t n, t, h, k, b, v, bound0, bound1;
  };
  const Row rows[] = {
      {44100, 2, kAudioDct, 2048, 2, 22050, 25, 8192, 512, 1, 4},
      {44100, 2, kAudioRealFft, 4096, 1, 44100, 25, 8192, 512, 1, 4},
      {22050, 1, kAudioDct, 1024, 1, 11025, 23, 2048, 128, 1, 4},
      {8000, 1, kAudioDct, 512, 1, 4000, 18, 1024, 64, 1, 6},
      {11025, 1, kAudioRealFft, 512, 1, 5513, 20, 1024, 64, 1, 4},
      {11025, 2, kAudioRealFft, 1024, 1, 11025, 23, 2048, 128, 1, 4},
      {0, 1, kAudioDct, 512, 1, 0, 0, 1024, 64, 256, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.rate << " Hz, " << r.channels << " ch, variant " << r.variant);
    DecoderPtr d(CreateAudioDecoder(r.rate, r.channels, r.variant));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->transformLength, r.n);
    EXPECT_EQ(d->transforms, r.t);
    EXPECT_EQ(d->bandCount, r.k);
    EXPECT_EQ(d->frameBytes, r.b);
    EXPECT_EQ(d->overlapBytes, r.v);
    EXPECT_EQ(d->bandBounds[0], r.bound0);
    if (r.k > 0) {
      EXPECT_EQ(d->bandBounds[1], r.bound1);
    }
    EXPECT_EQ(d->bandBounds[r.k], r.n / 2);
    EXPECT_FLOAT_EQ(d->outputScale, 2.0f / sqrtf((float)r.n));
    AudioGeometry g;
    ASSERT_TRUE(ComputeAudioGeometry(r.rate, r.channels, r.variant, true, &g));
    EXPECT_EQ(g.halfRate, r.h);
    for (uint32_t i = 0; i < r.k; i++) EXPECT_LT(g.bounds[i], g.bounds[i + 1]) << "band " << i;
  }
}

TEST(AudioDecoderGeometry, TracksTheFormatCannotHoldAreRefused) {
  EXPECT_EQ(CreateAudioDecoder(65536, 1, kAudioDct), nullptr);
  EXPECT_EQ(CreateAudioDecoder(44100, 0, kAudioDct), nullptr);
  EXPECT_EQ(CreateAudioDecoder(44100, 3, kAudioRealFft), nullptr);
  DecoderPtr top(CreateAudioDecoder(65535, 2, kAudioRealFft));
  EXPECT_TRUE(top);
}

TEST(AudioDecoderFloat29, Fields) {
  EXPECT_EQ(AudioFloat29Value(Field(0)), 0.0f);
  EXPECT_EQ(AudioFloat29Value(2 | (3u << 20) << 5), 1.5f);
  EXPECT_EQ(AudioFloat29Value(0 | 1u << 5), ldexpf(1.0f, -23));             // e = 0
  EXPECT_EQ(AudioFloat29Value(23 | 0x7FFFFFu << 5), 8388607.0f);            // e = 23
  EXPECT_EQ(AudioFloat29Value(23 | 0x7FFFFFu << 5 | 1u << 28), -8388607.0f);
  for (uint32_t e = 24; e < 32; e++) EXPECT_EQ(AudioFloat29Value(e | 0x7FFFFFu << 5), 0.0f);
  EXPECT_EQ(AudioFloat29Value(Field(-16000)), -16000.0f);
}

// Frames written bit by bit from the syntax by an independent script, decoded by numpy from the
// written rules; ours must match within one unit.
TEST(AudioDecoderReference, HandBuiltFramesMatchTheNumpyModel) {
  std::vector<uint8_t> file = ReadWholeFile("audio_reference/frames.bin");
  ASSERT_GT(file.size(), 8u) << "reference file missing";
  Cursor c(file);
  ASSERT_EQ(c.U32(), 0x31584641u);  // "AFX1"
  const uint32_t cases = c.U32();
  ASSERT_EQ(cases, 8u);
  for (uint32_t i = 0; i < cases; i++) {
    std::vector<char> nameBytes = c.Array<char>(c.U32());
    const std::string name(nameBytes.begin(), nameBytes.end());
    const uint32_t rate = c.U32(), channels = c.U32(), variant = c.U32(), frames = c.U32();
    DecoderPtr d(CreateAudioDecoder(rate, channels, (AudioVariant)variant));
    ASSERT_TRUE(d) << name;
    for (uint32_t f = 0; f < frames; f++) {
      std::vector<uint8_t> packet = c.Array<uint8_t>(c.U32());
      std::vector<int16_t> want = c.Array<int16_t>(c.U32());
      ASSERT_FALSE(c.bad);
      const uint8_t* end = packet.data() + packet.size();
      AudioBlock b = DecodeAudioBlock(d.get(), packet.data(), end);
      ASSERT_EQ(b.bytes, want.size() * 2) << name;
      EXPECT_EQ(b.next, end) << name << " frame " << f << ": not every word read";
      EXPECT_FALSE(b.damaged) << name;
      int worst = 0;
      for (size_t s = 0; s < want.size(); s++) worst = std::max(worst, abs(b.samples[s] - want[s]));
      EXPECT_LE(worst, 1) << name << " frame " << f;
    }
  }
}

TEST(AudioDecoderCrossFade, FirstFrameWholeThenFadeWithFloorDivision) {
  // 22050 Hz mono: N = 1024, 2 / sqrt(N) = 1/16, V = 128 bytes, so n = 64 faded values.
  DecoderPtr d(CreateAudioDecoder(22050, 1, kAudioDct));
  ASSERT_TRUE(d);
  std::vector<uint8_t> loud = DcFrame(d.get(), {Field(-16000)});
  std::vector<uint8_t> quiet = DcFrame(d.get(), {Field(0)});

  AudioBlock b = DecodeAudioBlock(d.get(), loud.data(), loud.data() + loud.size());
  ASSERT_EQ(b.bytes, 2048u - 128u);  // 15/16 of the frame; the rest comes with the next one
  for (uint32_t i = 0; i < b.bytes / 2; i++) ASSERT_EQ(b.samples[i], -1000) << i;

  b = DecodeAudioBlock(d.get(), quiet.data(), quiet.data() + quiet.size());
  ASSERT_EQ(b.bytes, 1920u);
  EXPECT_EQ(b.samples[0], -1000);
  EXPECT_EQ(b.samples[1], -985);  // -1000 x 63 / 64 = -984.375, rounded down
  for (int i = 0; i < 64; i++) {
    int expect = (-1000 * (64 - i)) / 64 - ((-1000 * (64 - i)) % 64 != 0 ? 1 : 0);
    ASSERT_EQ(b.samples[i], expect) << i;
  }
  for (uint32_t i = 64; i < 960; i++) ASSERT_EQ(b.samples[i], 0) << i;
}

TEST(AudioDecoderCrossFade, StereoChannelsTakeNeighbouringWeights) {
  // 8000 Hz stereo DCT: two transforms of 512, 2 / sqrt(512) = 1 / (8 sqrt 2), V = 128 bytes.
  DecoderPtr d(CreateAudioDecoder(8000, 2, kAudioDct));
  ASSERT_TRUE(d);
  // Coefficient 0 of 8000 sqrt 2 would be 1000 exactly; 11314 gives 1000.0 within rounding.
  std::vector<uint8_t> first = DcFrame(d.get(), {Field(-11314), Field(11314)});
  std::vector<uint8_t> second = DcFrame(d.get(), {Field(0), Field(0)});
  AudioBlock b = DecodeAudioBlock(d.get(), first.data(), first.data() + first.size());
  ASSERT_EQ(b.samples[0], -1000);
  ASSERT_EQ(b.samples[1], 1000);
  b = DecodeAudioBlock(d.get(), second.data(), second.data() + second.size());
  EXPECT_EQ(b.samples[0], -1000);  // left, weight 64/64
  EXPECT_EQ(b.samples[1], 984);    // right, weight 63/64: 984.375 rounded down
  EXPECT_EQ(b.samples[2], -969);   // left, weight 62/64: -968.75 rounded down
  EXPECT_EQ(b.samples[63], 15);    // right, weight 1/64
  EXPECT_EQ(b.samples[64], 0);
}

TEST(AudioDecoderCrossFade, SilentRunsLeaveOnlyTheLeadingCoefficients) {
  DecoderPtr d(CreateAudioDecoder(44100, 1, kAudioRealFft));
  ASSERT_TRUE(d);
  // Real FFT, N = 2048: coefficient 1 is the alternating term, (-1)^j x value / 2 x 2 / sqrt(N).
  std::vector<uint8_t> f = DcFrame(d.get(), {Field(0)});
  TestBits b;
  b.Put(Field(4525), 29);  // 4525 / 2 x 2 / sqrt(2048) = 99.99
  b.Put(Field(-9051), 29);
  for (uint32_t k = 0; k < d->bandCount; k++) b.Put(255, 8);  // huge scales, never used
  for (uint32_t j = 2; j < 2048; j += 8) {
    b.Put(0, 1);
    b.Put(0, 4);
  }
  std::vector<uint8_t> p = b.Packet();
  AudioBlock out = DecodeAudioBlock(d.get(), p.data(), p.data() + p.size());
  EXPECT_EQ(out.next, p.data() + p.size());
  for (uint32_t i = 0; i < out.bytes / 2; i++) ASSERT_EQ(out.samples[i], i % 2 ? 300 : -100) << i;
}

// Whatever a packet holds, decoding stays inside it and yields bounded samples.
TEST(AudioDecoderDamage, TruncatedEmptyAndRandomPackets) {
  DecoderPtr d(CreateAudioDecoder(44100, 2, kAudioDct));
  ASSERT_TRUE(d);
  std::vector<uint8_t> whole = DcFrame(d.get(), {Field(-16000), Field(16000)});
  for (size_t cut = 0; cut < whole.size(); cut += 4) {
    std::vector<uint8_t> part(whole.begin(), whole.begin() + cut);
    const uint8_t* data = part.empty() ? nullptr : part.data();
    AudioBlock b = DecodeAudioBlock(d.get(), data, data + part.size());
    EXPECT_TRUE(b.damaged) << cut;
    EXPECT_EQ(b.next, data + part.size()) << cut;
    EXPECT_EQ(b.bytes, 8192u - 512u);
  }
  uint8_t dummy[4] = {0};
  AudioBlock backwards = DecodeAudioBlock(d.get(), dummy + 4, dummy);
  EXPECT_TRUE(backwards.damaged);
  EXPECT_EQ(backwards.next, dummy + 4);

  uint32_t seed = 99;
  const AudioVariant variants[] = {kAudioDct, kAudioRealFft};
  for (AudioVariant v : variants) {
    for (uint32_t rate : {8000u, 22050u, 44100u}) {
      for (uint32_t ch : {1u, 2u}) {
        DecoderPtr r(CreateAudioDecoder(rate, ch, v));
        ASSERT_TRUE(r);
        for (int k = 0; k < 20; k++) {
          std::vector<uint8_t> junk(64 + k * 97);
          for (uint8_t& x : junk) {
            seed = seed * 1664525u + 1013904223u;
            x = (uint8_t)(seed >> 24);
          }
          const uint8_t* p = junk.data();
          const uint8_t* end = p + junk.size();
          while (p < end) {
            AudioBlock b = DecodeAudioBlock(r.get(), p, end);
            ASSERT_GT(b.next, p);
            ASSERT_LE(b.next, end);
            p = b.next;
          }
        }
      }
    }
  }
}
