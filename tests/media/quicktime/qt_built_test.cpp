// Movies of the test-side writer: the codecs, sample tables and edit lists that qtmux does not
// make, each checked against values worked out here from the published layouts.
#include <gtest/gtest.h>
#include <string.h>

#include "tests/media/quicktime/qt_test_support.h"

using qtbuild::Bytes;
using qtbuild::Tag;

namespace {

uint32_t g_seed = 12345;
uint8_t Random8() {
  g_seed = g_seed * 1103515245u + 12345u;
  return (uint8_t)(g_seed >> 16);
}

qtbuild::Track VideoTrack(const char* format, uint16_t w, uint16_t h, uint16_t depth) {
  qtbuild::Track t;
  t.video = true;
  t.format = Tag(format);
  t.width = w;
  t.height = h;
  t.depth = depth;
  return t;
}

// A sample of a solid colour (R, G, B = k, 2k, 3k) in 'raw ' 24-bit.
Bytes SolidRgb(uint16_t w, uint16_t h, uint8_t k) {
  Bytes b;
  for (int i = 0; i < w * h; i++) {
    b.push_back(k);
    b.push_back((uint8_t)(2 * k));
    b.push_back((uint8_t)(3 * k));
  }
  return b;
}

class QtBuilt : public ::testing::Test {
 protected:
  qeltest::ScratchFolder folder_{"qtbuilt"};
  std::string Save(const qtbuild::Movie& m, const char* name = "built.mov") {
    return qttest::Save(folder_, name, qtbuild::Build(m));
  }
};

TEST_F(QtBuilt, Argb32KeepsItsAlpha) {
  qtbuild::Movie m;
  qtbuild::Track t = VideoTrack("raw ", 7, 5, 32);
  for (int f = 0; f < 3; f++) {
    Bytes s(7 * 5 * 4);
    for (uint8_t& b : s) b = Random8();
    t.samples.push_back(s);
    t.durations.push_back(20);
  }
  m.tracks.push_back(t);
  QtMovieReader* r = QTFileOpen(Save(m).c_str(), 0, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->hasAlpha, 1);
  EXPECT_EQ(r->rateNumerator, 30u);  // 3 frames x 600 over 60
  EXPECT_EQ(r->rateDenominator, 1u);
  for (int f = 0; f < 3; f++) {
    ASSERT_EQ(QTFileGet(r), 0);
    const Bytes& s = t.samples[f];
    for (int i = 0; i < 7 * 5; i++) {
      const uint8_t* p = r->pixels + i * 4;
      ASSERT_TRUE(p[0] == s[i * 4 + 3] && p[1] == s[i * 4 + 2] && p[2] == s[i * 4 + 1] &&
                  p[3] == s[i * 4])
          << "frame " << f << " pixel " << i;
    }
  }
  QTFileClose(r);
}

TEST_F(QtBuilt, SignedChromaYuv2ShowsWhat2vuyShows) {
  // One 4:2:2 picture of odd width stored both ways: 'yuv2' is Y0 U Y1 V with the chroma as
  // signed values, '2vuy' is U Y0 V Y1 in offset form.
  const uint16_t w = 9, h = 4;
  Bytes uyvy, yuv2;
  for (int row = 0; row < h; row++)
    for (int pair = 0; pair < (w + 1) / 2; pair++) {
      uint8_t u = Random8(), y0 = Random8(), v = Random8(), y1 = Random8();
      uyvy.insert(uyvy.end(), {u, y0, v, y1});
      yuv2.insert(yuv2.end(), {y0, (uint8_t)(u ^ 0x80), y1, (uint8_t)(v ^ 0x80)});
    }
  std::vector<uint8_t> pictures[2];
  const char* formats[2] = {"2vuy", "yuv2"};
  for (int k = 0; k < 2; k++) {
    qtbuild::Movie m;
    qtbuild::Track t = VideoTrack(formats[k], w, h, 24);
    t.samples.push_back(k == 0 ? uyvy : yuv2);
    t.durations.push_back(1);
    m.tracks.push_back(t);
    QtMovieReader* r = QTFileOpen(Save(m, formats[k]).c_str(), 0, 0);
    ASSERT_NE(r, nullptr) << formats[k];
    pictures[k] = qttest::ReadFrames(r, 1);
    QTFileClose(r);
  }
  ASSERT_EQ(pictures[0].size(), (size_t)w * h * 4);
  EXPECT_TRUE(pictures[0] == pictures[1]);
  // Grey (chroma 128) shows its studio-range level in every channel, opaque.
  for (size_t i = 0; i < pictures[0].size(); i += 4) EXPECT_EQ(pictures[0][i + 3], 255);
}

TEST_F(QtBuilt, PaddedRowsAreFollowed) {
  // Rows of 12 bytes padded to 16, as some writers align them: the division of the sample
  // by the height gives the row bytes.
  qtbuild::Movie m;
  qtbuild::Track t = VideoTrack("raw ", 4, 3, 24);
  Bytes s;
  for (int row = 0; row < 3; row++) {
    Bytes r = SolidRgb(4, 1, (uint8_t)(10 + row));
    s.insert(s.end(), r.begin(), r.end());
    s.insert(s.end(), 4, 0xEE);
  }
  t.samples.push_back(s);
  t.durations.push_back(1);
  m.tracks.push_back(t);
  QtMovieReader* r = QTFileOpen(Save(m).c_str(), 0, 0);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(QTFileGet(r), 0);
  EXPECT_EQ(r->frameValue, 48u);
  for (int row = 0; row < 3; row++)
    for (int x = 0; x < 4; x++) {
      const uint8_t* p = r->pixels + row * r->pitch + x * 4;
      EXPECT_TRUE(p[2] == 10 + row && p[1] == 2 * (10 + row) && p[0] == 3 * (10 + row));
    }
  QTFileClose(r);
}

// Frame n shows the sample under n x duration / frames, found here by walking the samples.
uint32_t ShownSample(const std::vector<uint32_t>& durations, uint64_t time) {
  uint64_t start = 0;
  for (uint32_t s = 0; s < durations.size(); s++) {
    if (time < start + durations[s]) return s;
    start += durations[s];
  }
  return (uint32_t)durations.size() - 1;
}

TEST_F(QtBuilt, FramesFollowTheSampleTimes) {
  struct Case {
    std::vector<uint32_t> durations;
    uint32_t samplesPerChunk;
    bool co64;
    bool longTimes;
  };
  const Case cases[] = {
      {{1, 1, 1, 9, 1, 1}, 1, false, false},              // samples skipped and one repeated
      {{5, 0, 5, 7, 3, 3, 3, 3, 1, 30}, 4, true, false},  // a sample of no duration, chunk runs
      // Times past 32 bits (version 1 headers): 4e9 + 3e9 + 4e9 + 1 units.
      {{4000000000u, 3000000000u, 4000000000u, 1}, 3, false, true},
  };
  for (const Case& c : cases) {
    qtbuild::Movie m;
    m.timeScale = 600;
    m.longTimes = c.longTimes;
    qtbuild::Track t = VideoTrack("raw ", 4, 2, 24);
    t.mediaTimeScale = 600;
    t.samplesPerChunk = c.samplesPerChunk;
    t.co64 = c.co64;
    for (size_t s = 0; s < c.durations.size(); s++) t.samples.push_back(SolidRgb(4, 2, (uint8_t)(s + 1)));
    t.durations = c.durations;
    m.tracks.push_back(t);
    uint64_t total = 0;
    for (uint32_t d : c.durations) total += d;
    QtMovieReader* r = QTFileOpen(Save(m).c_str(), 0, 0);
    ASSERT_NE(r, nullptr);
    uint32_t n = (uint32_t)c.durations.size();
    for (uint32_t f = 0; f < n + 2; f++) {
      ASSERT_EQ(QTFileGet(r), 0);
      uint32_t s = ShownSample(c.durations, (uint64_t)f * total / n);
      EXPECT_EQ(r->pixels[2], s + 1) << "frame " << f;
      EXPECT_EQ(r->frameValue, 24u);
    }
    // Back to a frame in the middle.
    QTFileGoto(r, n / 2);
    QTFileGet(r);
    EXPECT_EQ(r->pixels[2], ShownSample(c.durations, (uint64_t)(n / 2) * total / n) + 1);
    QTFileClose(r);
  }
}

TEST_F(QtBuilt, EditListsPlaceTheMedia) {
  struct Case {
    std::vector<qtbuild::Edit> edits;
    std::vector<int> shown;  // per frame: the sample shown, -1 for the black of an empty edit
  };
  // Three samples of 5 units each, movie and media at 10 units a second.
  const Case cases[] = {
      {{{6, -1}, {15, 0}}, {-1, 0, 1}},          // starts late: frames at 0, 7 and 14
      {{{10, 5}}, {1, 1, 2}},                    // starts inside: media 5, 8 and 11
      {{{5, 0}, {5, -1}, {5, 10}}, {0, -2, 2}},  // a gap in the middle keeps the picture
  };
  for (bool longTimes : {false, true})
  for (const Case& c : cases) {
    qtbuild::Movie m;
    m.longTimes = longTimes;
    m.timeScale = 10;
    qtbuild::Track t = VideoTrack("raw ", 4, 2, 24);
    t.mediaTimeScale = 10;
    for (int s = 0; s < 3; s++) {
      t.samples.push_back(SolidRgb(4, 2, (uint8_t)(s + 1)));
      t.durations.push_back(5);
    }
    t.edits = c.edits;
    m.tracks.push_back(t);
    QtMovieReader* r = QTFileOpen(Save(m).c_str(), 0, 0);
    ASSERT_NE(r, nullptr);
    int last = -1;
    for (size_t f = 0; f < c.shown.size(); f++) {
      ASSERT_EQ(QTFileGet(r), 0);
      int want = c.shown[f] == -2 ? last : c.shown[f];
      EXPECT_EQ(r->pixels[2], want + 1) << "frame " << f;
      last = want;
    }
    QTFileClose(r);
  }
}

TEST_F(QtBuilt, PhotoJpegIsRefusedWithoutTheStillKit) {
  // A real JPEG picture (made by ImageMagick) in a 'jpeg' track: this build has no still-image
  // kit to decode it, so the movie is refused like any other codec that is not read.
  std::vector<uint8_t> jpeg;
  ASSERT_TRUE(qttest::ReadMaterial("still.jpg", &jpeg));
  ASSERT_GT(jpeg.size(), 100u);
  qtbuild::Movie m;
  qtbuild::Track t = VideoTrack("jpeg", 64, 48, 24);
  t.samples.push_back(jpeg);
  t.durations.push_back(1);
  m.tracks.push_back(t);
  EXPECT_EQ(QTFileOpen(Save(m).c_str(), 0, 0), nullptr);
}

// ---- Sound ------------------------------------------------------------------------------------

// Stereo 16-bit test values: a ramp on the left, its mirror on the right.
std::vector<int16_t> Values(uint32_t frames) {
  std::vector<int16_t> v;
  for (uint32_t i = 0; i < frames; i++) {
    v.push_back((int16_t)(i * 523 - 30000));
    v.push_back((int16_t)(30000 - i * 311));
  }
  return v;
}

struct FormCase {
  const char* name;
  const char* format;
  uint16_t version, bits;
  uint32_t lpcmFlags;
  bool littleEnda;      // an 'enda' atom inside a 'wave' atom says little-endian
  uint32_t storedBits;  // as stored
  bool storedLittle, storedSigned;
  uint32_t outBits;
};

const FormCase kForms[] = {
    {"twos 16", "twos", 0, 16, 0, false, 16, false, true, 16},
    {"sowt 16", "sowt", 0, 16, 0, false, 16, true, true, 16},
    {"NONE 16", "NONE", 0, 16, 0, false, 16, false, true, 16},
    {"NONE 8", "NONE", 0, 8, 0, false, 8, false, false, 8},
    {"raw 8", "raw ", 0, 8, 0, false, 8, false, false, 8},
    {"twos 8", "twos", 0, 8, 0, false, 8, false, true, 8},
    {"twos 32 v1", "twos", 1, 32, 0, false, 32, false, true, 16},
    {"in24", "in24", 1, 24, 0, false, 24, false, true, 16},
    {"in24 enda", "in24", 1, 24, 0, true, 24, true, true, 16},
    {"lpcm 16 LE", "lpcm", 2, 16, 4 | 8, false, 16, true, true, 16},
    {"lpcm 24 BE", "lpcm", 2, 24, 2 | 4 | 8, false, 24, false, true, 16},
    {"lpcm 32 LE", "lpcm", 2, 32, 4 | 8, false, 32, true, true, 16},
    {"lpcm 8 unsigned", "lpcm", 2, 8, 8, false, 8, false, false, 8},
    {"lpcm 8 signed", "lpcm", 2, 8, 4 | 8, false, 8, false, true, 8},
};

// The stored bytes of a value: its top bits in the stored width, the lower bits filled with a
// pattern the delivered 16 bits must not show.
void Store(Bytes* b, int16_t v, const FormCase& c) {
  uint32_t bytes = c.storedBits / 8;
  uint32_t word;
  if (bytes == 1) word = (uint32_t)(uint8_t)((v >> 8) + (c.storedSigned ? 0 : 128));
  else word = (uint32_t)(uint16_t)v << (8 * (bytes - 2)) | (bytes > 2 ? 0x5A5A5A5Au >> (8 * (6 - bytes)) : 0);
  for (uint32_t i = 0; i < bytes; i++) {
    uint32_t shift = c.storedLittle ? 8 * i : 8 * (bytes - 1 - i);
    b->push_back((uint8_t)(word >> shift));
  }
}

Bytes Delivered(const std::vector<int16_t>& v, uint32_t outBits) {
  Bytes b;
  for (int16_t s : v) {
    if (outBits == 8) {
      b.push_back((uint8_t)((s >> 8) + 128));
    } else {
      b.push_back((uint8_t)s);
      b.push_back((uint8_t)((uint16_t)s >> 8));
    }
  }
  return b;
}

qtbuild::Track SoundTrack(const FormCase& c, const std::vector<int16_t>& v, uint32_t rate) {
  qtbuild::Track t;
  t.video = false;
  t.format = Tag(c.format);
  t.version = c.version;
  t.bits = c.bits;
  t.channels = 2;
  t.rate = rate;
  t.mediaTimeScale = rate;
  t.lpcmFlags = c.lpcmFlags;
  for (int16_t s : v) Store(&t.pcm, s, c);
  if (c.littleEnda)
    t.descriptionExtra = qtbuild::Atom("wave", qtbuild::Atom("enda", Bytes{0, 1}));
  return t;
}

TEST_F(QtBuilt, EveryIntegerFormIsDeliveredAsTheSoundInputTakesIt) {
  const std::vector<int16_t> v = Values(5000);
  for (const FormCase& c : kForms) {
    SCOPED_TRACE(c.name);
    qtbuild::Movie m;
    m.tracks.push_back(SoundTrack(c, v, 11025));
    m.tracks.back().framesPerChunk = 777;
    QtSoundReader* r = QTSFileOpen(Save(m).c_str(), 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->bits, c.outBits);
    EXPECT_EQ(r->channels, 2u);
    EXPECT_EQ(r->sampleRate, 11025u);
    EXPECT_EQ(r->duration, 5000u);
    Bytes want = Delivered(v, c.outBits);
    EXPECT_TRUE(qttest::ReadSound(r, want.size(), 1001) == want);
    QTSFileClose(r);
  }
}

TEST_F(QtBuilt, OtherSoundFormsAreRefused) {
  struct Refused {
    const char* name;
    FormCase form;
    uint16_t channels;
  };
  const Refused cases[] = {
      {"lpcm float", {"", "lpcm", 2, 32, 1 | 8, false, 32, true, true, 16}, 2},
      {"lpcm planar", {"", "lpcm", 2, 16, 4 | 8 | 32, false, 16, true, true, 16}, 2},
      {"lpcm 16 unsigned", {"", "lpcm", 2, 16, 8, false, 16, true, false, 16}, 2},
      {"raw 16", {"", "raw ", 0, 16, 0, false, 16, false, false, 16}, 2},
      {"twos 12", {"", "twos", 0, 12, 0, false, 16, false, true, 16}, 2},
      {"ima4", {"", "ima4", 0, 16, 0, false, 16, false, true, 16}, 2},
      {"ulaw", {"", "ulaw", 0, 8, 0, false, 8, false, false, 8}, 2},
      {"three channels", {"", "twos", 0, 16, 0, false, 16, false, true, 16}, 3},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    qtbuild::Movie m;
    qtbuild::Track t = SoundTrack(c.form, Values(300), 8000);
    t.channels = c.channels;
    m.tracks.push_back(t);
    EXPECT_EQ(QTSFileOpen(Save(m).c_str(), 0), nullptr);
  }
}

TEST_F(QtBuilt, SoundFollowsItsEditsAndChunks) {
  const FormCase& twos = kForms[0];
  const std::vector<int16_t> v = Values(24000);  // three seconds at 8000 a second
  const Bytes all = Delivered(v, 16);
  struct Case {
    const char* name;
    std::vector<qtbuild::Edit> edits;  // movie time scale 1000
    uint32_t framesPerChunk;
    uint32_t silentFrames, firstFrame, frames;
  };
  const Case cases[] = {
      {"one chunk longer than the buffer", {}, 24000, 0, 0, 24000},
      {"half a second of silence first", {{500, -1}, {3000, 0}}, 1000, 4000, 0, 24000},
      {"from the second second on", {{1000, 8000}}, 333, 0, 8000, 8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qtbuild::Movie m;
    m.timeScale = 1000;
    qtbuild::Track t = SoundTrack(twos, v, 8000);
    t.framesPerChunk = c.framesPerChunk;
    t.edits = c.edits;
    m.tracks.push_back(t);
    QtSoundReader* r = QTSFileOpen(Save(m).c_str(), 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->duration, c.silentFrames + c.frames);
    Bytes want((size_t)c.silentFrames * 4, 0);
    want.insert(want.end(), all.begin() + (size_t)c.firstFrame * 4,
                all.begin() + (size_t)(c.firstFrame + c.frames) * 4);
    EXPECT_TRUE(qttest::ReadSound(r, want.size(), 16384) == want);
    // From the middle of the timeline.
    uint32_t mid = QTSFileGoto(r, (int32_t)((c.silentFrames + c.frames) / 16));  // ms at 8 kHz
    EXPECT_EQ(mid, (c.silentFrames + c.frames) / 16 * 8);
    Bytes rest = qttest::ReadSound(r, want.size() - (size_t)mid * 4, 4000);
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), want.begin() + (size_t)mid * 4));
    QTSFileClose(r);
  }
}

