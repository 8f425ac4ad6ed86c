// Transform-coded sound chunks through the movie format's audio decoder: frames made by the
// movie format's encoder, packed into Kestrix chunks, decode exactly as the decoder decodes them
// when called directly, in both variants, mono and stereo, pass after pass.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include "codec/audio/audio_decoder.h"
#include "encoder/audio/audio_encoder.h"
#include "oldformat/kestr_transform.h"
#include "tests/oldformat/test_support.h"

using namespace ksx;

namespace {

struct Coded {
  std::vector<std::vector<uint8_t>> frames;
  std::vector<uint32_t> consumed;  // PCM bytes each frame accounts for
};

const double kPi = 3.14159265358979323846;

// A tone gliding upwards with a quieter second voice, 16-bit, interleaved.
std::vector<int16_t> Music(uint32_t rate, uint32_t channels, uint32_t samples) {
  std::vector<int16_t> pcm;
  for (uint32_t i = 0; i < samples; i++) {
    double t = (double)i / rate;
    double a = sin(2 * kPi * (300 + 400 * t) * t), b = 0.3 * sin(2 * kPi * 1250 * t);
    pcm.push_back((int16_t)(9000 * (a + b)));
    if (channels == 2) pcm.push_back((int16_t)(9000 * (0.5 * a - b)));
  }
  return pcm;
}

Coded Encode(const std::vector<int16_t>& pcm, uint32_t rate, uint32_t channels, bool dct) {
  Coded c;
  AudioEncoder* e = CreateAudioEncoder(rate, channels, dct);
  EXPECT_TRUE(e);
  if (!e) return c;
  std::vector<uint8_t> out(AudioEncoderFrameCapacity(e));
  const uint8_t* src = reinterpret_cast<const uint8_t*>(pcm.data());
  const uint64_t total = pcm.size() * 2;
  uint64_t given = 0, consumedAll = 0;
  while (consumedAll < total) {
    uint32_t room = 0;
    uint8_t* slot = reinterpret_cast<uint8_t*>(AudioEncoderPcmSlot(e, &room));
    uint32_t n = (uint32_t)std::min<uint64_t>(room, total - given);
    memcpy(slot, src + given, n);
    memset(slot + n, 0, room - n);
    given += n;
    uint32_t consumed = 0;
    uint32_t bytes = EncodeAudioBlock(e, n, 4, out.data(), (uint32_t)out.size(), &consumed);
    EXPECT_GT(bytes, 0u);
    if (!bytes || !consumed) break;
    c.frames.emplace_back(out.begin(), out.begin() + bytes);
    c.consumed.push_back(consumed);
    consumedAll += consumed;
  }
  DestroyAudioEncoder(e);
  return c;
}

TEST(KestrTransform, ChunksDecodeAsTheDecoderDoesDirectly) {
  KestrUseMovieAudioDecoder();
  const uint32_t rate = 22050;
  for (bool dct : {true, false}) {
    for (uint32_t channels : {1u, 2u}) {
      SCOPED_TRACE(std::string(dct ? "DCT" : "real FFT") + (channels == 2 ? " stereo" : " mono"));
      const std::vector<int16_t> pcm = Music(rate, channels, rate);
      const Coded coded = Encode(pcm, rate, channels, dct);
      ASSERT_GT(coded.frames.size(), 6u);

      // The decoder called directly, frame after frame.
      std::vector<uint8_t> direct;
      AudioDecoder* d = CreateAudioDecoder(rate, channels, dct ? kAudioDct : kAudioRealFft);
      ASSERT_TRUE(d);
      for (const auto& fr : coded.frames) {
        AudioBlock b = DecodeAudioBlock(d, fr.data(), fr.data() + fr.size());
        ASSERT_FALSE(b.damaged);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(b.samples);
        direct.insert(direct.end(), p, p + b.bytes);
      }
      DestroyAudioDecoder(d);

      // Three coded frames to a chunk (the last chunk takes what is left), one chunk per frame.
      File f;
      f.width = 4;
      f.height = 4;
      f.trackWords[4] = rate | KestrTrackHasSound | KestrTrackCompressed | KestrTrackSixteen |
                        (channels == 2 ? (uint32_t)KestrTrackStereo : 0u) |
                        (dct ? (uint32_t)KestrTrackDct : (uint32_t)KestrTrackFft);
      for (size_t i = 0; i < coded.frames.size(); i += 3) {
        std::vector<uint8_t> data;
        uint32_t u = 0;
        for (size_t j = i; j < std::min(i + 3, coded.frames.size()); j++) {
          data.insert(data.end(), coded.frames[j].begin(), coded.frames[j].end());
          u += coded.consumed[j];
        }
        Frame fr;
        fr.sound[4] = CompressedChunk(u, data);
        f.frames.push_back(fr);
      }
      const std::vector<uint8_t> bytes = Build(f);
      KestrHandle* h = kt::OpenBytes(bytes);
      ASSERT_TRUE(h);
      const int frames = (int)f.frames.size();
      std::vector<uint8_t> first = kt::PlaySound(h, 4, frames);
      std::vector<uint8_t> second = kt::PlaySound(h, 4, frames);
      KestrClose(h);
      EXPECT_EQ(first, direct);
      EXPECT_EQ(second, first) << "a second pass starts the decoder afresh";

      // And it is the music: the decoded samples follow the source (loosely: the real-FFT
      // variant keeps little more than the mix of two channels that differ; anything wrong in
      // the chunk handling would be near or below 0 dB).
      const int16_t* out = reinterpret_cast<const int16_t*>(first.data());
      size_t n = std::min(pcm.size(), first.size() / 2);
      double signal = 0, noise = 0;
      for (size_t i = 0; i < n; i++) {
        signal += (double)pcm[i] * pcm[i];
        noise += ((double)out[i] - pcm[i]) * ((double)out[i] - pcm[i]);
      }
      EXPECT_GT(10 * log10(signal / std::max(noise, 1.0)), 3.0);
    }
  }
  KestrSetTransformCodec(nullptr);
}

}  // namespace
