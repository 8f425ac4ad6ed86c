// The audio encoder's stages: the 29-bit float field, the PCM window and its byte accounting, the
// quantiser search and its floor, silent frames and the track limits.
#include <gtest/gtest.h>
#include <math.h>

#include <memory>
#include <vector>

#include "codec/audio/audio_decoder.h"
#include "codec/audio/audio_frame_internal.h"
#include "encoder/audio/audio_encoder.h"
#include "encoder/audio/audio_encoder_internal.h"

namespace {

struct EncoderDeleter {
  void operator()(AudioEncoder* e) const { DestroyAudioEncoder(e); }
};
using EncoderPtr = std::unique_ptr<AudioEncoder, EncoderDeleter>;

struct DecoderDeleter {
  void operator()(AudioDecoder* d) const { DestroyAudioDecoder(d); }
};
using DecoderPtr = std::unique_ptr<AudioDecoder, DecoderDeleter>;

}  // namespace

TEST(AudioEncoderFloat29, FieldsAndTheirValues) {
  struct Row {
    float x;
    uint32_t e, m, sign;
  };
  const Row rows[] = {
      {1.5f, 2, 3u << 20, 0},            // 1.5 rounds to 2: exponent 2, mantissa 1.5 x 2^21
      {0.0f, 0, 0, 0},
      {-0.0f, 0, 0, 0},
      {0.5f, 0, 1u << 22, 0},            // 0.5 rounds to 0 (halves to even): exponent 0
      {2.5f, 2, 5u << 20, 0},            // 2.5 rounds to 2
      {-3.75f, 3, 15u << 18, 1},        // -3.75 rounds to -4: exponent 3
      {8388607.0f, 23, 8388607, 0},
      {1e9f, 23, 8388607, 0},            // beyond the field: the largest it holds
      {-1e9f, 23, 8388607, 1},
  };
  for (const Row& r : rows) {
    const uint32_t f = AudioFloat29Field(r.x);
    EXPECT_EQ(f & 31, r.e) << r.x;
    EXPECT_EQ((f >> 5) & 0x7FFFFF, r.m) << r.x;
    EXPECT_EQ(f >> 28, r.sign) << r.x;
  }
  // Values the field holds come back exactly; others to within half a unit of the mantissa.
  const float values[] = {1.5f, 0.3f, 0.6f, 2.5f, -77.125f, 123456.7f, -2097151.0f, 1e-5f};
  for (float v : values) {
    const float back = AudioFloat29Value(AudioFloat29Field(v));
    EXPECT_NEAR(back, v, fabsf(v) * 1.2e-7f + 6e-8f) << v;
  }
}

TEST(AudioEncoderTrack, TracksTheFormatCannotHoldAreRefused) {
  EXPECT_FALSE(AudioEncoderAccepts(0, 1));
  EXPECT_FALSE(AudioEncoderAccepts(65536, 1));  // would not fit the track format's 16 bits
  EXPECT_FALSE(AudioEncoderAccepts(96000, 2));
  EXPECT_FALSE(AudioEncoderAccepts(44100, 0));
  EXPECT_FALSE(AudioEncoderAccepts(44100, 3));
  EXPECT_TRUE(AudioEncoderAccepts(65535, 2));
  EXPECT_EQ(CreateAudioEncoder(96000, 2, true), nullptr);
  EXPECT_EQ(CreateAudioEncoder(0, 1, false), nullptr);
  EncoderPtr top(CreateAudioEncoder(65535, 2, false));
  EXPECT_TRUE(top);
  EXPECT_TRUE(AudioCompressionIsDct(99));
  EXPECT_FALSE(AudioCompressionIsDct(100));
  EXPECT_EQ(AudioCompressionQuality(142), 42u);
}

