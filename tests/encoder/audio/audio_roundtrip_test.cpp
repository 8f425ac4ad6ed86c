// Round trips of real sound (sox and espeak-ng) through the encoder and the decoder, driven the way
// the movie writer and the player drive them. This program checks lengths and framing and writes
// the decoded sound; audio_snr.py then measures it against the source with numpy.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codec/audio/audio_decoder.h"
#include "encoder/audio/audio_encoder.h"
#include "tests/encoder/audio/audio_wav.h"

namespace {

// These names are the first part of the WAV names the test opens, as in "speech_22050_2.wav". A
// sound that can't be read ends the whole test, so a class added here needs a file for every rate,
// in mono and in stereo.
const char* const kClasses[] = {"sine", "sweep", "white", "pink", "silence", "square", "speech"};
const uint32_t kRates[] = {8000, 11025, 22050, 44100};
const uint32_t kQualities[] = {0, 4, 12, 40};

// The two vectors run in step: consumed[i] is how many input bytes, not samples, frames[i] stands
// for.
struct Coded {
  std::vector<std::vector<uint8_t>> frames;
  std::vector<uint32_t> consumed;
};

// Feeds the sound block by block until the encoder has accounted for all of it. When no encoder
// can be made the result has no frames, which the caller checks for.
Coded Encode(const WavSound& s, bool dct, uint32_t quality) {
  Coded c;
  AudioEncoder* e = CreateAudioEncoder(s.rate, s.channels, dct);
  if (!e) return c;
  std::vector<uint8_t> buf(AudioEncoderFrameCapacity(e));
  const uint8_t* pcm = (const uint8_t*)s.samples.data();
  const uint64_t total = s.samples.size() * 2;
  // Two counts are kept because the encoder may take in more than a frame accounts for. Copying
  // follows given, while the loop ends on consumed, so once the input has run out further calls
  // with n of 0 bring out what is still held.
  uint64_t given = 0, consumed = 0;
  while (consumed < total) {
    uint32_t room;
    int16_t* slot = AudioEncoderPcmSlot(e, &room);
    const uint32_t n = (uint32_t)std::min<uint64_t>(room, total - given);
    memcpy(slot, pcm + given, n);
    given += n;
    uint32_t used = 0;
    const uint32_t bytes = EncodeAudioBlock(e, n, quality, buf.data(), (uint32_t)buf.size(), &used);
    // A call that accounts for nothing would keep the loop going forever, so it ends here. Frames
    // must also be whole 4-byte words. Stopping early leaves the decoded sound short, and the
    // caller's length check then fails.
    if (bytes == 0 || bytes % 4 != 0 || used == 0) break;
    c.frames.emplace_back(buf.begin(), buf.begin() + bytes);
    c.consumed.push_back(used);
    consumed += used;
  }
  DestroyAudioEncoder(e);
  return c;
}

}  // namespace

TEST(AudioRoundTrip, RealSoundEveryRateBothVariantsSeveralQualities) {
  FILE* results = fopen("roundtrip/results.csv", "w");
  ASSERT_TRUE(results) << "no roundtrip folder";
  for (const char* cls : kClasses) {
    for (uint32_t rate : kRates) {
      for (uint32_t ch : {1u, 2u}) {
        const std::string name = std::string(cls) + "_" + std::to_string(rate) + "_" + std::to_string(ch);
        WavSound s;
        ASSERT_TRUE(ReadWav("audio_material/" + name + ".wav", &s)) << name;
        ASSERT_EQ(s.rate, rate);
        ASSERT_EQ(s.channels, ch);
        for (bool dct : {true, false}) {
          for (uint32_t q : kQualities) {
            SCOPED_TRACE(name + (dct ? " dct q" : " fft q") + std::to_string(q));
            Coded c = Encode(s, dct, q);
            ASSERT_FALSE(c.frames.empty());
            AudioDecoder* d = CreateAudioDecoder(rate, ch, dct ? kAudioDct : kAudioRealFft);
            ASSERT_TRUE(d);
            // All frames of the track back to back, as the packets of a movie hold them; each
            // call takes what its frame accounts for.
            std::vector<uint8_t> packet;
            // Without gaps between frames, a decoder that reads one byte too many or too few ends
            // at the wrong place and is caught at that very frame.
            for (auto& f : c.frames) packet.insert(packet.end(), f.begin(), f.end());
            std::vector<int16_t> out;
            const uint8_t* p = packet.data();
            const uint8_t* end = p + packet.size();
            size_t bytes = 0;
            for (size_t i = 0; i < c.frames.size(); i++) {
              AudioBlock b = DecodeAudioBlock(d, p, end);
              bytes += c.frames[i].size();
              ASSERT_EQ(b.next, packet.data() + bytes) << "frame " << i << " read a different length";
              ASSERT_FALSE(b.damaged);
              // A block may decode to more than its frame stands for, but never to less. Only the
              // consumed part is kept: with 1000 bytes consumed, 500 samples are appended and the
              // rest is dropped, so the total can match the input exactly.
              ASSERT_LE(c.consumed[i], b.bytes);
              out.insert(out.end(), b.samples, b.samples + c.consumed[i] / 2);
              p = b.next;
            }
            DestroyAudioDecoder(d);
            ASSERT_EQ(out.size(), s.samples.size()) << "decoded length differs from the input's";
            const std::string outName = "roundtrip/" + name + (dct ? "_dct_" : "_fft_") + std::to_string(q) + ".raw";
            ASSERT_TRUE(WriteWholeFile(outName, out.data(), out.size() * 2));
            // The columns are name, class, rate, channels, variant, quality, coded bytes, source
            // WAV and decoded file.
            fprintf(results, "%s,%s,%u,%u,%s,%u,%zu,audio_material/%s.wav,%s\n", name.c_str(), cls,
                    rate, ch, dct ? "dct" : "fft", q, packet.size(), name.c_str(), outName.c_str());
          }
        }
      }
    }
  }
  fclose(results);
}
