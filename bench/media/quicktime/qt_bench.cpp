// Frames a second of the QuickTime picture reader on 640x480 movies in 'raw ' (24-bit) and
// '2vuy', and the sound reader's speed on ten minutes of 'twos' stereo, through the exports.
// The movies (made by the test-side writer) are read from the file system cache: the figures
// are the reader's own cost, file reads included.
#include <stdio.h>

#include <chrono>
#include <string>
#include <vector>

#include "include/qelutil.h"
#include "tests/media/quicktime/qt_builder.h"

namespace {

using Clock = std::chrono::steady_clock;

bool Save(const std::string& name, const qtbuild::Bytes& b) {
  FILE* f = fopen(name.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
  return fclose(f) == 0 && ok;
}

// 60 frames of a moving gradient.
std::string PictureMovie(const char* format, const std::string& dir) {
  const int w = 640, h = 480, frames = 60;
  qtbuild::Movie m;
  qtbuild::Track t;
  t.format = qtbuild::Tag(format);
  t.width = w;
  t.height = h;
  t.depth = 24;
  t.samplesPerChunk = 1;
  bool raw = format[0] == 'r';
  for (int f = 0; f < frames; f++) {
    qtbuild::Bytes s;
    s.reserve((size_t)w * h * 3);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        uint8_t a = (uint8_t)(x + f * 3), b = (uint8_t)(y - f), c = (uint8_t)(x ^ y);
        if (raw) s.insert(s.end(), {a, b, c});
        else if (x % 2 == 0) s.insert(s.end(), {b, a, c, (uint8_t)(a + 1)});
      }
    t.samples.push_back(s);
    t.durations.push_back(20);
  }
  m.tracks.push_back(t);
  std::string name = dir + "/bench_" + (raw ? std::string("raw") : std::string("2vuy")) + ".mov";
  return Save(name, qtbuild::Build(m)) ? name : "";
}

void TimePictures(const char* label, const std::string& name) {
  QtMovieReader* r = QTFileOpen(name.c_str(), 0, 0);
  if (!r) {
    printf("%-28s could not be opened\n", label);
    return;
  }
  const int passes = 10;
  uint64_t sum = 0;
  auto t0 = Clock::now();
  for (int p = 0; p < passes; p++) {
    QTFileGoto(r, 0);
    for (uint32_t f = 0; f < r->frames; f++) {
      QTFileGet(r);
      sum += r->pixels[(f * 7919) % (r->height * r->pitch)];
    }
  }
  double s = std::chrono::duration<double>(Clock::now() - t0).count();
  double frames = (double)passes * r->frames;
  printf("%-28s %8.0f frames/s  %6.1f MB/s of pictures  (check %llu)\n", label, frames / s,
         frames * r->height * r->pitch / s / 1e6, (unsigned long long)sum);
  QTFileClose(r);
}

void TimeSound(const std::string& dir) {
  qtbuild::Movie m;
  qtbuild::Track t;
  t.video = false;
  t.format = qtbuild::Tag("twos");
  t.channels = 2;
  t.bits = 16;
  t.rate = 44100;
  t.mediaTimeScale = 44100;
  t.framesPerChunk = 44100 / 2;
  t.pcm.resize((size_t)44100 * 600 * 4);
  for (size_t i = 0; i < t.pcm.size(); i++) t.pcm[i] = (uint8_t)(i * 131);
  m.tracks.push_back(t);
  std::string name = dir + "/bench_sound.mov";
  if (!Save(name, qtbuild::Build(m))) return;
  QtSoundReader* r = QTSFileOpen(name.c_str(), 0);
  if (!r) return;
  std::vector<uint8_t> buf(16384);
  uint64_t got = 0;
  auto t0 = Clock::now();
  while (got < r->sourceBytes) got += QTSFileGet(r, buf.data(), (uint32_t)buf.size());
  double s = std::chrono::duration<double>(Clock::now() - t0).count();
  printf("%-28s %8.0f x real time  (%.0f MB/s)\n", "10 min 44.1 kHz stereo twos", 600 / s,
         got / s / 1e6);
  QTSFileClose(r);
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : ".";
  std::string raw = PictureMovie("raw ", dir), uyvy = PictureMovie("2vuy", dir);
  // A first pass loads the files into the cache.
  TimePictures("640x480 'raw ' (warm-up)", raw);
  TimePictures("640x480 'raw ' 24-bit", raw);
  TimePictures("640x480 '2vuy' 4:2:2", uyvy);
  TimeSound(dir);
  return 0;
}