TEST(AudioEncoderWindow, BytesTakenAndConsumedFrameByFrame) {
  // 44100 Hz stereo DCT: two transforms of 2048, B = 8192, V = 512.
  EncoderPtr e(CreateAudioEncoder(44100, 2, true));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->transforms, 2u);
  EXPECT_EQ(e->transformLength, 2048u);
  std::vector<uint8_t> out(AudioEncoderFrameCapacity(e.get()));
  EXPECT_EQ(out.size(), 8192u + 4096u);
  uint32_t room, used;
  int16_t* slot = AudioEncoderPcmSlot(e.get(), &room);
  EXPECT_EQ(slot, e->window);
  EXPECT_EQ(room, 8192u);
  // Too small a buffer: nothing happens, the next call is still the first frame.
  EXPECT_EQ(EncodeAudioBlock(e.get(), 8192, 0, out.data(), (uint32_t)out.size() - 1, &used), 0u);
  EXPECT_EQ(used, 0u);
  EXPECT_EQ(e->firstFrame, 1u);

  const uint32_t total = 8192 + 7680 + 1000;  // two full frames' worth, then a short remainder
  EXPECT_GT(EncodeAudioBlock(e.get(), 8192, 0, out.data(), (uint32_t)out.size(), &used), 0u);
  EXPECT_EQ(used, 7680u);
  slot = AudioEncoderPcmSlot(e.get(), &room);
  EXPECT_EQ(slot, e->window + 256);  // behind the 512 bytes kept
  EXPECT_EQ(room, 7680u);
  EncodeAudioBlock(e.get(), 7680, 0, out.data(), (uint32_t)out.size(), &used);
  EXPECT_EQ(used, 7680u);
  EncodeAudioBlock(e.get(), 1000, 0, out.data(), (uint32_t)out.size(), &used);
  EXPECT_EQ(used, 1512u);  // the last frame reports only what is still outstanding
  EXPECT_EQ(e->pcmConsumed, (uint64_t)total);
  EncodeAudioBlock(e.get(), 0, 0, out.data(), (uint32_t)out.size(), &used);
  EXPECT_EQ(used, 0u);
}

// A silent frame: coefficients 0 and 1 are 29-bit zeros, every run has width 0, and the runs
// take the longest table entries.
TEST(AudioEncoderFrame, SilentFramesHaveTheirExactSize) {
  struct Row {
    uint32_t rate, channels;
    bool dct;
    uint32_t bits;
  };
  const Row rows[] = {
      {44100, 2, true, 2 + 2 * (58 + 8 * 25 + 4 * 9)},  // N = 2048: four runs of 64 groups
      {44100, 2, false, 58 + 8 * 25 + 8 * 9},           // N = 4096: eight runs
      {22050, 1, true, 2 + 58 + 8 * 23 + 2 * 9},        // N = 1024: two runs
      {8000, 1, false, 58 + 8 * 18 + 9},                // N = 512: one run
  };
  for (const Row& r : rows) {
    EncoderPtr e(CreateAudioEncoder(r.rate, r.channels, r.dct));
    ASSERT_TRUE(e);
    DecoderPtr d(CreateAudioDecoder(r.rate, r.channels, r.dct ? kAudioDct : kAudioRealFft));
    std::vector<uint8_t> out(AudioEncoderFrameCapacity(e.get()));
    uint32_t room, used;
    for (int frame = 0; frame < 3; frame++) {
      int16_t* slot = AudioEncoderPcmSlot(e.get(), &room);
      memset(slot, 0, room);
      const uint32_t bytes = EncodeAudioBlock(e.get(), room, 7, out.data(), (uint32_t)out.size(), &used);
      EXPECT_EQ(bytes, (r.bits + 31) / 32 * 4) << r.rate << " frame " << frame;
      AudioBlock b = DecodeAudioBlock(d.get(), out.data(), out.data() + bytes);
      EXPECT_EQ(b.next, out.data() + bytes);
      for (uint32_t i = 0; i < b.bytes / 2; i++) ASSERT_EQ(b.samples[i], 0);
    }
  }
}

