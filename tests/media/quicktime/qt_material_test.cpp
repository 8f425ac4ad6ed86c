// Movies made by GStreamer's qtmux from a photograph pan, a sox tone and espeak-ng speech, read
// back against what went into the muxer (converted by numpy in qt_expected.py).
#include <gtest/gtest.h>
#include <string.h>

#include "tests/media/quicktime/qt_test_support.h"

using qttest::Material;
using qttest::ReadMaterial;

namespace {

struct PanCase {
  const char* movie;
  const char* expected;
  int width, height;
};

const PanCase kPans[] = {
    {"pan_rgb.mov", "pan_rgb.bgra", 150, 100},    // 'raw ' 24-bit, rows padded by GStreamer
    {"pan_uyvy.mov", "pan_uyvy.bgra", 160, 120},  // '2vuy'
};
const uint32_t kPanFrames = 12;

TEST(QtMaterial, PansReadBackFrameForFrame) {
  for (const PanCase& c : kPans) {
    SCOPED_TRACE(c.movie);
    std::vector<uint8_t> expected;
    ASSERT_TRUE(ReadMaterial(c.expected, &expected));
    size_t frame = (size_t)c.width * c.height * 4;
    ASSERT_EQ(expected.size(), frame * kPanFrames);
    QtMovieReader* r = QTFileOpen(Material(c.movie).c_str(), 0, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->width, c.width);
    EXPECT_EQ(r->height, c.height);
    EXPECT_EQ(r->pitch, c.width * 4);
    EXPECT_EQ(r->depth, 32);
    EXPECT_EQ(r->frames, kPanFrames);
    EXPECT_EQ(r->rateNumerator, 15u);
    EXPECT_EQ(r->rateDenominator, 1u);
    EXPECT_EQ(r->hasAlpha, 0);
    EXPECT_EQ(r->hasSound, 0);
    EXPECT_EQ(r->colourTable, nullptr);
    std::vector<uint8_t> got = qttest::ReadFrames(r, kPanFrames);
    ASSERT_EQ(got.size(), expected.size());
    for (uint32_t i = 0; i < kPanFrames; i++)
      EXPECT_EQ(memcmp(got.data() + i * frame, expected.data() + i * frame, frame), 0)
          << "frame " << i;
    // The middle, then the start again: each get after a goto draws the frame asked for.
    for (uint32_t k : {6u, 11u, 0u, 5u}) {
      QTFileGoto(r, k);
      ASSERT_EQ(QTFileGet(r), 0);
      EXPECT_EQ(memcmp(r->pixels, expected.data() + k * frame, frame), 0) << "goto " << k;
      EXPECT_GE(r->frameValue, (uint32_t)(c.width * c.height * 2));
    }
    QTFileClose(r);
  }
}

struct ToneCase {
  const char* movie;
  const char* expected;
  uint32_t bits;
};

const ToneCase kTones[] = {
    {"tone_twos.mov", "tone_twos.out", 16},  // big-endian signed
    {"tone_sowt.mov", "tone_sowt.out", 16},  // little-endian signed
    {"tone_u8.mov", "tone_u8.out", 8},       // 'raw ' 8-bit unsigned
    {"tone_s8.mov", "tone_s8.out", 8},       // 'sowt' 8-bit signed
    {"tone_s24.mov", "tone_s24.out", 16},    // 24-bit, delivered as its top 16 bits
};

TEST(QtMaterial, TonesReadBackSampleForSample) {
  for (const ToneCase& c : kTones) {
    SCOPED_TRACE(c.movie);
    std::vector<uint8_t> expected;
    ASSERT_TRUE(ReadMaterial(c.expected, &expected));
    QtSoundReader* r = QTSFileOpen(Material(c.movie).c_str(), 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->sampleRate, 22050u);
    EXPECT_EQ(r->channels, 2u);
    EXPECT_EQ(r->bits, c.bits);
    EXPECT_EQ(r->bytesPerFrame, c.bits / 8 * 2);
    EXPECT_EQ(r->sourceBytes, expected.size());
    EXPECT_EQ(r->duration, expected.size() / r->bytesPerFrame);
    EXPECT_EQ(r->videoRate, 0u);
    std::vector<uint8_t> got = qttest::ReadSound(r, expected.size());
    EXPECT_TRUE(got == expected);
    // Past the end: 16 bytes of silence a call.
    uint8_t tail[64];
    memset(tail, 0x55, sizeof tail);
    ASSERT_EQ(QTSFileGet(r, tail, sizeof tail), 16u);
    for (int i = 0; i < 16; i++) EXPECT_EQ(tail[i], c.bits == 8 ? 0x80 : 0);
    EXPECT_EQ(tail[16], 0x55);
    // The middle: 750 ms is sample 16537 (rounded down).
    ASSERT_EQ(QTSFileGoto(r, 750), 16537u);
    EXPECT_EQ(r->samplesLeft, r->duration - 16537);
    size_t from = 16537u * r->bytesPerFrame;
    got = qttest::ReadSound(r, expected.size() - from, 1000);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin() + from) &&
                got.size() == expected.size() - from);
    // Beyond the end the position stops at the duration.
    EXPECT_EQ(QTSFileGoto(r, 1 << 30), r->duration);
    EXPECT_EQ(r->samplesLeft, 0u);
    QTSFileClose(r);
  }
}

