// Frames a second through GFileGet for a movie, beside the decoder's own speed on the same file.
//   bench_gfile FILE.ziv [RUNS]
// A 640x480 movie for it: scripts/pan_frames.py PHOTO 640 480 150 f.bgra, then
// zivoencode --size 640x480 --rate 25/1 f.bgra f.ziv. Each case runs RUNS times (default 3);
// the best run is printed, with its ratio to the decoder's own decode-and-convert speed.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <vector>

#include "codec/runtime/movie_runtime.h"
#include "codec/video/open_flags.h"
#include "display/convert_to_buffer.h"
#include "include/qelutil.h"

namespace {

double Since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The decoder alone, as the graphics input drives it: no reading thread, every frame decoded
// and (when convert is set) converted whole into a BGRA buffer.
double DecoderFps(const char* name, bool convert) {
  GetNextOpenSettings()->trackCount = 0;
  MovieHandle* m = OpenMovie(name, OpenNoReadingThread | OpenTrackList);
  if (!m) return 0;
  std::vector<uint8_t> buffer((size_t)m->displayWidth * m->displayHeight * 4);
  auto start = std::chrono::steady_clock::now();
  for (uint32_t k = 1; k <= m->frames; k++) {
    DecodeFrame(m);
    if (convert)
      ConvertToBuffer(m, buffer.data(), (int32_t)m->displayWidth * 4, m->displayHeight, 0, 0, 0, 0,
                      m->displayWidth, m->displayHeight, 5 | 0x80000 | 0x80000000u);
    AdvanceFrame(m);
  }
  double fps = m->frames / Since(start);
  CloseMovie(m);
  return fps;
}

struct Case {
  const char* what;
  uint32_t flags;
  int32_t width, height;  // requests
  int32_t paletteInterval;
};

double GFileFps(const char* name, const Case& c) {
  GFileRecord* r = GFileOpen(name, c.flags, 0, 0, 0, 0, c.width, c.height, 0, 0, 0, 0, 0, 0,
                             c.paletteInterval, 0, 256, 0, 0, 0, nullptr, nullptr, nullptr);
  if (!r) return 0;
  auto start = std::chrono::steady_clock::now();
  uint32_t n = 0;
  for (; n < r->outputFrames; n++)
    if (!GFileGet(r, 0, 0, 0, 100, 1.0f, 0)) break;
  double fps = n / Since(start);
  GFileClose(r);
  return fps;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: bench_gfile FILE.ziv [RUNS]\n");
    return 2;
  }
  const char* name = argv[1];
  int runs = argc > 2 ? atoi(argv[2]) : 3;
  if (runs < 1) runs = 1;
  double decode = 0, decodeConvert = 0;
  for (int i = 0; i < runs; i++) {
    double a = DecoderFps(name, false), b = DecoderFps(name, true);
    if (a > decode) decode = a;
    if (b > decodeConvert) decodeConvert = b;
  }
  if (decode == 0) {
    fprintf(stderr, "bench_gfile: %s does not open as a movie\n", name);
    return 1;
  }
  printf("decoder alone: %.1f frames/s decoding, %.1f frames/s decoding and converting to BGRA\n",
         decode, decodeConvert);
  const Case cases[] = {
      {"GFileGet, 32-bit", 0, 0, 0, 0},
      {"GFileGet, scaled to 320x240, 32-bit", 0, 320, 240, 0},
      {"GFileGet, 8-bit, a new palette every 10 frames", 2, 0, 0, 10},
  };
  for (const Case& c : cases) {
    double best = 0;
    for (int i = 0; i < runs; i++) {
      double f = GFileFps(name, c);
      if (f > best) best = f;
    }
    printf("%s: %.1f frames/s (%.2f of the decoder's decode and convert)\n", c.what, best,
           best / decodeConvert);
  }
  return 0;
}
