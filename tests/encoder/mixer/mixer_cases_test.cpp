// The mixer's cases on movies made by the movie writer: keep, drop, replace and add tracks, the
// delays, a rate override, an input inside another file and a revision "h" input. Each output
// is compared with its input piece by piece (video of every frame and kept sound packets byte
// for byte, keyframe bits, tables), and left in mixer-work/cases with a manifest line, from which
// mixer_check.py decodes it with zivodump and runs the independent container checker on it.
#include <gtest/gtest.h>

#include <stdio.h>

#include "tests/encoder/mixer/mixer_fixture.h"

namespace {

// An output track: an input track kept (its index), or the sound of a descriptor.
struct Out {
  int input;        // -1 for a new track
  int desc;         // the descriptor behind a new track
};

struct Desc {
  uint32_t id;
  const char* wav;  // null: no read callback
};

struct Case {
  const char* name;
  std::vector<Desc> descs;
  int32_t delay;
  uint32_t rateNumerator, rateDenominator;  // asked for
  uint32_t headerNumerator;                 // what the header must say over 1
  uint32_t offset;
  bool revisionH;
  std::vector<Out> tracks;
  uint32_t silence;                         // zero bytes before the new tracks' sound
};

// Each new track is due the movie's length at the rate in use, in whole 4 bytes.
uint64_t DueBytes(uint32_t frames, uint32_t bytesPerSecond, uint32_t num, uint32_t den) {
  uint64_t due = (uint64_t)frames * bytesPerSecond * den / num;
  return (due + 3) & ~(uint64_t)3;
}

}  // namespace

