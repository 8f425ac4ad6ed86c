// Flic encoding and decoding speed: frames a second and output size for a 640x480 sprite
// animation and for 640x480 noise (every encoder tried, then the plain copy), and decoding
// frames a second at 320x200 (byte deltas) and 1920x1080 (word deltas).
#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "include/qelutil.h"
#include "tests/media/flic/flic_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using flictest::Bytes;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// The process id keeps two runs at once apart, and the tag keeps the files of one run apart.
std::string Scratch(const char* tag) {
  return "/tmp/qel_flic_bench_" + std::to_string(getpid()) + "_" + tag + ".flc";
}

// Encodes the frames (each given `repeat` times over, for long enough a run) and reports.
uint32_t Encode(const char* what, const std::string& path, int w, int h, const std::vector<Bytes>& frames) {
  Bytes palette = flictest::TestPalette(1);
  Clock::time_point start = Clock::now();
  FlicWriter* wr = QelOFlicCreate(path.c_str(), w, h, 40);
  if (!wr) return 0;
  // Only the first frame brings a palette; the later ones pass null.
  for (size_t i = 0; i < frames.size(); i++) QelOFlicPutNext(wr, frames[i].data(), i == 0 ? palette.data() : nullptr);
  // Closing is inside the timed span, so what the writer does to finish the file counts in the
  // speed.
  uint32_t size = QelOFlicClose(wr);
  double s = Seconds(start);
  // The sizes are divided by one frame more than was put, for the ring frame that ends a flic and
  // leads back to its first. For 300 frames of 640x480, raw is 301 * 307200 = 92467200 bytes.
  printf("encode %-22s %dx%d: %5zu frames, %8.1f frames/s, %10u bytes (%.1f bytes a frame, %.3f of raw)\n",
         what, w, h, frames.size(), frames.size() / s, size, (double)size / (frames.size() + 1),
         (double)size / ((double)(frames.size() + 1) * w * h));
  return size;
}

// Needs the file an earlier Encode left at the path; if it can't be opened, no row is printed.
void Decode(const char* what, const std::string& path, int passes) {
  FlicReader* r = QelFlicOpen(path.c_str());
  if (!r) return;
  Bytes buffer((size_t)r->pitch * r->roundedHeight);
  int frames = passes * r->frameCount;
  Clock::time_point start = Clock::now();
  // One buffer serves every call because a delta frame stores just the changes from the frame
  // before. Nothing rewinds between passes, so the reader itself has to go on from the last frame
  // to the first.
  for (int i = 0; i < frames; i++) QelFlicGetNext(r, buffer.data());
  double s = Seconds(start);
  printf("decode %-22s %dx%d: %5d frames, %8.1f frames/s\n", what, r->width, r->height, frames,
         frames / s);
  QelFlicClose(r);
}

// Builds all frames up front, which keeps drawing them out of Encode's timing.
std::vector<Bytes> Sprites(int w, int h, int n) {
  std::vector<Bytes> f;
  for (int i = 0; i < n; i++) f.push_back(flictest::SpriteFrame(w, h, i));
  return f;
}

}  // namespace

int main() {
  std::string sprite = Scratch("sprite"), noise = Scratch("noise"), small = Scratch("small"),
              hd = Scratch("hd"), hdNoise = Scratch("hdnoise");
  Encode("sprite animation", sprite, 640, 480, Sprites(640, 480, 300));
  std::vector<Bytes> n;
  for (int i = 0; i < 60; i++) n.push_back(flictest::NoiseFrame(640, 480, i + 1));
  Encode("noise", noise, 640, 480, n);
  Encode("sprite animation", small, 320, 200, Sprites(320, 200, 300));
  Encode("sprite animation", hd, 1920, 1080, Sprites(1920, 1080, 60));
  n.clear();
  for (int i = 0; i < 20; i++) n.push_back(flictest::NoiseFrame(1920, 1080, i + 1));
  Encode("noise", hdNoise, 1920, 1080, n);
  // From here the files written above are read back, so they are unlinked only after the last
  // Decode.
  Decode("sprite (byte delta)", small, 100);
  Decode("sprite (word delta)", sprite, 20);
  Decode("sprite (word delta)", hd, 30);
  Decode("noise (copy)", noise, 20);
  Decode("noise (copy)", hdNoise, 10);
  for (const std::string& p : {sprite, noise, small, hd, hdNoise}) unlink(p.c_str());
  return 0;
}
