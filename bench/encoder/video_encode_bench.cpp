// Encoding speed and quality of the plane pipeline: a 640x480 pan over a photograph, encoded at
// three budgets with one thread and with every core (a keyframe, then predicted frames).
//   bench_video_encode [PHOTO.ppm [FRAMES [THREADS]]]
// THREADS set encodes once per budget with that many threads only (for profilers).
// Prints, per budget, the bytes per frame, the luminance and chroma PSNR against the input planes
// and the frames per second; the output bytes must be the same for both thread counts. Then the
// milliseconds a frame spends in each stage (timed from one progress report to the next), which
// shows the stages that leave the other cores idle.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "encoder/video/worker_stage.h"
#include "tests/encoder/video/video_encode_fixture.h"

namespace {

const uint32_t kWidth = 640, kHeight = 480;
const double kStepX = 2.6, kStepY = 1.3;  // the pan, in pixels per frame

// Stages as the pipeline reports them: the colour cost runs before the first report, the last
// plane's encoding until the call returns.
// The blocks' and the areas' analysis run as one stage.
enum Stage { StageColour, StageAnalysis, StageAllocation, StageMerge, StageEncoding, kStages };
const char* const kStageNames[kStages] = {"colour", "analyse", "allocate", "merge", "encode"};

struct StageClock {
  std::chrono::steady_clock::time_point mark;
  Stage stage = StageColour;
  double seconds[kStages] = {};

  void Switch(Stage next) {
    auto now = std::chrono::steady_clock::now();
    seconds[stage] += std::chrono::duration<double>(now - mark).count();
    mark = now;
    stage = next;
  }
};

uint32_t OnStage(void* context, const char* text) {
  Stage next = strncmp(text, "Compr", 5) == 0   ? StageAnalysis
               : strncmp(text, "Alloc", 5) == 0 ? StageAllocation
               : strncmp(text, "Merg", 4) == 0  ? StageMerge
                                                : StageEncoding;
  ((StageClock*)context)->Switch(next);
  return 0;
}

struct Run {
  double seconds = 0;
  StageClock stages;
  uint64_t bytes = 0, hash = 0xCBF29CE484222325ull;
  double squared[2] = {};  // luminance, chroma
  uint64_t samples[2] = {};
};

Run Encode(const std::vector<EncoderFrame>& frames, uint32_t budget, uint32_t threads) {
  SetEncoderThreadCount(threads);
  VideoGeometry g;
  VideoGeometryFor(kWidth, kHeight, &g);
  // Not cleared here: the state's start clears what is read before it is written.
  std::unique_ptr<uint8_t[]> buffers(new uint8_t[(size_t)VideoEncoderBufferBytes(g) + 32]);
  uint8_t* aligned = buffers.get() + ((32 - ((uintptr_t)buffers.get() & 31)) & 31);
  VideoEncoderState s;
  VideoEncoderStateInit(&s, g, 0, aligned);
  Run run;
  s.progress = OnStage;
  s.progressContext = &run.stages;
  for (size_t k = 0; k < frames.size(); k++) {
    for (uint32_t p = 0; p < kEncoderPlanes; p++) UpdatePlaneModel(&s.model[p]);
    FramePlaneResult result;
    auto start = std::chrono::steady_clock::now();
    run.stages.mark = start;
    run.stages.stage = StageColour;
    if (!CompressFramePlanes(&s, frames[k].View(), budget, k == 0, 0, &result)) {
      fprintf(stderr, "frame %zu failed\n", k);
      exit(1);
    }
    run.stages.Switch(StageColour);
    run.seconds += std::chrono::duration<double>(run.stages.mark - start).count();
    for (uint32_t p = 0; p < 3; p++) {
      run.bytes += result.bytes[p];
      run.hash = Fnv(run.hash, s.output[p], result.bytes[p]);
      // Over the picture, not the padding.
      uint32_t w = EncoderPlaneWidth(g, p), h = p ? (kHeight + 1) / 2 : kHeight;
      uint32_t visible = p ? (kWidth + 1) / 2 : kWidth;
      const uint8_t* got = VideoEncoderReference(&s, p);
      // In integers, which the sum of squares of byte differences fits exactly (as it does a
      // double's 53 bits over any run this makes).
      uint64_t squared = 0;
      for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < visible; x++) {
          int32_t d = (int32_t)got[(size_t)y * w + x] - frames[k].plane[p][(size_t)y * w + x];
          squared += (uint64_t)(d * d);
        }
      run.squared[p ? 1 : 0] += (double)squared;
      run.samples[p ? 1 : 0] += (uint64_t)h * visible;
    }
  }
  VideoEncoderStateRelease(&s);
  return run;
}

