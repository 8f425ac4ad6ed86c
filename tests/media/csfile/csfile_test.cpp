// The compressed-sound writer: chunks written per frame and read back by the older format's own
// chunk decoder (bit-exact at lossless levels, within the threshold at lossy ones), transform-coded
// chunks through whole Kestrix files and the audio decoder, the stated cases, and the pass rules
// (lead-in, loop, repeat) with inputs that end early.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "include/qelutil.h"
#include "oldformat/kestr_format.h"
#include "oldformat/kestr_sound.h"
#include "tests/oldformat/ksx_writer.h"

namespace {

const double kPi = 3.14159265358979323846;

std::string TempName(const std::string& leaf) {
  return "/tmp/qel_csfile_" + std::to_string((long)getpid()) + "_" + leaf;
}

void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; i++) v.push_back((uint8_t)(x >> (8 * i)));
}

// A PCM WAV of the given samples (bytes as stored).
std::string MakeWave(const std::string& leaf, uint32_t rate, uint32_t bits, uint32_t channels,
                     const std::vector<uint8_t>& pcm) {
  std::vector<uint8_t> v = {'R', 'I', 'F', 'F'};
  Put32(v, 36 + (uint32_t)pcm.size());
  v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(v, 16);
  uint32_t fb = bits * channels / 8;
  v.insert(v.end(), {1, 0, (uint8_t)channels, 0});
  Put32(v, rate);
  Put32(v, rate * fb);
  v.insert(v.end(), {(uint8_t)fb, 0, (uint8_t)bits, 0, 'd', 'a', 't', 'a'});
  Put32(v, (uint32_t)pcm.size());
  v.insert(v.end(), pcm.begin(), pcm.end());
  std::string name = TempName(leaf);
  FILE* f = fopen(name.c_str(), "wb");
  fwrite(v.data(), 1, v.size(), f);
  fclose(f);
  return name;
}

// Music-like sound: two tones, a slow sweep and some noise, at the given format.
std::vector<uint8_t> Music(uint32_t rate, uint32_t bits, uint32_t channels, double seconds,
                           double noise = 0.02) {
  std::mt19937 rng(9);
  std::normal_distribution<double> n(0, noise);
  std::vector<uint8_t> out;
  uint32_t frames = (uint32_t)(rate * seconds);
  for (uint32_t i = 0; i < frames; i++) {
    double t = (double)i / rate;
    for (uint32_t c = 0; c < channels; c++) {
      double v = 0.3 * sin(2 * kPi * (220 + 110 * c) * t) + 0.2 * sin(2 * kPi * (600 + 400 * t) * t) + n(rng);
      v = v > 0.99 ? 0.99 : v < -0.99 ? -0.99 : v;
      if (bits == 16) {
        int16_t s = (int16_t)lrint(v * 32767);
        out.push_back((uint8_t)s);
        out.push_back((uint8_t)((uint16_t)s >> 8));
      } else {
        out.push_back((uint8_t)lrint(128 + v * 127));
      }
    }
  }
  return out;
}

// The bytes of a file, which is then removed.
std::vector<uint8_t> TakeFile(const std::string& name) {
  std::vector<uint8_t> bytes;
  FILE* in = fopen(name.c_str(), "rb");
  for (int c; in && (c = fgetc(in)) != EOF;) bytes.push_back((uint8_t)c);
  if (in) fclose(in);
  remove(name.c_str());
  return bytes;
}

struct Written {
  std::vector<std::vector<uint8_t>> chunks;  // whole chunks, length word included
  std::vector<uint32_t> sound;               // the record's last sound bytes per put
};

