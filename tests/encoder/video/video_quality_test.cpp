// Clips encoded at rising budgets, written out for the independent quality check
// (video_psnr.py, numpy): the frames we fed as 32-bit pixels and, per budget, the planes our
// decoder shows. The last budget is large enough to be lossless.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "tests/encoder/video/video_encode_fixture.h"

namespace {

// Each clip is written once as fed, then encoded from its first frame at each budget by a fresh
// encoder, so no state passes from one budget to the next. The decoded planes of a run go into one
// file, and a manifest line records the sizes needed to read it back. Any frame whose check
// against the decoder fails ends the test.
const uint32_t kBudgets[] = {500, 1000, 2000, 4000, 8000, 1u << 20};

bool WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(name.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing comes first so that the file is closed even after a short write; buffered bytes may
  // also fail only here.
  return fclose(f) == 0 && ok;
}

}  // namespace

TEST(PipelineQuality, ClipsAtRisingBudgets) {
  Photo coffee, chelsea;
  ASSERT_TRUE(ReadPpm(MaterialPath("coffee.ppm").c_str(), &coffee));
  ASSERT_TRUE(ReadPpm(MaterialPath("chelsea.ppm").c_str(), &chelsea));
  const uint32_t w = 176, h = 144, frames = 12;
  struct Clip {
    const char* name;
    BgraClip clip;
    // Frames between forced keyframes; 0 forces just the first. With 12 frames, 6 gives keyframes
    // at 0 and 6.
    uint32_t keyInterval;
  };
  std::vector<Clip> clips;
  clips.push_back({"pan", PhotoClip(coffee, w, h, frames, 100, 80, 2.6, 1.3, 1.0), 6});
  clips.push_back({"zoom", PhotoClip(chelsea, w, h, frames, 120, 70, 0.0, 0.0, 1.03), 0});
  clips.push_back({"cartoon", CartoonClip(w, h, frames, 5), 0});
  BgraClip zone, ball;
  ASSERT_TRUE(ReadRawClip(MaterialPath("zone-plate_176x144.bgra").c_str(), w, h, &zone));
  ASSERT_TRUE(ReadRawClip(MaterialPath("ball_176x144.bgra").c_str(), w, h, &ball));
  clips.push_back({"zone-plate", zone, 4});
  clips.push_back({"ball", ball, 0});

  // fopen creates no directories, so quality/ must already exist in the working directory.
  FILE* manifest = fopen("quality/manifest.csv", "w");
  ASSERT_NE(manifest, nullptr);
  for (const Clip& c : clips) {
    std::vector<uint8_t> fed;
    for (const auto& f : c.clip.frames) fed.insert(fed.end(), f.begin(), f.end());
    std::string base = std::string("quality/") + c.name;
    ASSERT_TRUE(WriteFile(base + ".bgra", fed));
    for (uint32_t budget : kBudgets) {
      ClipEncoder enc(w, h, 0);
      std::vector<uint8_t> decoded;
      for (size_t k = 0; k < c.clip.frames.size(); k++) {
        EncoderFrame f = ConvertBgra(c.clip.frames[k].data(), 4 * w, w, h, enc.g);
        EncodedFrame out;
        // The test for 0 must come before the modulo, which would otherwise divide by zero.
        bool key = k == 0 || (c.keyInterval && k % c.keyInterval == 0);
        ASSERT_TRUE(enc.Encode(f, budget, key, &out));
        ASSERT_TRUE(out.matches) << c.name << ": " << out.mismatch;
        // Planes 0, 1 and 2 follow each other within a frame, then comes the next frame.
        for (uint32_t p = 0; p < 3; p++) {
          std::vector<uint8_t> plane = enc.Decoded(p);
          decoded.insert(decoded.end(), plane.begin(), plane.end());
        }
      }
      std::string name = base + "_" + std::to_string(budget) + ".yuv";
      ASSERT_TRUE(WriteFile(name, decoded));
      // No header row is written, so a reader depends on this column order.
      fprintf(manifest, "%s,%u,%u,%zu,%u,%u,%u,%s\n", c.name, w, h, c.clip.frames.size(), budget,
              enc.g.codedWidth, enc.g.chromaWidth, name.c_str());
    }
  }
  EXPECT_EQ(fclose(manifest), 0);
}