TEST_F(QtBuilt, SilenceAtTheEndAndLargeTimes) {
  qtbuild::Movie m;
  m.tracks.push_back(SoundTrack(kForms[4], Values(100), 48000));  // 8-bit
  QtSoundReader* r = QTSFileOpen(Save(m).c_str(), 0);
  ASSERT_NE(r, nullptr);
  uint8_t buf[300];
  EXPECT_EQ(QTSFileGet(r, buf, sizeof buf), 200u);
  memset(buf, 1, sizeof buf);
  EXPECT_EQ(QTSFileGet(r, buf, 5), 5u);  // never more than asked
  EXPECT_EQ(buf[0], 0x80);
  EXPECT_EQ(buf[4], 0x80);
  EXPECT_EQ(buf[5], 1);
  // 2e9 ms at 48 kHz passes 32 bits on the way; the position stops at the end.
  EXPECT_EQ(QTSFileGoto(r, 2000000000), 100u);
  EXPECT_EQ(QTSFileGoto(r, -5), 0u);
  EXPECT_EQ(r->samplesLeft, 100u);
  QTSFileClose(r);
}

TEST_F(QtBuilt, SoundTracksAreChosenByNumber) {
  qtbuild::Movie m;
  qtbuild::Track video = VideoTrack("raw ", 4, 2, 24);
  for (int s = 0; s < 5; s++) {
    video.samples.push_back(SolidRgb(4, 2, 1));
    video.durations.push_back(120);
  }
  m.tracks.push_back(video);
  m.tracks.push_back(SoundTrack(kForms[0], Values(900), 8000));
  m.tracks.push_back(SoundTrack(kForms[4], Values(700), 8000));
  std::string name = Save(m);
  const struct {
    int32_t track;
    uint32_t bits, duration;
  } cases[] = {{0, 16, 900}, {1, 16, 900}, {2, 8, 700}, {-3, 16, 900}};
  for (const auto& c : cases) {
    QtSoundReader* r = QTSFileOpen(name.c_str(), c.track);
    ASSERT_NE(r, nullptr) << c.track;
    EXPECT_EQ(r->bits, c.bits);
    EXPECT_EQ(r->duration, c.duration);
    EXPECT_EQ(r->videoRate, 5u * 600);  // video samples x the movie's time scale
    QTSFileClose(r);
  }
  EXPECT_EQ(QTSFileOpen(name.c_str(), 3), nullptr);
  QtMovieReader* v = QTFileOpen(name.c_str(), 0, 0);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->hasSound, 1);
  QTFileClose(v);
}

}  // namespace
