// Decoding speed of a movie file through the decoder runtime, the path a player takes: the movie
// opened (preloaded, no reading thread), every frame decoded into the frame buffers with the
// runtime's own frame steps, closed. No conversion to a display format, one thread.
//   bench_movie_decode FILE.ziv [RUNS]
// Prints, for each run and then for the best, frames per second counted from the open to the
// close (the whole job, as another codec's decoding program does it) and over the frames alone,
// and a checksum of the last frame's luminance so that two decoders can be told apart.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>

#include "codec/runtime/movie_runtime.h"
#include "codec/video/open_flags.h"

namespace {

struct Run {
  double whole = 0, frames = 0;  // seconds
  uint32_t count = 0;
  uint32_t sum = 0;
};

double Since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// One open, decode of every frame and close; false with a message on failure.
bool DecodeOnce(const char* name, Run* r) {
  auto start = std::chrono::steady_clock::now();
  MovieHandle* m = OpenMovie(name, OpenPreload | OpenNoReadingThread);
  if (!m) {
    fprintf(stderr, "bench_movie_decode: %s\n", MovieErrorText());
    return false;
  }
  auto first = std::chrono::steady_clock::now();
  bool ok = true;
  for (uint32_t k = 1; k <= m->frames; k++) {
    if (DecodeFrame(m) || m->lastFrameDamaged) {
      fprintf(stderr, "bench_movie_decode: frame %u did not decode\n", k);
      ok = false;
      break;
    }
    if (k < m->frames) AdvanceFrame(m);
  }
  r->frames = Since(first);
  r->count = m->frames;
  // The checksum also keeps the decoded planes observable.
  const FrameSet& f = m->set[m->newest];
  uint32_t sum = 0;
  for (uint32_t y = 0; y < m->displayHeight; y++)
    for (uint32_t x = 0; x < m->displayWidth; x++)
      sum = sum * 31 + f.luma[(size_t)y * m->lumaWidth + x];
  r->sum = sum;
  CloseMovie(m);
  r->whole = Since(start);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    fputs("usage: bench_movie_decode FILE.ziv [RUNS]\n", stderr);
    return 2;
  }
  int runs = argc > 2 ? atoi(argv[2]) : 3;
  if (runs < 1) runs = 1;
  Run best;
  for (int i = 0; i < runs; i++) {
    Run r;
    if (!DecodeOnce(argv[1], &r)) return 1;
    printf("run %d: %.1f frames per second whole, %.1f over the frames\n", i + 1,
           r.count / r.whole, r.count / r.frames);
    if (i == 0 || r.whole < best.whole) best = r;
  }
  printf("frames=%u\nfps=%.1f\nframes_fps=%.1f\nchecksum=%08x\n", best.count,
         best.count / best.whole, best.count / best.frames, best.sum);
  return 0;
}