TEST(QtMaterial, SpeechWithPictureGivesBoth) {
  std::vector<uint8_t> sound, pictures;
  ASSERT_TRUE(ReadMaterial("speech_twos.out", &sound));
  ASSERT_TRUE(ReadMaterial("pan_rgb.bgra", &pictures));
  QtMovieReader* v = QTFileOpen(Material("speech.mov").c_str(), 0, 0);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->hasSound, 1);
  EXPECT_EQ(v->frames, kPanFrames);
  // The speech is longer than the pan: the pictures spread over the movie's whole duration,
  // and the last frames keep the last picture.
  std::vector<uint8_t> got = qttest::ReadFrames(v, 1);
  EXPECT_EQ(memcmp(got.data(), pictures.data(), got.size()), 0);
  QTFileClose(v);

  QtSoundReader* s = QTSFileOpen(Material("speech.mov").c_str(), 1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->channels, 1u);
  EXPECT_EQ(s->bits, 16u);
  EXPECT_EQ(s->sampleRate, 22050u);
  EXPECT_GT(s->videoRate, 0u);
  EXPECT_EQ(s->sourceBytes, sound.size());
  EXPECT_TRUE(qttest::ReadSound(s, sound.size()) == sound);
  QTSFileClose(s);
  // There is one sound track only.
  EXPECT_EQ(QTSFileOpen(Material("speech.mov").c_str(), 2), nullptr);
}

TEST(QtMaterial, OtherCodecsAndMissingTracksAreRefused) {
  // 10-bit 4:2:2 and PNG pictures are not read; Photo-JPEG is refused as well while the
  // build has no still-image kit to decode it.
  EXPECT_EQ(QTFileOpen(Material("pan_v210.mov").c_str(), 0, 0), nullptr);
  EXPECT_EQ(QTFileOpen(Material("pan_png.mov").c_str(), 0, 0), nullptr);
  // A sound-only movie has no pictures, a picture-only one no sound.
  EXPECT_EQ(QTFileOpen(Material("tone_twos.mov").c_str(), 0, 0), nullptr);
  EXPECT_EQ(QTSFileOpen(Material("pan_rgb.mov").c_str(), 0), nullptr);
  EXPECT_EQ(QTFileOpen(Material("no such movie.mov").c_str(), 0, 0), nullptr);
  EXPECT_EQ(QTSFileOpen(Material("tone_twos.pcm").c_str(), 0), nullptr);
}

}  // namespace
