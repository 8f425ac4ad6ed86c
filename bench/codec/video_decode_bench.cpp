// Decoding speed of the video planes: a 640x480 movie of natural content (a pan over a
// photograph), written with the bitstream's writing halves, decoded whole several times.
//   bench_video_decode [PHOTO.ppm [FRAMES [SECONDS]]]
// Prints the movie's make-up, then frames per second and megapixels per second of the decode.
// SECONDS (default 2) is the least time of one timed run; 0 decodes once and times nothing, for
// an instruction-counting profiler.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "codec/video/frame_planes.h"
#include "codec/video/movie_format.h"
#include "codec/video/tables.h"
#include "tests/encoder/video/video_fixture.h"

namespace {

const uint32_t kWidth = 640, kHeight = 480;
const double kStepX = 2.6, kStepY = 1.3;  // the pan, in pixels per frame
const uint32_t kKeyframeInterval = 30;

struct Photo {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

bool ReadPpm(const char* name, Photo* p) {
  FILE* f = fopen(name, "rb");
  if (!f) return false;
  int maxValue = 0;
  bool ok = fscanf(f, "P6 %u %u %d", &p->width, &p->height, &maxValue) == 3 && maxValue == 255 &&
            fgetc(f) != EOF;
  if (ok) {
    p->rgb.resize((size_t)p->width * p->height * 3);
    ok = fread(p->rgb.data(), 1, p->rgb.size(), f) == p->rgb.size();
  }
  fclose(f);
  return ok;
}

// The photograph's colour at (x, y), sampled between its pixels.
void Sample(const Photo& p, double x, double y, double rgb[3]) {
  uint32_t ix = (uint32_t)x, iy = (uint32_t)y;
  double fx = x - ix, fy = y - iy;
  for (int c = 0; c < 3; c++) {
    const uint8_t* s = &p.rgb[((size_t)iy * p.width + ix) * 3 + c];
    size_t row = (size_t)p.width * 3;
    rgb[c] = (s[0] * (1 - fx) + s[3] * fx) * (1 - fy) + (s[row] * (1 - fx) + s[row + 3] * fx) * fy;
  }
}

// The picture's planes at (x0, y0) of the photograph, BT.601 studio range, chroma averaged 2x2.
void Planes(const Photo& p, double x0, double y0, FixturePlane* y, FixturePlane* cb,
            FixturePlane* cr) {
  std::vector<double> u((size_t)kWidth * kHeight), v(u.size());
  for (uint32_t j = 0; j < kHeight; j++)
    for (uint32_t i = 0; i < kWidth; i++) {
      double s[3];
      Sample(p, x0 + i, y0 + j, s);
      *y->At(i, j) = (uint8_t)lrint(16 + (65.481 * s[0] + 128.553 * s[1] + 24.966 * s[2]) / 255);
      u[(size_t)j * kWidth + i] = (-37.797 * s[0] - 74.203 * s[1] + 112.0 * s[2]) / 255;
      v[(size_t)j * kWidth + i] = (112.0 * s[0] - 93.786 * s[1] - 18.214 * s[2]) / 255;
    }
  for (uint32_t j = 0; j < kHeight / 2; j++)
    for (uint32_t i = 0; i < kWidth / 2; i++) {
      size_t at = (size_t)2 * j * kWidth + 2 * i;
      double b = u[at] + u[at + 1] + u[at + kWidth] + u[at + kWidth + 1];
      double r = v[at] + v[at + 1] + v[at + kWidth] + v[at + kWidth + 1];
      *cb->At(i, j) = (uint8_t)lrint(128 + b / 4);
      *cr->At(i, j) = (uint8_t)lrint(128 + r / 4);
    }
}

// A plain floating-point DCT and quantiser, enough to make realistic coefficients for the
// writers (the encoder proper will have its own).
void Quantise(const int32_t pixels[64], uint32_t q, bool inter, int16_t out[64]) {
  const DequantTable& table = inter ? InterDequant : IntraDequant;
  for (int v = 0; v < 8; v++)
    for (int u = 0; u < 8; u++) {
      double sum = 0;
      for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
          sum += pixels[8 * y + x] * cos((2 * x + 1) * u * M_PI / 16) *
                 cos((2 * y + 1) * v * M_PI / 16);
      double cu = u ? 1 : sqrt(0.5), cv = v ? 1 : sqrt(0.5);
      double f = sum * cu * cv / 4;
      // The tables hold 4096 s M a(u) a(v); a 16th of s M times the coefficient is f.
      double sm = table.d[q][8 * v + u] / (4096.0 * DctAxisScale[u] * DctAxisScale[v]);
      out[8 * v + u] = (int16_t)std::max(-16383.0, std::min(16383.0, nearbyint(16 * f / sm)));
    }
  if (inter) out[0] = (int16_t)std::max(-1023, std::min(1023, (int)out[0]));
}

struct Mix {
  uint32_t blocks[10] = {};
};

// One plane of a frame: intra blocks on the first frame; later a motion block where the pan's
// prediction is close, an inter block where it is not, intra where it leaves the reference.
std::vector<uint8_t> PutPlane(const FixturePlane& source, const FixturePlane& ref, bool first,
                              int dx, int dy, FixturePlane* recon, Mix* mix) {
  FixturePlaneWriter w;
  w.Start(source.width, source.height);
  for (uint32_t by = 0; by < source.height; by += 8) {
    for (uint32_t bx = 0; bx < source.width; bx += 8) {
      FixtureBlock b;
      int32_t pixels[64];
      bool inside = (int)bx + dx >= 0 && (int)by + dy >= 0 && bx + dx + 8 <= source.width &&
                    by + dy + 8 <= source.height;
      uint32_t sad = 0;
      uint32_t lo = 255, hi = 0;
      for (int i = 0; i < 64; i++) {
        int32_t s = *source.At(bx + i % 8, by + i / 8);
        lo = std::min(lo, (uint32_t)s);
        hi = std::max(hi, (uint32_t)s);
        int32_t p = inside && !first ? *ref.At(bx + dx + i % 8, by + dy + i / 8) : 0;
        pixels[i] = s - p;
        sad += (uint32_t)abs(pixels[i]);
      }
      if (hi - lo <= 2) {
        b.type = 6;  // flat
        b.colours[0] = (uint8_t)((lo + hi) / 2);
      } else if (first || !inside) {
        b.type = 5;
        for (int i = 0; i < 64; i++) pixels[i] = *source.At(bx + i % 8, by + i / 8);
        b.q = 3;
        Quantise(pixels, b.q, false, b.coefficients);
      } else if (sad < 64) {  // within 1 a pixel on average
        b.type = 2;
      } else {
        b.type = 7;
        b.q = 4;
        Quantise(pixels, b.q, true, b.coefficients);
      }
      b.dx = dx;
      b.dy = dy;
      mix->blocks[b.type]++;
      PutFixtureBlock(&w.writer, b, bx, by, ref, recon);
    }
    w.EndRow();
  }
  return w.Finish();
}

// Decodes every frame once; returns the buffer set holding the last one.
int DecodeMovie(const std::vector<uint8_t>& file, const MovieInfo& info,
                FixtureFrameBuffers* b) {
  int newest = 0;
  for (uint32_t k = 1; k <= info.header.frames; k++) {
    FrameExtent e = MovieFrameExtent(info, k);
    FramePacket packet;
    ParseFramePacket(info, file.data() + e.offset, e.size, &packet);
    memset(b->dirty.data(), 0, b->dirty.size());
    DecodeFramePlanes(packet.video, packet.end, b->set[1 - newest], b->set[newest], b->g, &b->map,
                      b->bundles, info.revisionFlags, info.header.fileFlags);
    newest = 1 - newest;
  }
  return newest;
}

}  // namespace

int main(int argc, char** argv) {
  const char* photoName = argc > 1 ? argv[1] : QEL_BENCH_PHOTO;
  uint32_t frames = argc > 2 ? (uint32_t)atoi(argv[2]) : 60;
  double minimum = argc > 3 ? atof(argv[3]) : 2.0;
  Photo photo;
  if (!ReadPpm(photoName, &photo)) {
    fprintf(stderr, "cannot read the photograph %s (a binary PPM)\n", photoName);
    return 1;
  }
  if (photo.width < kWidth + kStepX * frames + 2 || photo.height < kHeight + kStepY * frames + 2) {
    fprintf(stderr, "the photograph is too small for a pan of %u frames\n", frames);
    return 1;
  }

  // Write the movie (not timed).
  VideoGeometry g;
  VideoGeometryFor(kWidth, kHeight, &g);
  FixturePlane src[3], ref[3], recon[3];
  for (int p = 0; p < 3; p++) {
    uint32_t w = p ? g.chromaWidth : g.codedWidth, h = p ? g.chromaHeight : g.codedHeight;
    src[p].Resize(w, h, w);
    ref[p].Resize(w, h, w);
    recon[p].Resize(w, h, w);
  }
  FixtureMovie movie;
  movie.width = kWidth;
  movie.height = kHeight;
  movie.rateNumerator = 30;
  Mix mix;
  for (uint32_t k = 0; k < frames; k++) {
    bool key = k % kKeyframeInterval == 0;
    Planes(photo, kStepX * k, kStepY * k, &src[0], &src[1], &src[2]);
    std::vector<uint8_t> planes[3];
    for (int p = 0; p < 3; p++) {
      // The pan's step to whole pixels (half as far in the chroma planes).
      double scale = p ? 0.5 : 1;
      int dx = (int)lrint(kStepX * scale * k) - (int)lrint(kStepX * scale * (k - 1));
      int dy = (int)lrint(kStepY * scale * k) - (int)lrint(kStepY * scale * (k - 1));
      planes[p] = PutPlane(src[p], ref[p], key, dx, dy, &recon[p], &mix);
      ref[p] = recon[p];
    }
    FixtureFrame f;
    f.keyframe = key;
    // Stored order: Cr, then Cb.
    f.packet = FixtureVideo('i', nullptr, planes[0], &planes[2], &planes[1]);
    movie.frames.push_back(f);
  }
  std::vector<uint8_t> file = BuildFixtureMovie(movie);
  MovieInfo info;
  if (ParseMovieImage(file.data(), file.size(), &info) != MovieOk) {
    fprintf(stderr, "the movie does not parse\n");
    return 1;
  }

  // The decode must show what the writer reconstructed.
  FixtureFrameBuffers buffers(g);
  int last = DecodeMovie(file, info, &buffers);
  for (uint32_t y = 0; y < g.codedHeight; y++)
    if (memcmp(buffers.set[last].luma + y * g.lumaWidth, recon[0].At(0, y), g.codedWidth) != 0) {
      fprintf(stderr, "the decoded movie differs from its writer's reconstruction\n");
      return 1;
    }

  uint32_t total = 0;
  for (uint32_t t : mix.blocks) total += t;
  printf("movie: %ux%u, %u frames, %.1f kB a frame; blocks: intra %.1f%%, inter %.1f%%, "
         "motion %.1f%%, fill %.1f%%\n",
         kWidth, kHeight, frames, file.size() / 1024.0 / frames, 100.0 * mix.blocks[5] / total,
         100.0 * mix.blocks[7] / total, 100.0 * mix.blocks[2] / total,
         100.0 * mix.blocks[6] / total);

  // Whole decodes of the movie for at least two seconds; the best of three such runs.
  double best = 0;
  for (int run = 0; minimum > 0 && run < 3; run++) {
    auto start = std::chrono::steady_clock::now();
    uint32_t decoded = 0;
    double seconds = 0;
    while (seconds < minimum) {
      DecodeMovie(file, info, &buffers);
      decoded += frames;
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    best = std::max(best, decoded / seconds);
  }
  printf("decode: %.1f frames per second, %.1f megapixels per second\n", best,
         best * kWidth * kHeight / 1e6);
  return 0;
}