TEST(MixerCases, Table) {
  const uint32_t kTwoFrames = 2 * 44100 / 25;  // 22050 Hz mono, two frames at 25 a second
  const Case cases[] = {
      {"keep", {{9, nullptr}}, 0, 0, 0, 25, 0, false, {{0, -1}, {1, -1}}, 0},
      {"drop", {{1, nullptr}}, 0, 0, 0, 25, 0, false, {{1, -1}}, 0},
      {"replace", {{2, "chirp_22050_1.wav"}}, 0, 0, 0, 25, 0, false, {{0, -1}, {-1, 0}}, 0},
      {"add", {{7, "speech_44100_2.wav"}}, 0, 0, 0, 25, 0, false, {{0, -1}, {1, -1}, {-1, 0}}, 0},
      {"all", {{7, "speech_44100_2.wav"}, {1, nullptr}, {2, "chirp_22050_1.wav"}}, 0, 0, 0, 25, 0,
       false, {{-1, 2}, {-1, 0}}, 0},
      {"delay1", {{2, "chirp_22050_1.wav"}}, 1, 0, 0, 25, 0, false, {{0, -1}, {-1, 0}}, 0},
      {"delay3", {{2, "chirp_22050_1.wav"}}, 3, 0, 0, 25, 0, false, {{0, -1}, {-1, 0}},
       kTwoFrames},
      // Half a second of 22050 Hz mono is 22050 bytes, 22048 in whole 4 bytes.
      {"delay-500", {{2, "chirp_22050_1.wav"}}, -500, 0, 0, 25, 0, false, {{0, -1}, {-1, 0}},
       22048},
      // 60/2 is 30/1 reduced.
      {"rate30", {{2, "chirp_22050_1.wav"}}, 0, 60, 2, 30, 0, false, {{0, -1}, {-1, 0}}, 0},
      {"offset4096", {{2, "chirp_22050_1.wav"}}, 0, 0, 0, 25, 4096, false, {{0, -1}, {-1, 0}}, 0},
      {"revision-h", {{5, "chirp_22050_1.wav"}}, 3, 0, 0, 25, 0, true, {{0, -1}, {-1, 0}},
       kTwoFrames},
  };
  ASSERT_FALSE(InputMovieName().empty()) << "input movie";
  ASSERT_FALSE(RevisionHMovieName().empty()) << "revision h movie";
  std::string dir = MixFolder("cases");
  std::string manifest;
  uint64_t askedWithoutDelay = 0;
  std::vector<uint8_t> replaced;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string input = c.revisionH ? RevisionHMovieName() : InputMovieName();
    if (c.offset) {
      // Another file in front of the movie; its index still counts from the movie's header.
      std::vector<uint8_t> host(c.offset);
      for (uint32_t i = 0; i < c.offset; i++) host[i] = (uint8_t)(i * 37 + 11);
      std::vector<uint8_t> movie = ReadFileBytes(input);
      host.insert(host.end(), movie.begin(), movie.end());
      input = dir + "/" + c.name + ".host";
      ASSERT_TRUE(WriteFileBytes(input, host));
    }
    std::string reference = c.revisionH ? RevisionHMovieName() : InputMovieName();
    MoviePieces in = SplitMovie(ReadFileBytes(reference));
    ASSERT_TRUE(in.ok);

    std::deque<MixSound> sounds;
    std::vector<ZivoTrackDesc> descs;
    for (const Desc& d : c.descs) {
      MixSound* s = nullptr;
      if (d.wav) {
        sounds.emplace_back();
        s = &sounds.back();
        ASSERT_TRUE(LoadMixSound(d.wav, s)) << d.wav;
      }
      descs.push_back(MixDesc(d.id, s));
    }
    std::vector<ZivoTrackDesc> given = descs;
    std::string output = dir + "/" + c.name + ".ziv";
    MixLog log;
    UseMixLog(&log);
    uint32_t size = Mix(input, output, c.offset, c.rateNumerator, c.rateDenominator, c.delay,
                        &descs);
    UseMixLog(nullptr);
    ASSERT_GT(size, 0u);
    EXPECT_TRUE(log.errors.empty()) << log.errors[0];
    EXPECT_FALSE(FileExists(output + ".tmp"));
    std::vector<uint8_t> bytes = ReadFileBytes(output);
    EXPECT_EQ(bytes.size(), size);
    MoviePieces out = SplitMovie(bytes);
    ASSERT_TRUE(out.ok) << "the format module refuses the output";
    const MovieHeader &ih = in.info.header, &oh = out.info.header;

    // The header: the input's revision, pictures and counts, the rate in use, the new tracks.
    EXPECT_EQ(oh.magic, ih.magic);
    EXPECT_EQ(oh.frames, ih.frames);
    EXPECT_EQ(oh.indexCount, ih.indexCount);
    EXPECT_EQ(oh.width, ih.width);
    EXPECT_EQ(oh.height, ih.height);
    EXPECT_EQ(oh.fileFlags, ih.fileFlags);
    EXPECT_EQ(oh.rateNumerator, c.headerNumerator);
    EXPECT_EQ(oh.rateDenominator, 1u);
    EXPECT_EQ(oh.sizeLess8 + 8, bytes.size());
    ASSERT_EQ(oh.trackCount, c.tracks.size());
    // Progress before every frame, with the output's size so far.
    ASSERT_EQ(log.progress.size(), ih.frames);
    for (uint32_t k = 0; k < ih.frames; k++) {
      EXPECT_EQ(log.progress[k].frame, k);
      EXPECT_EQ(log.progress[k].bytes, MovieIndexEntry(out.info, k) & ~1u);
    }

    for (size_t t = 0; t < c.tracks.size(); t++) {
      const Out& o = c.tracks[t];
      if (o.input >= 0) {
        EXPECT_EQ(MovieTrackId(out.info, t), MovieTrackId(in.info, o.input));
        EXPECT_EQ(MovieTrackFormat(out.info, t), MovieTrackFormat(in.info, o.input));
        EXPECT_EQ(MovieTrackLargestDecoded(out.info, t), MovieTrackLargestDecoded(in.info, o.input));
        continue;
      }
      const ZivoTrackDesc& d = given[o.desc];
      EXPECT_EQ(MovieTrackId(out.info, t), d.id);
      EXPECT_EQ(MovieTrackFormat(out.info, t), TrackFormatWord(d));
      // New sound is due at the rate in use, exactly the movie's length.
      EXPECT_EQ(out.decodedTotal[t],
                DueBytes(oh.frames, d.rate * d.channels * 2, oh.rateNumerator, oh.rateDenominator))
          << "track " << t;
    }
    // Every frame: video bytes unchanged, kept packets unchanged, keyframe bits carried over.
    for (uint32_t k = 0; k < ih.frames; k++) {
      EXPECT_EQ(out.video[k], in.video[k]) << "frame " << k + 1;
      for (size_t t = 0; t < c.tracks.size(); t++) {
        if (c.tracks[t].input >= 0) {
          EXPECT_EQ(out.packets[k][t], in.packets[k][c.tracks[t].input])
              << "frame " << k + 1 << " track " << t;
        }
      }
    }
    for (uint32_t e = 0; e <= ih.indexCount; e++)
      EXPECT_EQ(MovieIndexEntry(out.info, e) & 1, MovieIndexEntry(in.info, e) & 1) << e;

    // Descriptors used are marked by a rate of 0; one that matched nothing and had no callback
    // is left alone.
    for (size_t d = 0; d < descs.size(); d++) {
      bool used = given[d].read != nullptr;
      for (uint32_t t = 0; t < ih.trackCount; t++) used |= MovieTrackId(in.info, t) == given[d].id;
      EXPECT_EQ(descs[d].rate, used ? 0u : given[d].rate) << "descriptor " << d;
    }

    // The silence comes out of the sound asked of the caller: what the encoder asks for in all
    // does not depend on the delay.
    std::string trackList;
    for (size_t t = 0; t < c.tracks.size(); t++) {
      char item[300];
      if (c.tracks[t].input >= 0) {
        snprintf(item, sizeof item, "%skept:%d", t ? "," : "", c.tracks[t].input);
      } else {
        snprintf(item, sizeof item, "%snew:mixer_material/%s:%u", t ? "," : "",
                 c.descs[c.tracks[t].desc].wav, c.silence);
      }
      trackList += item;
    }
    if (!c.revisionH && c.descs.size() == 1 && c.descs[0].wav && c.headerNumerator == 25 &&
        c.descs[0].id == 2) {
      uint64_t asked = AskedBytes(sounds[0]);
      if (c.delay == 0 && c.offset == 0) askedWithoutDelay = asked;
      ASSERT_NE(askedWithoutDelay, 0u);
      EXPECT_EQ(asked + c.silence, askedWithoutDelay);
      // An input inside another file mixes to the very bytes of the movie alone.
      if (c.offset == 0 && c.delay == 0) replaced = bytes;
      if (c.offset != 0) {
        EXPECT_EQ(bytes, replaced);
      }
    }
    manifest += output + " " + reference + " " + trackList + "\n";
  }
  ASSERT_TRUE(WriteFileBytes(dir + "/manifest.txt",
                             std::vector<uint8_t>(manifest.begin(), manifest.end())));
}