TEST(AudioEncoderBands, SearchAndFloor) {
  EncoderPtr e(CreateAudioEncoder(22050, 1, true));
  ASSERT_TRUE(e);
  const uint32_t n = e->transformLength;
  for (uint32_t i = 0; i < n; i++) e->analysis[i] = 1000.3f + 17.1f * (float)(i % 7);
  float allowed[kAudioMaxBands];
  uint8_t choice[kAudioMaxBands];
  // No noise allowed at all: even q = 0 leaves an error, so the choice is 0 and the floor
  // decides: the band floor plus the quality, in steps of 0.664 dB.
  for (float& a : allowed) a = 0.0f;
  ChooseBandQuantisers(e.get(), allowed, 5.0f, choice);
  for (uint32_t k = 0; k < e->bandCount; k++) {
    const float x = e->bandFloor[k] + 5.0f;
    EXPECT_EQ(choice[k], (uint32_t)lrintf((x + 0.3319f) * 1.5060241f)) << "band " << k;
  }
  // Any error allowed: the search ends at 255 and the floor leaves it alone.
  for (float& a : allowed) a = 1e30f;
  ChooseBandQuantisers(e.get(), allowed, 5.0f, choice);
  for (uint32_t k = 0; k < e->bandCount; k++) EXPECT_EQ(choice[k], 255) << "band " << k;
  // In between: unless the floor decided, the search ends on a step within the allowance.
  for (float& a : allowed) a = 1e5f;
  ChooseBandQuantisers(e.get(), allowed, 0.0f, choice);
  uint32_t searched = 0;
  for (uint32_t k = 0; k < e->bandCount; k++) {
    auto error = [&](uint32_t q) {
      double s = 0;
      for (uint32_t i = 2 * e->bandBounds[k]; i < 2 * e->bandBounds[k + 1]; i++) {
        const float v = e->analysis[i];
        const double r = (double)QuantiseAudioValue(v * kAudioBandStep[q]) * kAudioBandScale[q] - v;
        s += r * r;
      }
      return s;
    };
    const float x = e->bandFloor[k];
    if (choice[k] == (uint32_t)lrintf((x + 0.3319f) * 1.5060241f)) continue;
    searched++;
    EXPECT_GE((float)choice[k] * 0.664f, x) << "band " << k;
    EXPECT_LE(error(choice[k]), 1e5 * 1.001) << "band " << k;
  }
  EXPECT_GT(searched, 10u);
}

// Quality 99 lifts the zeroing threshold by 198 dB: nothing but coefficients 0 and 1 survives.
TEST(AudioEncoderFrame, Quality99KeepsPracticallyNothing) {
  EncoderPtr e(CreateAudioEncoder(44100, 1, true));
  ASSERT_TRUE(e);
  std::vector<uint8_t> out(AudioEncoderFrameCapacity(e.get()));
  uint32_t room, used;
  int16_t* slot = AudioEncoderPcmSlot(e.get(), &room);
  for (uint32_t i = 0; i < room / 2; i++) slot[i] = (int16_t)(20000 * sin(i * 0.05) + 3000 * sin(i * 1.1));
  const uint32_t bytes = EncodeAudioBlock(e.get(), room, 99, out.data(), (uint32_t)out.size(), &used);
  // Every run of a frame of zeros: 2 + 58 + 8 K + four 9-bit runs.
  EXPECT_EQ(bytes, (2u + 58 + 8 * 25 + 4 * 9 + 31) / 32 * 4);
}

// Any rate the format holds and any content, loud noise included: every frame fits the stated
// capacity and the decoder reads exactly the words the encoder wrote.
TEST(AudioEncoderFrame, ExtremeRatesAndContentStayWithinCapacity) {
  uint32_t seed = 7;
  for (uint32_t rate : {1u, 100u, 7999u, 22049u, 44100u, 65535u}) {
    for (uint32_t ch : {1u, 2u}) {
      for (bool dct : {true, false}) {
        EncoderPtr e(CreateAudioEncoder(rate, ch, dct));
        ASSERT_TRUE(e);
        DecoderPtr d(CreateAudioDecoder(rate, ch, dct ? kAudioDct : kAudioRealFft));
        std::vector<uint8_t> out(AudioEncoderFrameCapacity(e.get()));
        for (int frame = 0; frame < 4; frame++) {
          uint32_t room, used;
          int16_t* slot = AudioEncoderPcmSlot(e.get(), &room);
          for (uint32_t i = 0; i < room / 2; i++) {
            seed = seed * 1664525u + 1013904223u;
            slot[i] = frame == 1 ? (int16_t)((i / 3) % 2 ? 32767 : -32768) : (int16_t)(seed >> 16);
          }
          const uint32_t bytes = EncodeAudioBlock(e.get(), room, 0, out.data(), (uint32_t)out.size(), &used);
          ASSERT_GT(bytes, 0u) << rate;
          AudioBlock b = DecodeAudioBlock(d.get(), out.data(), out.data() + bytes);
          ASSERT_EQ(b.next, out.data() + bytes) << rate << " Hz, " << ch << " ch, dct " << dct;
          ASSERT_FALSE(b.damaged);
        }
      }
    }
  }
}