// Opens `wave` at `level`, puts one chunk per request and splits the output into its chunks.
Written Encode(const std::string& wave, int32_t level, const std::vector<uint32_t>& requests,
               int32_t leadIn = 0, int32_t length = 0, int32_t loop = 0, int32_t repeat = 0,
               CSFileRecord** keep = nullptr) {
  Written w;
  std::string out = TempName("chunks");
  QelFileHandle* f = QelFileCreate(65536, out.c_str());
  EXPECT_TRUE(f);
  CSFileRecord* r = CSFileOpen(wave.c_str(), level, loop, repeat, leadIn, length, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  EXPECT_TRUE(r);
  if (!r) return w;
  CSFileSetOutput(r, f);
  uint64_t total = 0;
  for (uint32_t n : requests) {
    CSFilePut(r, n);
    w.sound.push_back(r->lastSoundBytes);
    total += r->lastChunkBytes;
    EXPECT_EQ(r->lastChunkBytes % 4, 0u);
  }
  EXPECT_EQ(r->totalChunkBytes, total);
  if (keep) {
    *keep = r;
  } else {
    CSFileClose(r);
  }
  QelFileClose(f);
  std::vector<uint8_t> bytes = TakeFile(out);
  for (size_t at = 0; at + 4 <= bytes.size();) {
    uint32_t len = KestrLoad32(&bytes[at]);
    EXPECT_GE(len, 8u);
    EXPECT_LE(at + len, bytes.size());
    if (len < 8 || at + len > bytes.size()) break;
    w.chunks.emplace_back(bytes.begin() + (long)at, bytes.begin() + (long)(at + len));
    at += len;
  }
  return w;
}

std::vector<uint8_t> Decode(const std::vector<uint8_t>& chunk, bool* damaged) {
  std::vector<uint32_t> scratch(KestrSoundScratchWords);
  uint32_t u = KestrLoad32(&chunk[4]);
  std::vector<uint8_t> out(u);
  uint32_t n = KestrDecompressAudio(&chunk[8], (uint32_t)chunk.size() - 8, u, scratch.data(),
                                    out.data(), u, damaged);
  out.resize(n);
  return out;
}

int32_t SampleAt(const std::vector<uint8_t>& pcm, size_t i, bool sixteen) {
  return sixteen ? (int16_t)(uint16_t)(pcm[2 * i] | pcm[2 * i + 1] << 8) : pcm[i];
}

TEST(CSFileLevels, DifferenceChunksDecodeWithinTheThreshold) {
  struct Format {
    uint32_t rate, bits, channels;
  } formats[] = {{8000, 8, 1}, {11025, 16, 1}, {22050, 8, 2}, {11025, 16, 2}};
  for (const Format& fm : formats) {
    std::vector<uint8_t> pcm = Music(fm.rate, fm.bits, fm.channels, 1.0);
    std::string wave = MakeWave("lv.wav", fm.rate, fm.bits, fm.channels, pcm);
    const uint32_t fb = fm.bits * fm.channels / 8;
    // Frames of 1/15 s, and one of a single sample frame.
    std::vector<uint32_t> requests(16, fm.rate / 15 * fb);
    requests.insert(requests.begin() + 3, fb);
    for (int32_t level : {0, 5, 9, 10, 15, 35, 57, 72, 99, 150}) {
      SCOPED_TRACE("format " + std::to_string(fm.rate) + "/" + std::to_string(fm.bits) + "/" +
                   std::to_string(fm.channels) + " level " + std::to_string(level));
      CSFileRecord* r = nullptr;
      Written w = Encode(wave, level, requests, 0, 0, 0, 0, &r);
      ASSERT_TRUE(r);
      const bool transform = r->transformCoder != nullptr;
      const uint32_t threshold = r->threshold, mask = r->mask;
      CSFileClose(r);
      ASSERT_FALSE(transform);  // these rates and sizes never take the transform coder
      std::vector<uint8_t> decoded;
      for (size_t i = 0; i < w.chunks.size(); i++) {
        bool damaged = false;
        std::vector<uint8_t> d = Decode(w.chunks[i], &damaged);
        ASSERT_FALSE(damaged);
        ASSERT_EQ(d.size(), w.sound[i]);
        decoded.insert(decoded.end(), d.begin(), d.end());
      }
      ASSERT_EQ(decoded.size(), pcm.size());
      const bool sixteen = fm.bits == 16;
      size_t samples = pcm.size() / (sixteen ? 2 : 1);
      if (mask == (sixteen ? 0xFFFFu : 0xFFu)) {
        EXPECT_EQ(decoded, pcm);  // lossless
      } else {
        uint32_t worst = 0, changed = 0;
        for (size_t i = 0; i < samples; i++) {
          uint32_t e = (uint32_t)abs(SampleAt(decoded, i, sixteen) - SampleAt(pcm, i, sixteen));
          worst = e > worst ? e : worst;
          changed += e != 0;
        }
        EXPECT_LE(worst, threshold);
        EXPECT_GT(changed, 0u);
      }
    }
  }
}

TEST(CSFileLevels, MasksThresholdsAndCoder) {
  std::string w16 = MakeWave("a.wav", 22050, 16, 1, Music(22050, 16, 1, 0.2));
  std::string w16low = MakeWave("b.wav", 11025, 16, 1, Music(11025, 16, 1, 0.2));
  std::string w8 = MakeWave("c.wav", 11025, 8, 1, Music(11025, 8, 1, 0.2));
  struct Case {
    const std::string* wave;
    int32_t level;
    bool transform;
    uint32_t quality, mask, threshold;
  } cases[] = {
      {&w16, 104, true, 4, 0xFFFF, 1},
      {&w16low, 104, false, 4, 0xFFFF, 1},
      {&w16, 35, false, 35, 0xFFF0, 40},
      {&w8, 57, false, 57, 0xF8, 7},
      {&w8, 199, false, 99, 0xE0, 24 + (32 - 24) * 9 / 10},
      {&w16, -15, false, 0, 0xFFFF, 0},  // a negative level counts as 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    CSFileRecord* r = CSFileOpen(c.wave->c_str(), c.level, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->transformCoder != nullptr, c.transform);
    EXPECT_EQ(r->quality, c.quality);
    EXPECT_EQ(r->mask, c.mask);
    EXPECT_EQ(r->threshold, c.threshold);
    EXPECT_EQ(r->silence, *c.wave == w8 ? 0x80808080u : 0u);
    CSFileClose(r);
  }
  EXPECT_FALSE(CSFileOpen(TempName("none.wav").c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr));
}

TEST(CSFileChunks, OneSampleFrameAndLeadIn) {
  std::vector<uint8_t> pcm = Music(22050, 16, 2, 0.5);
  std::string wave = MakeWave("st.wav", 22050, 16, 2, pcm);
  Written w = Encode(wave, 0, {4});
  ASSERT_EQ(w.chunks.size(), 1u);
  const std::vector<uint8_t>& c = w.chunks[0];
  ASSERT_EQ(KestrLoad32(&c[4]), 4u);
  // Bits: 1, stereo, 16-bit, four absent trees, then right high, right low, left high, left low.
  uint64_t bits = 0;
  for (size_t i = 8; i < c.size() && i < 16; i++) bits |= (uint64_t)c[i] << (8 * (i - 8));
  EXPECT_EQ(bits & 0x7F, 0x07u);
  EXPECT_EQ((bits >> 7) & 0xFF, pcm[3]);
  EXPECT_EQ((bits >> 15) & 0xFF, pcm[2]);
  EXPECT_EQ((bits >> 23) & 0xFF, pcm[1]);
  EXPECT_EQ((bits >> 31) & 0xFF, pcm[0]);
  bool damaged = false;
  EXPECT_EQ(Decode(c, &damaged), std::vector<uint8_t>(pcm.begin(), pcm.begin() + 4));

  // A 100 ms lead-in at 22050 Hz 16-bit stereo: 8820 bytes of silence, then all of the sound.
  std::vector<uint32_t> requests(20, 6000);
  w = Encode(wave, 0, requests, 100);
  std::vector<uint8_t> decoded;
  for (auto& ch : w.chunks) {
    std::vector<uint8_t> d = Decode(ch, &damaged);
    decoded.insert(decoded.end(), d.begin(), d.end());
  }
  ASSERT_EQ(decoded.size(), 8820 + pcm.size());
  EXPECT_EQ(std::vector<uint8_t>(decoded.begin(), decoded.begin() + 8820), std::vector<uint8_t>(8820, 0));
  EXPECT_EQ(std::vector<uint8_t>(decoded.begin() + 8820, decoded.end()), pcm);
  // Without repeat the chunks stop once the pass is complete.
  EXPECT_EQ(w.sound.back(), 0u);
  EXPECT_EQ(w.chunks.size(), (8820 + pcm.size() + 5999) / 6000);
}

TEST(CSFilePasses, LoopRepeatAndInputsThatEndEarly) {
  std::vector<uint8_t> pcm = Music(8000, 8, 1, 0.1);  // 800 bytes
  std::string wave = MakeWave("short.wav", 8000, 8, 1, pcm);
  bool damaged = false;
  auto decodeAll = [&](const Written& w) {
    std::vector<uint8_t> all;
    for (auto& c : w.chunks) {
      std::vector<uint8_t> d = Decode(c, &damaged);
      all.insert(all.end(), d.begin(), d.end());
    }
    return all;
  };
  // Loop input with a pass of 250 ms: the input runs three times and a bit.
  Written w = Encode(wave, 0, std::vector<uint32_t>(10, 300), 0, 250, 1, 0);
  std::vector<uint8_t> all = decodeAll(w);
  ASSERT_EQ(all.size(), 2000u);
  for (size_t i = 0; i < all.size(); i++) ASSERT_EQ(all[i], pcm[i % 800]) << i;
  // Repeat: passes of lead-in (50 ms = 400 bytes of 0x80) and the sound, again and again.
  w = Encode(wave, 0, std::vector<uint32_t>(12, 500), 50, 0, 0, 1);
  all = decodeAll(w);
  ASSERT_EQ(all.size(), 6000u);
  for (size_t i = 0; i < all.size(); i++) {
    size_t at = i % 1200;
    ASSERT_EQ(all[i], at < 400 ? 0x80 : pcm[at - 400]) << i;
  }
  // No loop, a pass longer than the input: the rest is silence, then the chunks stop.
  w = Encode(wave, 0, std::vector<uint32_t>(5, 400), 0, 200, 0, 0);
  all = decodeAll(w);
  ASSERT_EQ(all.size(), 1600u);
  EXPECT_EQ(std::vector<uint8_t>(all.begin(), all.begin() + 800), pcm);
  EXPECT_EQ(std::vector<uint8_t>(all.begin() + 800, all.end()), std::vector<uint8_t>(800, 0x80));
  // An empty input looped, and repeated, must still come back.
  std::string empty = MakeWave("empty.wav", 8000, 8, 1, {});
  w = Encode(empty, 0, std::vector<uint32_t>(3, 100), 0, 100, 1, 1);
  all = decodeAll(w);
  EXPECT_EQ(all, std::vector<uint8_t>(300, 0x80));
  w = Encode(empty, 0, std::vector<uint32_t>(3, 100), 0, 0, 1, 1);
  EXPECT_TRUE(w.chunks.empty());
  // The transform coder with a short input: chunks end when the sound has been coded.
  std::vector<uint8_t> tone = Music(22050, 16, 1, 0.1);
  std::string twave = MakeWave("tone.wav", 22050, 16, 1, tone);
  w = Encode(twave, 104, std::vector<uint32_t>(20, 2940));
  EXPECT_FALSE(w.chunks.empty());
  uint64_t u = 0;
  for (auto& c : w.chunks) u += KestrLoad32(&c[4]);
  EXPECT_GE(u, tone.size());
  EXPECT_LE(u, tone.size() + 4096);
  EXPECT_EQ(w.sound.back(), 0u);
}

// Transform-coded chunks in a Kestrix file, read back through the sound input (the older format's
// reader with the movie format's audio decoder), kept in step with the frames by the totals.
TEST(CSFileTransform, KestrixFileThroughTheSoundInput) {
  const uint32_t rate = 22050, frameTime = 40;  // 25 frames a second
  std::vector<uint8_t> pcm = Music(rate, 16, 2, 2.0, 0.0);
  std::string wave = MakeWave("music.wav", rate, 16, 2, pcm);
  std::string out = TempName("chunks.bin");
  QelFileHandle* f = QelFileCreate(65536, out.c_str());
  CSFileRecord* r = CSFileOpen(wave.c_str(), 104, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->transformCoder);
  CSFileSetOutput(r, f);
  const uint32_t frames = 50;
  std::vector<uint32_t> lengths;
  for (uint32_t k = 1; k <= frames; k++) {
    uint64_t due = (uint64_t)rate * 4 * frameTime * k / 1000;
    uint64_t want = due > r->totalSoundBytes ? due - r->totalSoundBytes : 0;
    CSFilePut(r, (uint32_t)want);
    lengths.push_back(r->lastChunkBytes);
    // Never behind the frames by more than one coded frame.
    EXPECT_GE(r->totalSoundBytes + 4096, due);
  }
  CSFileClose(r);
  QelFileClose(f);
  std::vector<uint8_t> bytes = TakeFile(out);

  ksx::File k;
  k.frameTime = frameTime;
  k.trackWords[0] = rate | KestrTrackStereo | KestrTrackSixteen | KestrTrackHasSound |
                    KestrTrackCompressed | KestrTrackDct;
  ksx::Picture blank;
  blank.width = blank.height = 8;
  blank.px.assign(64, 0);
  size_t at = 0;
  for (uint32_t i = 0; i < frames; i++) {
    ksx::Frame fr;
    fr.runs = ksx::EncodeBlocks(blank, i ? &blank : nullptr, false);
    if (lengths[i]) {
      fr.sound[0].assign(bytes.begin() + (long)at, bytes.begin() + (long)(at + lengths[i]));
      at += lengths[i];
    }
    k.frames.push_back(fr);
  }
  std::string ksx = TempName("music.ksx");
  ASSERT_TRUE(ksx::WriteFileBytes(ksx, ksx::Build(k)));
  SFileRecord* s = SFileOpen(ksx.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_TRUE(s);
  std::vector<uint8_t> got, buf(8192);
  for (uint32_t n; (n = SFileGet(s, buf.data(), 8192)) > 0;) got.insert(got.end(), buf.begin(), buf.begin() + n);
  SFileClose(s);
  remove(ksx.c_str());
  ASSERT_GE(got.size(), pcm.size() - 4096);
  // The coder's output against the source: a signal-to-noise floor.
  double signal = 0, noise = 0;
  size_t n = std::min(got.size(), pcm.size()) / 2;
  for (size_t i = 0; i < n; i++) {
    double a = SampleAt(pcm, i, true), b = SampleAt(got, i, true);
    signal += a * a;
    noise += (a - b) * (a - b);
  }
  double snr = 10 * log10(signal / (noise + 1));
  // About 14.5 dB, as the same coder gives through the movie encoder on such material.
  EXPECT_GT(snr, 12.0) << got.size() << " bytes";
  EXPECT_LT(snr, 1000.0) << "the decoded sound is the source itself";
}

}  // namespace
