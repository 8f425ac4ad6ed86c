// Decoding speed of the video planes on what the encoder writes: pans over a photograph at
// 640x480 and 1280x720, each encoded at several rates from about 0.05 to 0.5 bits a pixel, then
// decoded whole, single-threaded, for a few seconds (best of three).
//   bench_video_decode_rates [SECONDS]
// SECONDS (default 2) is the least time of one timed run; 0 decodes every clip once and times
// nothing, for an instruction-counting profiler. Encoding is slow, so the clips are kept in a
// cache file beside the photographs and written again only when it is missing or unreadable
// (delete it after the encoder changes). Prints per clip and rate the bytes and bits per pixel
// of a frame, the luminance PSNR against the input, and frames and megapixels per second.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "encoder/video/worker_stage.h"
#include "tests/encoder/video/video_encode_fixture.h"

namespace {

struct ClipSpec {
  const char* photo;
  uint32_t width, height, frames;
  double stepX, stepY;
  std::vector<double> bitsPerPixel;
};

struct Encoded {
  uint32_t width = 0, height = 0;
  double bitsPerPixel = 0;
  double lumaPsnr = 0;
  uint64_t lastHash = 0;  // of the encoder's reconstruction of the last frame (all planes)
  std::vector<std::vector<uint8_t>> video;  // the frames' video parts
};

uint64_t FrameHash(const ClipEncoder& c) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (uint32_t p = 0; p < 3; p++) {
    std::vector<uint8_t> plane = c.Decoded(p);
    h = Fnv(h, plane.data(), plane.size());
  }
  return h;
}

// Encodes the clip at one rate, checking every frame's decode against the reconstruction.
bool EncodeClip(const ClipSpec& spec, const std::vector<EncoderFrame>& frames, double bpp,
                Encoded* out) {
  ClipEncoder c(spec.width, spec.height, 0);
  uint32_t budget = (uint32_t)(bpp * spec.width * spec.height / 8);
  double squared = 0;
  uint64_t samples = 0;
  out->width = spec.width;
  out->height = spec.height;
  out->bitsPerPixel = bpp;
  for (size_t k = 0; k < frames.size(); k++) {
    EncodedFrame f;
    if (!c.Encode(frames[k], budget, k == 0, &f) || !f.matches) {
      fprintf(stderr, "frame %zu of the %ux%u clip: %s\n", k, spec.width, spec.height,
              f.mismatch.c_str());
      return false;
    }
    out->video.push_back(f.video);
    std::vector<uint8_t> y = c.Decoded(0);
    uint32_t w = EncoderPlaneWidth(c.g, 0);
    for (uint32_t j = 0; j < spec.height; j++)
      for (uint32_t i = 0; i < spec.width; i++) {
        double d = (double)y[(size_t)j * w + i] - frames[k].plane[0][(size_t)j * w + i];
        squared += d * d;
        samples++;
      }
  }
  out->lumaPsnr = 10 * log10(255.0 * 255.0 * (double)samples / std::max(squared, 1e-9));
  out->lastHash = FrameHash(c);
  return true;
}

// The cache: per clip its geometry, rate, PSNR, hash and frames, each frame's size first.
bool Save(const char* name, const std::vector<Encoded>& clips) {
  FILE* f = fopen(name, "wb");
  if (!f) return false;
  uint32_t n = (uint32_t)clips.size();
  fwrite(&n, 4, 1, f);
  for (const Encoded& e : clips) {
    uint32_t frames = (uint32_t)e.video.size();
    fwrite(&e.width, 4, 1, f);
    fwrite(&e.height, 4, 1, f);
    fwrite(&e.bitsPerPixel, 8, 1, f);
    fwrite(&e.lumaPsnr, 8, 1, f);
    fwrite(&e.lastHash, 8, 1, f);
    fwrite(&frames, 4, 1, f);
    for (const auto& v : e.video) {
      uint32_t size = (uint32_t)v.size();
      fwrite(&size, 4, 1, f);
      fwrite(v.data(), 1, size, f);
    }
  }
  return fclose(f) == 0;
}

bool Load(const char* name, std::vector<Encoded>* clips) {
  FILE* f = fopen(name, "rb");
  if (!f) return false;
  uint32_t n = 0;
  bool ok = fread(&n, 4, 1, f) == 1 && n < 64;
  for (uint32_t i = 0; ok && i < n; i++) {
    Encoded e;
    uint32_t frames = 0;
    ok = fread(&e.width, 4, 1, f) == 1 && fread(&e.height, 4, 1, f) == 1 &&
         fread(&e.bitsPerPixel, 8, 1, f) == 1 && fread(&e.lumaPsnr, 8, 1, f) == 1 &&
         fread(&e.lastHash, 8, 1, f) == 1 && fread(&frames, 4, 1, f) == 1 && frames < 100000;
    for (uint32_t k = 0; ok && k < frames; k++) {
      uint32_t size = 0;
      ok = fread(&size, 4, 1, f) == 1 && size < (64u << 20);
      if (!ok) break;
      std::vector<uint8_t> v(size);
      ok = fread(v.data(), 1, size, f) == size;
      e.video.push_back(std::move(v));
    }
    clips->push_back(std::move(e));
  }
  fclose(f);
  return ok;
}

