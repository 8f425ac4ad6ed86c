// The worker stages: every item is processed exactly once whatever the thread count, and the
// output bytes are the same for 1 to 32 threads. Built for the ThreadSanitizer run too, so the
// clips are small.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "encoder/video/worker_stage.h"
#include "tests/encoder/video/video_encode_fixture.h"

TEST(WorkerStage, EveryItemExactlyOnceForEveryThreadCount) {
  struct Counts {
    std::atomic<uint32_t> seen[1000];
  };
  static Counts counts;
  auto process = [](const void* params, uint32_t item) {
    ((Counts*)const_cast<void*>(params))->seen[item].fetch_add(1);
  };
  for (uint32_t threads : {1u, 2u, 3u, 8u, 32u}) {
    SetEncoderThreadCount(threads);
    EXPECT_EQ(EncoderThreadCount(), threads);
    for (uint32_t items : {0u, 1u, 5u, 1000u}) {
      for (auto& c : counts.seen) c.store(0);
      RunStage(process, &counts, items);
      for (uint32_t i = 0; i < 1000; i++) ASSERT_EQ(counts.seen[i].load(), i < items ? 1u : 0u);
    }
  }
  SetEncoderThreadCount(0);  // outside 1 to 32: only asks
  SetEncoderThreadCount(33);
  EXPECT_EQ(EncoderThreadCount(), 32u);
  SetEncoderThreadCount(1);
}

namespace {

// All output of a clip (a keyframe, then predicted frames) encoded with a thread count.
std::vector<uint8_t> Encode(const BgraClip& clip, uint32_t threads, uint32_t flags) {
  SetEncoderThreadCount(threads);
  ClipEncoder enc(clip.width, clip.height, flags);
  std::vector<uint8_t> all;
  for (size_t k = 0; k < clip.frames.size(); k++) {
    EncoderFrame f = ConvertBgra(clip.frames[k].data(), 4 * (size_t)clip.width, clip.width,
                                 clip.height, enc.g);
    EncodedFrame out;
    EXPECT_TRUE(enc.Encode(f, clip.width * clip.height / 12, k == 0, &out));
    EXPECT_TRUE(out.matches) << out.mismatch;
    all.insert(all.end(), out.video.begin(), out.video.end());
  }
  SetEncoderThreadCount(1);
  return all;
}

}  // namespace

TEST(WorkerStage, SameBytesForEveryThreadCount) {
  Photo photo;
  ASSERT_TRUE(ReadPpm(MaterialPath("chelsea.ppm").c_str(), &photo));
  BgraClip clip = PhotoClip(photo, 48, 40, 3, 120, 90, 3.2, -1.7, 1.0);
  AppendClip(&clip, CartoonClip(48, 40, 2, 9));
  std::vector<uint8_t> one = Encode(clip, 1, FileAlpha);
  for (uint32_t threads : {2u, 3u, 8u, 32u}) EXPECT_EQ(Encode(clip, threads, FileAlpha), one) << threads;
}
