// Sound packets as the writer lays them out: the lead of three quarters of a second in the first
// frame, the totals due for the movie, tracks that deliver nothing or end early, and the track
// tables. Packets are read back with the format module; the sound itself is checked against its
// source through zivodump (writer_check.py).
#include <gtest/gtest.h>

#include "codec/audio/audio_geometry.h"
#include "tests/encoder/writer/writer_fixture.h"

namespace {

struct TrackCase {
  const char* what;
  uint32_t rate, channels, compression, num, den;
};

AudioGeometry Geometry(uint32_t rate, uint32_t channels, uint32_t compression) {
  AudioGeometry g;
  ComputeAudioGeometry(rate, channels, compression < 100 ? kAudioDct : kAudioRealFft, false, &g);
  return g;
}

uint32_t StepBytes(uint32_t rate, uint32_t channels, uint32_t compression) {
  AudioGeometry g = Geometry(rate, channels, compression);
  return g.frameBytes - g.overlapBytes;
}

uint64_t Due(uint64_t frames, uint32_t bps, uint32_t num, uint32_t den) {
  return frames * bps * den / num;
}

struct Written {
  std::vector<uint8_t> bytes;
  MovieInfo info;
  std::vector<std::vector<uint32_t>> sizes;  // per frame, per track
};

bool Encode(const std::string& name, uint32_t frames, uint32_t num, uint32_t den,
            std::vector<ZivoTrackDesc> tracks, Written* w) {
  CallbackLog log;
  UseLog(&log);
  EncodeSpec spec;
  spec.output = name;
  spec.rateNum = num;
  spec.rateDen = den;
  spec.tracks = tracks;
  BgraClip clip = CartoonClip(32, 24, frames, 3);
  bool ok = EncodeClip(spec, clip, nullptr) > 0 && log.errors.empty();
  UseLog(nullptr);
  w->bytes = ReadFileBytes(name);
  if (!ok || !ReadMovieInfo(w->bytes, &w->info)) return false;
  for (uint32_t k = 1; k <= w->info.header.frames; k++)
    w->sizes.push_back(FrameAudioSizes(w->bytes, w->info, k));
  return true;
}

}  // namespace

TEST(WriterSound, LeadAndTotals) {
  const TrackCase cases[] = {
      {"44100 stereo", 44100, 2, 4, 25, 1},
      {"8000 mono at 30000/1001", 8000, 1, 104, 30000, 1001},
      {"22050 mono", 22050, 1, 20, 12, 1},
      {"11025 stereo", 11025, 2, 110, 25, 2},
  };
  std::string dir = WorkFolder("lead");
  const uint32_t frames = 20;
  for (const TrackCase& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryTrack track;
    track.pcm = TonePcm(c.rate, c.channels, 3 * c.rate, 440);  // longer than the movie
    Written w;
    ASSERT_TRUE(Encode(dir + "/s.ziv", frames, c.num, c.den,
                       {MemoryTrackDesc(&track, 1, c.rate, c.channels, c.compression)}, &w));
    uint32_t bps = c.rate * c.channels * 2, lead = c.rate * c.channels * 3 / 2;
    uint32_t step = StepBytes(c.rate, c.channels, c.compression);
    uint64_t total = (Due(frames, bps, c.num, c.den) + 3) & ~3ull;
    uint64_t sum = 0, largest = 0;
    for (uint32_t k = 0; k < frames; k++) {
      sum += w.sizes[k][0];
      largest = std::max<uint64_t>(largest, w.sizes[k][0]);
      uint64_t ahead = Due(k, bps, c.num, c.den) + lead;
      ASSERT_GE(sum, std::min(ahead, total)) << "frame " << k + 1 << " carries enough sound";
      ASSERT_LT(sum, ahead + step) << "frame " << k + 1 << " carries no more than it must";
    }
    EXPECT_GE(w.sizes[0][0], std::min<uint64_t>(lead, total)) << "the first frame carries the lead";
    EXPECT_EQ(sum, total) << "the movie holds the sound due for its length";
    EXPECT_EQ(MovieTrackLargestDecoded(w.info, 0), largest);
  }
}

// The read callback's first argument is the handle, and a callback that claims more than it was
// asked for cannot push the writer past its window.
TEST(WriterSound, CallbackArgumentsAndOverclaims) {
  std::string dir = WorkFolder("callback");
  std::string name = dir + "/c.ziv";
  MemoryTrack track;
  track.pcm = TonePcm(22050, 2, 22050, 300);
  track.overstate = 100000;
  ZivoTrackDesc d = MemoryTrackDesc(&track, 5, 22050, 2, 4);
  BgraClip clip = CartoonClip(32, 24, 6, 1);
  ZivoMakeHandle* h = ZivoMake(name.c_str(), 128, 32, 24, 6, 0, 0, 25, 1, 1, &d, 2, nullptr);
  ASSERT_TRUE(h);
  for (const auto& f : clip.frames) ZivoMakePutVideo(h, 2000, 6000, 0, f.data());
  EXPECT_EQ(track.handle, (void*)h);
  ASSERT_GT(ZivoMakeClose(h, 0), 0u);
  std::vector<uint8_t> b = ReadFileBytes(name);
  MovieInfo info;
  ASSERT_TRUE(ReadMovieInfo(b, &info));
  uint64_t sum = 0;
  for (uint32_t k = 1; k <= 6; k++) sum += FrameAudioSizes(b, info, k)[0];
  EXPECT_EQ(sum, 6u * 88200 / 25);
}