void PrintStages(const char* label, const Run& run, size_t frames) {
  printf("%-16s", label);
  for (uint32_t i = 0; i < kStages; i++) printf(" %8.1f", 1000 * run.stages.seconds[i] / frames);
  printf("\n");
}

double Psnr(double squared, uint64_t samples) {
  double mse = squared / (double)samples;
  return mse == 0 ? 99.0 : 10 * log10(255.0 * 255.0 / mse);
}

}  // namespace

int main(int argc, char** argv) {
  const char* photoName = argc > 1 ? argv[1] : QEL_BENCH_PHOTO;
  uint32_t count = argc > 2 ? (uint32_t)atoi(argv[2]) : 20;
  Photo photo;
  if (!ReadPpm(photoName, &photo)) {
    fprintf(stderr, "cannot read the photograph %s (a binary PPM)\n", photoName);
    return 1;
  }
  if (photo.width < kWidth + kStepX * count + 2 || photo.height < kHeight + kStepY * count + 2) {
    fprintf(stderr, "the photograph is too small for a pan of %u frames\n", count);
    return 1;
  }
  VideoGeometry g;
  VideoGeometryFor(kWidth, kHeight, &g);
  // A pan from the photograph's top-left corner: the view's centre moves, the scale stays.
  BgraClip clip = PhotoClip(photo, kWidth, kHeight, count, 0, 0, kStepX, kStepY, 1.0);
  std::vector<EncoderFrame> frames;
  for (const auto& f : clip.frames) frames.push_back(ConvertBgra(f.data(), 4 * kWidth, kWidth, kHeight, g));

  uint32_t cores = std::thread::hardware_concurrency();
  cores = cores < 1 ? 1 : cores > 32 ? 32 : cores;
  uint32_t only = argc > 3 ? (uint32_t)atoi(argv[3]) : 0;
  printf("pan over a photograph: %ux%u, %u frames (the first a keyframe), %u cores\n", kWidth,
         kHeight, count, cores);
  printf("%10s %12s %9s %9s %12s %12s %8s\n", "budget", "bytes/frame", "PSNR Y", "PSNR C",
         "fps 1 thread", "fps cores", "speed-up");
  const uint32_t budgets[3] = {6000, 16000, 40000};
  std::vector<Run> runs;
  for (uint32_t budget : budgets) {
    if (only) {
      Run run = Encode(frames, budget, only);
      printf("%10u %12.0f %9.2f %9.2f %12.2f  hash %016llx\n", budget, (double)run.bytes / count,
             Psnr(run.squared[0], run.samples[0]), Psnr(run.squared[1], run.samples[1]),
             count / run.seconds, (unsigned long long)run.hash);
      runs.push_back(run);
      continue;
    }
    Run one = Encode(frames, budget, 1), all = Encode(frames, budget, cores);
    if (one.hash != all.hash) {
      fprintf(stderr, "the output differs between 1 and %u threads\n", cores);
      return 1;
    }
    printf("%10u %12.0f %9.2f %9.2f %12.2f %12.2f %8.2f\n", budget, (double)one.bytes / count,
           Psnr(one.squared[0], one.samples[0]), Psnr(one.squared[1], one.samples[1]),
           count / one.seconds, count / all.seconds, one.seconds / all.seconds);
    runs.push_back(one);
    runs.push_back(all);
  }
  printf("\nms a frame by stage\n%-16s", "");
  for (uint32_t i = 0; i < kStages; i++) printf(" %8s", kStageNames[i]);
  printf("\n");
  for (size_t b = 0, r = 0; b < 3; b++) {
    char label[32];
    uint32_t counts[2] = {only ? only : 1, cores};
    for (uint32_t c = 0; c < (only ? 1u : 2u); c++) {
      snprintf(label, sizeof label, "%u, %u thr", budgets[b], counts[c]);
      PrintStages(label, runs[r++], count);
    }
  }
  return 0;
}
