// The frame queue's rate control, with the planes compressed by a stub that records the budget
// each frame got and spends what the case says: the even split of a window, a keyframe's larger
// share, the floors (a tenth of the target, the model's floor), the cap at the frame's maximum and
// the carry limit, as tables worked out by hand from the rules.
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "tests/encoder/writer/writer_fixture.h"

namespace {

const uint32_t kWidth = 128, kHeight = 64;

struct StubCall {
  uint32_t budget;
  bool keyframe;
  uint32_t complexity;
  uint32_t modelFloor;  // the floor from the models' prices at this frame
  uint32_t capacity;    // of the luminance output
};
std::vector<StubCall> g_calls;
// Bytes of planes the stub spends on each frame (in order); past the list, the budget less the
// luminance length word, so that a frame costs exactly its budget.
std::vector<uint32_t> g_spend;

int StubCompress(VideoEncoderState* s, const FramePlanes&, uint32_t budget, bool keyframe,
                 uint32_t complexity, FramePlaneResult* result) {
  const VideoGeometry& g = s->geometry;
  const uint32_t luma = g.codedWidth * g.codedHeight, chroma = g.chromaWidth * g.chromaHeight;
  const uint32_t yn = (luma >> 8) + (luma >> 6), cn = (chroma >> 8) + (chroma >> 6);
  const uint32_t floor = (s->model[PlaneY].TypeCost * yn +
                          (s->model[PlaneCr].TypeCost + s->model[PlaneCb].TypeCost) * cn) * 2 / 2048;
  const size_t k = g_calls.size();
  g_calls.push_back({budget, keyframe, complexity, floor, s->outputCapacity[PlaneY]});
  uint32_t spend = k < g_spend.size() ? g_spend[k] : (budget >= 4 ? budget - 4 : 0);
  if (spend > s->outputCapacity[PlaneY]) spend = s->outputCapacity[PlaneY];
  memset(result, 0, sizeof *result);
  memset(s->output[PlaneY], 0, spend);
  result->bytes[PlaneY] = spend;
  return 1;
}

// A flat grey picture (every complexity 0) or one of noise (keyframes weigh its entropy).
std::vector<uint8_t> Picture(bool noise) {
  std::vector<uint8_t> px((size_t)kWidth * kHeight * 4, 0x80);
  uint32_t x = 12345;
  if (noise)
    for (size_t i = 0; i < px.size(); i++) {
      x = x * 1103515245u + 12345u;
      px[i] = (uint8_t)(x >> 16);
    }
  return px;
}

struct Frame {
  uint32_t target, maximum, keyframe;
};

// The budgets the queue gave, frame by frame.
std::vector<uint32_t> Budgets(const std::vector<Frame>& frames, int32_t lookahead, bool noise,
                          std::vector<StubCall>* calls = nullptr) {
  g_calls.clear();
  std::string name = WorkFolder("rate") + "/r.ziv";
  CallbackLog log;
  UseLog(&log);
  ZivoMakeHandle* h = ZivoMake(name.c_str(), 4 * kWidth, kWidth, kHeight, (uint32_t)frames.size(),
                               0, 0, 25, 1, 0, nullptr, lookahead, LogCallback);
  EXPECT_TRUE(h);
  if (!h) return {};
  ZivoMakeUsePlaneCompressor(h, StubCompress);
  const std::vector<uint8_t> px = Picture(noise);
  for (const Frame& f : frames) ZivoMakePutVideo(h, f.target, f.maximum, f.keyframe, px.data());
  EXPECT_GT(ZivoMakeClose(h, 1), 0u);
  EXPECT_TRUE(log.errors.empty());
  UseLog(nullptr);
  std::vector<uint32_t> budgets;
  for (const StubCall& c : g_calls) budgets.push_back(c.budget);
  if (calls) *calls = g_calls;
  return budgets;
}

std::vector<Frame> Same(size_t n, uint32_t target, uint32_t maximum) {
  return std::vector<Frame>(n, Frame{target, maximum, 0});
}

TEST(RateControl, WindowSplitFloorsCapAndCarry) {
  std::vector<StubCall> calls;
  // Frames cost their budgets: a full window of three splits its targets evenly; the movie's last
  // frame compresses the rest, each taking a third of what the window still holds.
  g_spend.clear();
  EXPECT_EQ(Budgets(Same(6, 2000, 100000), 3, false, &calls),
            (std::vector<uint32_t>{2000, 2000, 2000, 2000, 1333, 889}));
  const uint32_t floor = calls[0].modelFloor;
  ASSERT_GT(floor, 0u) << "the models price a block's type";
  ASSERT_LT(floor, 200u) << "the cases below need the model floor under a tenth of the target";
  for (const StubCall& c : calls) EXPECT_EQ(c.complexity, 0u) << "a flat picture has no entropy";

  // Targets of 0: nothing to share, every frame gets the model floor.
  const std::vector<uint32_t> zero = Budgets(Same(4, 0, 100000), 2, false, &calls);
  ASSERT_EQ(zero.size(), 4u);
  for (size_t i = 0; i < zero.size(); i++) EXPECT_EQ(zero[i], calls[i].modelFloor) << i;
  // The frame's maximum caps its share, and wins over both floors.
  EXPECT_EQ(Budgets(Same(5, 2000, 1400), 3, false), std::vector<uint32_t>(5, 1400));
  EXPECT_EQ(Budgets(Same(3, 0, 1), 2, false), std::vector<uint32_t>(3, 1));

  // The first frame overspends by far more than the window's targets: the carry is held to minus
  // their sum (6000), so the next window starts from nothing and recovers (the second frame gets
  // a tenth of its target), rather than starving every frame after it.
  g_spend = {12000};
  EXPECT_EQ(Budgets(Same(6, 2000, 100000), 3, false, &calls),
            (std::vector<uint32_t>{2000, 200, 600, 1066, 711, 474}));
  EXPECT_GE(calls[0].capacity, 12000u) << "the overspend must reach the file";
  g_spend.clear();
}

TEST(RateControl, AKeyframeTakesTheLargerShare) {
  // The same noise picture in every frame: a frame that repeats its predecessor has no complexity,
  // a keyframe half as much again as its entropy.
  std::vector<StubCall> calls;
  g_spend.clear();
  // A keyframe and a repeat in one window: the keyframe takes all of it, the repeat its floor of
  // a tenth of its target.
  EXPECT_EQ(Budgets(Same(2, 2000, 100000), 2, true, &calls), (std::vector<uint32_t>{4000, 200}));
  ASSERT_TRUE(calls[0].keyframe);
  EXPECT_GT(calls[0].complexity, 0u);
  EXPECT_EQ(calls[1].complexity, 0u);
  // Two keyframes of the same picture weigh the same: the window is split between them.
  std::vector<Frame> keys = {{2000, 100000, 1}, {2000, 100000, 1}};
  EXPECT_EQ(Budgets(keys, 2, true, &calls), (std::vector<uint32_t>{2000, 2000}));
  EXPECT_EQ(calls[0].complexity, calls[1].complexity);
  // The first frame (always a keyframe) and a keyframe asked for third share a window of four by
  // their weights: the first takes half of the 8000, the third all that is left at its turn.
  std::vector<Frame> third = Same(4, 2000, 100000);
  third[2].keyframe = 1;
  EXPECT_EQ(Budgets(third, 4, true), (std::vector<uint32_t>{4000, 200, 3800, 200}));
}

// The real plane compressor, with the budget of every frame and the plane bytes it came to kept.
std::vector<std::pair<uint32_t, uint32_t>> g_real;  // budget, plane bytes
int RecordingCompress(VideoEncoderState* s, const FramePlanes& source, uint32_t budget,
                      bool keyframe, uint32_t complexity, FramePlaneResult* result) {
  int ok = CompressFramePlanes(s, source, budget, keyframe, complexity, result);
  uint32_t bytes = 0;
  for (uint32_t p = 0; p < kEncoderPlanes; p++) bytes += result->bytes[p];
  g_real.push_back({budget, bytes});
  return ok;
}

TEST(RateControl, ARealClipsBudgetsStayWithinTheMaximum) {
  // GStreamer's moving zone plate, hard to compress: with a target near the maximum the cap
  // decides most budgets. The maximum bounds the budget the planes are given; the planes may
  // come to a little more (the greedy allocation takes its last step whatever it costs, and the
  // cost model prices ahead of the real bits), which is why this checks budgets, not packets.
  BgraClip clip;
  ASSERT_TRUE(ReadRawClip(MaterialPath("zone-plate_176x144.bgra").c_str(), 176, 144, &clip));
  const uint32_t target = 1300, maximum = 1500;
  g_real.clear();
  std::string name = WorkFolder("rate-real") + "/zone.ziv";
  CallbackLog log;
  UseLog(&log);
  ZivoMakeHandle* h = ZivoMake(name.c_str(), 4 * 176, 176, 144, (uint32_t)clip.frames.size(), 5,
                               0, 25, 1, 0, nullptr, 4, LogCallback);
  ASSERT_TRUE(h);
  ZivoMakeUsePlaneCompressor(h, RecordingCompress);
  for (const std::vector<uint8_t>& f : clip.frames) ZivoMakePutVideo(h, target, maximum, 0, f.data());
  EXPECT_GT(ZivoMakeClose(h, 1), 0u);
  UseLog(nullptr);
  EXPECT_TRUE(log.errors.empty());
  ASSERT_EQ(g_real.size(), clip.frames.size());
  uint32_t capped = 0;
  for (size_t i = 0; i < g_real.size(); i++) {
    EXPECT_LE(g_real[i].first, maximum) << "frame " << i;
    EXPECT_GT(g_real[i].second, 0u) << "frame " << i;
    capped += g_real[i].first == maximum;
  }
  EXPECT_GT(capped, 0u) << "no budget reached the maximum: the case does not test the cap";
}

}  // namespace