// A track whose callback never delivers: its first packet is one coded frame's worth of silence
// (or what the movie is due, if less) and the track ends; a track cut short midway ends the same
// way, with its sound padded to the end of the coded frame it was cut in.
TEST(WriterSound, TracksThatEndEarly) {
  std::string dir = WorkFolder("ending");
  const uint32_t frames = 20;
  struct Case {
    const char* what;
    uint32_t rate, channels, frames;
    size_t limit;
  } cases[] = {
      {"nothing, long movie", 44100, 2, 20, 0},
      {"nothing, movie shorter than a coded frame", 8000, 1, 1, 0},
      {"cut after 30000 bytes", 44100, 2, 20, 30000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryTrack track;
    track.pcm = TonePcm(c.rate, c.channels, 2 * c.rate, 440);
    track.limit = c.limit;
    Written w;
    ASSERT_TRUE(Encode(dir + "/e.ziv", c.frames, 25, 1,
                       {MemoryTrackDesc(&track, 1, c.rate, c.channels, 4)}, &w));
    uint32_t bps = c.rate * c.channels * 2;
    uint64_t total = (Due(c.frames, bps, 25, 1) + 3) & ~3ull;
    uint32_t step = StepBytes(c.rate, c.channels, 4);
    size_t callsAtEnd = track.calls;
    uint64_t sum = 0;
    uint32_t last = 0;  // the last frame with sound
    for (uint32_t k = 0; k < c.frames; k++) {
      sum += w.sizes[k][0];
      if (w.sizes[k][0]) last = k + 1;
    }
    if (c.limit == 0) {
      EXPECT_EQ(w.sizes[0][0], std::min<uint64_t>(Geometry(c.rate, c.channels, 4).frameBytes, total));
      EXPECT_EQ(last, 1u);
      EXPECT_EQ(callsAtEnd, 1u) << "the callback is not asked again";
    } else {
      EXPECT_GE(sum, c.limit);
      EXPECT_LE(sum, c.limit + step);
      EXPECT_LT(last, frames);
      // Every call but the one that came back short got what it asked for.
      EXPECT_EQ(track.at, c.limit);
    }
  }
}

// Sound exactly as long as the movie: the last read comes back short, and what the encoder still
// holds of it is coded all the same, so nothing of the track is lost.
TEST(WriterSound, TrackAsLongAsTheMovie) {
  std::string dir = WorkFolder("exact");
  const TrackCase cases[] = {
      {"44100 stereo", 44100, 2, 4, 25, 1},
      {"22050 mono", 22050, 1, 104, 25, 1},
      {"11025 mono at 12.5", 11025, 1, 0, 25, 2},
  };
  const uint32_t frames = 12;
  for (const TrackCase& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t bps = c.rate * c.channels * 2;
    uint64_t total = Due(frames, bps, c.num, c.den);
    ASSERT_EQ(total % 4, 0u);
    MemoryTrack track;
    track.pcm = TonePcm(c.rate, c.channels, (uint32_t)(total / (2 * c.channels)), 440);
    Written w;
    ASSERT_TRUE(Encode(dir + "/x.ziv", frames, c.num, c.den,
                       {MemoryTrackDesc(&track, 1, c.rate, c.channels, c.compression)}, &w));
    uint64_t sum = 0;
    for (const auto& s : w.sizes) sum += s[0];
    EXPECT_EQ(sum, total);
    EXPECT_EQ(track.at, track.pcm.size());
  }
}

TEST(WriterSound, TrackTables) {
  std::string dir = WorkFolder("tables");
  MemoryTrack a, b;
  a.pcm = TonePcm(44100, 2, 44100, 440);
  b.pcm = TonePcm(11025, 1, 11025, 440);
  ZivoTrackDesc da = MemoryTrackDesc(&a, 7, 44100, 2, 4);
  ZivoTrackDesc db = MemoryTrackDesc(&b, 9, 11025, 1, 104);
  db.bits = 8;  // played at 8 bits; the callback still gives 16-bit samples
  Written w;
  ASSERT_TRUE(Encode(dir + "/t.ziv", 10, 25, 1, {da, db}, &w));
  ASSERT_EQ(w.info.header.trackCount, 2u);
  EXPECT_EQ(MovieTrackId(w.info, 0), 7u);
  EXPECT_EQ(MovieTrackId(w.info, 1), 9u);
  EXPECT_EQ(MovieTrackFormat(w.info, 0), 44100u | Track16Bit | TrackStereo | TrackDct);
  EXPECT_EQ(MovieTrackFormat(w.info, 1), 11025u | TrackFft);
  uint64_t sum = 0;
  for (const auto& s : w.sizes) sum += s[1];
  EXPECT_EQ(sum, 10u * 22050 / 25);
}
