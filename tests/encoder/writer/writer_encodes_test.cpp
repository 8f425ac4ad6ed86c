// Whole movies through the exports, with no, one and two sound tracks (sox and espeak-ng sound),
// colour, alpha and grey pictures. Each movie is written to writer-work/whole with the encoder's
// reconstruction of every frame and a manifest line; writer_check.py then decodes the movies with
// zivodump, compares frames, alpha and sound with them, and checks every file with the
// independent container checker.
#include <gtest/gtest.h>

#include <stdio.h>

#include "tests/encoder/audio/audio_wav.h"
#include "tests/encoder/writer/writer_fixture.h"

namespace {

struct Encode {
  const char* name;
  const char* clip;  // GStreamer material, or a photograph pan when it ends in .ppm
  uint32_t width, height, settings, key;
  int32_t lookahead;
  uint32_t target;
  std::vector<std::pair<const char*, uint32_t>> wavs;  // file and compression
};

bool LoadClip(const Encode& e, BgraClip* clip) {
  std::string c = e.clip;
  if (c.size() > 4 && c.compare(c.size() - 4, 4, ".ppm") == 0) {
    Photo p;
    if (!ReadPpm(MaterialPath(e.clip).c_str(), &p)) return false;
    *clip = PhotoClip(p, e.width, e.height, 12, 60, 40, 1.7, 0.9, 1.01);
    return true;
  }
  if (c == "cartoon") {
    *clip = CartoonClip(e.width, e.height, 12, 11);
    return true;
  }
  return ReadRawClip(MaterialPath(e.clip).c_str(), e.width, e.height, clip);
}

bool WriteFrames(const std::string& name, const std::vector<std::vector<uint8_t>>& frames) {
  std::vector<uint8_t> all;
  for (const auto& f : frames) all.insert(all.end(), f.begin(), f.end());
  return WriteFileBytes(name, all);
}

}  // namespace

TEST(WriterEncodes, WholeMovies) {
  const Encode encodes[] = {
      {"silent", "zone-plate_176x144.bgra", 176, 144, 0, 5, 4, 4000, {}},
      {"speech", "ball_176x144.bgra", 176, 144, 3, 0, 8, 3000, {{"speech_44100_2.wav", 4}}},
      {"alpha", "astronaut.ppm", 96, 72, 1000, 4, 3, 3500,
       {{"tone_22050_1.wav", 104}, {"speech_11025_1.wav", 4}}},
      {"grey", "cartoon", 37, 21, 100, 0, 2, 600, {{"speech_8000_1.wav", 20}}},
      {"sweep", "smpte_176x144.bgra", 176, 144, 0, 2, 2, 5000,
       {{"sweep_44100_2.wav", 110}, {"tone_22050_1.wav", 0}}},
  };
  std::string dir = WorkFolder("whole");
  std::string manifest;
  for (const Encode& e : encodes) {
    SCOPED_TRACE(e.name);
    BgraClip clip;
    ASSERT_TRUE(LoadClip(e, &clip)) << e.clip;
    while (clip.frames.size() > 12) clip.frames.pop_back();
    while (clip.frames.size() < 12) clip.frames.push_back(clip.frames.back());
    if (e.settings >= 1000) AddAlphaRamp(&clip);
    std::vector<MemoryTrack> tracks(e.wavs.size());
    EncodeSpec spec;
    spec.output = dir + "/" + e.name + ".ziv";
    spec.settings = e.settings;
    spec.key = e.key;
    spec.lookahead = e.lookahead;
    spec.target = e.target;
    spec.maximum = 3 * e.target;
    std::string wavList;
    for (size_t t = 0; t < e.wavs.size(); t++) {
      WavSound w;
      std::string wav = std::string("writer_material/") + e.wavs[t].first;
      ASSERT_TRUE(ReadWav(wav, &w)) << wav;
      tracks[t].pcm.assign((const uint8_t*)w.samples.data(),
                           (const uint8_t*)w.samples.data() + 2 * w.samples.size());
      spec.tracks.push_back(
          MemoryTrackDesc(&tracks[t], (uint32_t)t + 1, w.rate, w.channels, e.wavs[t].second));
      wavList += (t ? "," : "") + wav;
    }
    CallbackLog log;
    UseLog(&log);
    Reconstruction rec;
    std::string out = dir + "/" + e.name;
    uint64_t size = EncodeClip(spec, clip, &rec);
    UseLog(nullptr);
    ASSERT_GT(size, 0u);
    EXPECT_TRUE(log.errors.empty()) << log.errors[0];
    ASSERT_EQ(rec.frames.size(), 12u);
    ASSERT_TRUE(WriteFrames(out + ".recon", rec.frames));
    if (rec.alpha) {
      ASSERT_TRUE(WriteFrames(out + ".alpha", rec.alphaFrames));
    }
    // The runtime agrees with the reconstruction too; zivodump is checked by writer_check.py.
    DecodedMovie d = DecodeMovieBytes(ReadFileBytes(spec.output));
    ASSERT_TRUE(d.opened) << d.error;
    EXPECT_EQ(d.frames, rec.frames);
    EXPECT_EQ(d.alphaFrames, rec.alphaFrames);
    char line[512];
    snprintf(line, sizeof line, "%s %s %s %s\n", spec.output.c_str(), (out + ".recon").c_str(),
             rec.alpha ? (out + ".alpha").c_str() : "-", wavList.empty() ? "-" : wavList.c_str());
    manifest += line;
  }
  ASSERT_TRUE(WriteFileBytes(dir + "/manifest.txt",
                             std::vector<uint8_t>(manifest.begin(), manifest.end())));
}