// Decodes every frame once into the two frame sets; returns the set holding the last one.
int DecodeClip(const Encoded& e, FixtureFrameBuffers* b) {
  int newest = 0;
  for (const auto& v : e.video) {
    memset(b->dirty.data(), 0, b->dirty.size());
    DecodeFramePlanes(v.data(), v.data() + v.size(), b->set[1 - newest], b->set[newest], b->g,
                      &b->map, b->bundles, 0, 0);
    newest = 1 - newest;
  }
  return newest;
}

uint64_t SetHash(const FixtureFrameBuffers& b, int set) {
  uint64_t h = 0xCBF29CE484222325ull;
  const VideoGeometry& g = b.g;
  for (uint32_t p = 0; p < 3; p++) {
    uint32_t w = p ? g.chromaWidth : g.codedWidth, hgt = p ? g.chromaHeight : g.codedHeight;
    size_t pitch = p ? g.chromaWidth : g.lumaWidth;
    const uint8_t* base = p == 0 ? b.set[set].luma : b.set[set].chroma[p - 1];
    for (uint32_t y = 0; y < hgt; y++) h = Fnv(h, base + y * pitch, w);
  }
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  double minimum = argc > 1 ? atof(argv[1]) : 2.0;
  const ClipSpec specs[2] = {
    {QEL_BENCH_PHOTO_SMALL, 640, 480, 30, 2.6, 1.3, {0.05, 0.1, 0.2, 0.5}},
    {QEL_BENCH_PHOTO_LARGE, 1280, 720, 20, 3.9, 1.9, {0.1, 0.3}},
  };
  std::vector<Encoded> clips;
  if (!Load(QEL_BENCH_CACHE, &clips)) {
    clips.clear();
    uint32_t cores = std::thread::hardware_concurrency();
    SetEncoderThreadCount(cores < 1 ? 1 : cores > 8 ? 8 : cores);
    for (const ClipSpec& spec : specs) {
      Photo photo;
      if (!ReadPpm(spec.photo, &photo)) {
        fprintf(stderr, "cannot read the photograph %s (a binary PPM)\n", spec.photo);
        return 1;
      }
      BgraClip clip = PhotoClip(photo, spec.width, spec.height, spec.frames, 0, 0, spec.stepX,
                                spec.stepY, 1.0);
      ClipEncoder probe(spec.width, spec.height, 0);
      std::vector<EncoderFrame> frames;
      for (const auto& f : clip.frames)
        frames.push_back(ConvertBgra(f.data(), 4 * spec.width, spec.width, spec.height, probe.g));
      for (double bpp : spec.bitsPerPixel) {
        fprintf(stderr, "encoding %ux%u at %.2f bits a pixel\n", spec.width, spec.height, bpp);
        Encoded e;
        if (!EncodeClip(spec, frames, bpp, &e)) return 1;
        clips.push_back(std::move(e));
      }
    }
    if (!Save(QEL_BENCH_CACHE, clips)) fprintf(stderr, "cannot write %s\n", QEL_BENCH_CACHE);
  }

  printf("%9s %6s %6s %11s %6s %8s %9s %8s\n", "clip", "frames", "rate", "bytes/frame", "bpp",
         "PSNR Y", "frames/s", "MP/s");
  for (const Encoded& e : clips) {
    VideoGeometry g;
    VideoGeometryFor(e.width, e.height, &g);
    FixtureFrameBuffers buffers(g);
    int last = DecodeClip(e, &buffers);
    if (SetHash(buffers, last) != e.lastHash) {
      fprintf(stderr, "the decode of %ux%u at %.2f differs from the encoder's reconstruction\n",
              e.width, e.height, e.bitsPerPixel);
      return 1;
    }
    uint64_t bytes = 0;
    for (const auto& v : e.video) bytes += v.size();
    double perFrame = (double)bytes / e.video.size();
    double best = 0;
    for (int run = 0; minimum > 0 && run < 3; run++) {
      auto start = std::chrono::steady_clock::now();
      uint64_t decoded = 0;
      double seconds = 0;
      while (seconds < minimum) {
        DecodeClip(e, &buffers);
        decoded += e.video.size();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      }
      best = std::max(best, decoded / seconds);
    }
    char name[32];
    snprintf(name, sizeof name, "%ux%u", e.width, e.height);
    printf("%9s %6zu %6.2f %11.0f %6.3f %8.2f %9.1f %8.1f\n", name, e.video.size(),
           e.bitsPerPixel, perFrame, perFrame * 8 / (e.width * e.height), e.lumaPsnr, best,
           best * e.width * e.height / 1e6);
  }
  return 0;
}
