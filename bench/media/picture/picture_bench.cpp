// Milliseconds a frame of the graphics input's picture work: resampling 640x480 to 320x240 and
// 1920x1080 to 1280x720 (each kernel), the halftone of a 640x480 frame, the whole filter chain at
// 640x480, and one palette of 236 colours made from a 640x480 frame. The pictures are smooth
// gradients with noise, like photographs in what the stages see (gentle slopes and edges).
#include <benchmark/benchmark.h>
#include <math.h>
#include <string.h>

#include <random>
#include <vector>

#include "media/picture/halftone.h"
#include "media/picture/palette_builder.h"
#include "media/picture/picture_frame.h"
#include "media/picture/resampler.h"

namespace {

std::vector<uint8_t> Picture24(uint32_t w, uint32_t h) {
  std::mt19937 rng(5);
  std::vector<uint8_t> v((size_t)w * h * 3);
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++) {
      double fx = x / (double)w, fy = y / (double)h;
      double r = 128 + 90 * sin(6 * fx + 2 * fy), g = 120 + 80 * cos(5 * fy - 3 * fx),
             b = 100 + 60 * sin(9 * fx * fy) + (x > w / 2 ? 40 : 0);
      uint8_t* p = &v[((size_t)y * w + x) * 3];
      p[0] = (uint8_t)fmin(255, fmax(0, b + rng() % 5));
      p[1] = (uint8_t)fmin(255, fmax(0, g + rng() % 5));
      p[2] = (uint8_t)fmin(255, fmax(0, r + rng() % 5));
    }
  return v;
}

void Resample(benchmark::State& state, uint32_t sw, uint32_t sh, uint32_t tw, uint32_t th) {
  uint32_t kernel = (uint32_t)state.range(0);
  auto src = Picture24(sw, sh);
  std::vector<uint8_t> out((size_t)tw * th * 4);
  Resampler* r = ResamplerCreate(kernel, tw, th, sw, sh);
  PixelSource s{src.data(), (int32_t)sw * 3, 24, nullptr};
  for (auto _ : state) {
    ResamplerApply(r, out.data(), (int32_t)tw * 4, s);
    benchmark::ClobberMemory();
  }
  ResamplerFree(r);
}
void BM_Resample640To320(benchmark::State& s) { Resample(s, 640, 480, 320, 240); }
void BM_Resample1080To720(benchmark::State& s) { Resample(s, 1920, 1080, 1280, 720); }
BENCHMARK(BM_Resample640To320)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resample1080To720)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_Halftone640(benchmark::State& state) {
  auto src = Picture24(640, 480);
  std::vector<uint8_t> out(640 * 480 * 3 + 1);
  PixelSource s{src.data(), 640 * 3, 24, nullptr};
  for (auto _ : state) {
    Halftone(out.data(), s, 640, 480);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Halftone640)->Unit(benchmark::kMillisecond);

// range(0): 0 the whole chain (scaling 720x540 -> 640x480 with smoothing, blended de-interlace,
// every point stage, de-noise, halftone); 1 the point stages alone; 2 de-noise alone.
void BM_FilterChain640(benchmark::State& state) {
  int which = (int)state.range(0);
  uint32_t sw = which == 0 ? 720 : 640, sh = which == 0 ? 540 : 480;
  auto src = Picture24(sw, sh);
  GFilePicture p = {};
  p.sourceWidth = sw;
  p.sourceHeight = sh;
  p.scaledWidth = 640;
  p.scaledHeight = 480;
  p.copyWidth = 640;
  p.copyHeight = 480;
  p.halftoneMode = which == 0 ? 1 : 2;
  p.deinterlaceMode = which == 0 ? 9 : 0;
  GFileFilterSettings f = {};
  f.gamma = which <= 1 ? 1.2f : 1.0f;
  f.blackClamp = which <= 1 ? 12 : 0;
  f.contrast = which <= 1 ? 10 : 0;
  f.brightness = which <= 1 ? 105 : 100;
  f.denoise = which != 1;
  f.smoothing = which == 0 ? (6400 | 6400u << 16) : 0;
  for (auto _ : state) {
    PictureSetFrame(&p, src.data(), (int32_t)sw * 3, 24);
    PictureFilter(&p, f);
    benchmark::ClobberMemory();
  }
  PictureFree(&p);
}
BENCHMARK(BM_FilterChain640)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// range(0): 1 with a previous frame's slot usage, 0 without.
void BM_PaletteReduce236(benchmark::State& state) {
  auto src = Picture24(640, 480);
  std::vector<uint32_t> hist(PaletteHistogramCells, 0);
  PaletteHistogramAdd(hist.data(), PixelSource{src.data(), 640 * 3, 24, nullptr}, 640, 480);
  uint32_t usage[256] = {};
  uint8_t pal[768] = {};
  if (state.range(0)) {
    std::vector<uint32_t> h2 = hist;
    PaletteReduce(pal, h2.data(), 10, 236, 0, 0, nullptr, nullptr);
    for (int s = 0; s < 256; s++) usage[s] = (uint32_t)(s * 37 % 101) * 30;
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<uint32_t> h = hist;
    uint8_t p[768];
    memcpy(p, pal, 768);
    state.ResumeTiming();
    benchmark::DoNotOptimize(PaletteReduce(p, h.data(), 10, 236, 0, 0, usage, nullptr));
  }
}
BENCHMARK(BM_PaletteReduce236)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
