// bench_seek: a 300-frame movie with key frames every 30 (320x240, made here by the encoder
// library), then the time of SeekToFrame (and the decode of the frame it leaves current) to its
// middle and to the middle of a key-frame interval, against decoding the same frames in order.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "codec/runtime/movie_runtime.h"
#include "codec/runtime/track_access.h"
#include "include/zivomake.h"

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

uint32_t QELAPI Quiet(uint32_t, void*, const char*) { return 0; }

MovieHandle* Open(const std::string& name) {
  SelectSoundTracks(0, nullptr);
  return OpenMovie(name.c_str(), OpenNoReadingThread | OpenTrackList);
}

}  // namespace

int main() {
  const uint32_t w = 320, h = 240, frames = 300;
  std::string name = "/tmp/bench_seek_" + std::to_string((long)getpid()) + ".ziv";
  ZivoMakeHandle* z = ZivoMake(name.c_str(), (int32_t)(4 * w), w, h, frames, 30, 0, 30, 1, 0,
                               nullptr, 8, Quiet);
  if (!z) return 1;
  std::vector<uint8_t> px(4 * w * h);
  for (uint32_t k = 0; k < frames; k++) {
    for (uint32_t y = 0; y < h; y++)
      for (uint32_t x = 0; x < w; x++)
        for (uint32_t c = 0; c < 4; c++)
          px[4 * (y * w + x) + c] = (uint8_t)((x + 2 * k) * (c + 1) ^ (y + k) * 3);
    ZivoMakePutVideo(z, 20000, 60000, 0, px.data());
  }
  ZivoMakeClose(z, 0);
  for (uint32_t target : {frames / 2, frames / 2 + 15}) {
    double seek = 1e9, walk = 1e9;
    for (int round = 0; round < 5; round++) {
      MovieHandle* m = Open(name);
      if (!m) return 1;
      DecodeFrame(m);
      double t0 = Now();
      SeekToFrame(m, target, 0);
      DecodeFrame(m);  // the seek leaves the frame current; its decode is the caller's
      double t = Now() - t0;
      seek = t < seek ? t : seek;
      CloseMovie(m);
      m = Open(name);
      t0 = Now();
      DecodeFrame(m);
      for (uint32_t k = 2; k <= target; k++) {
        AdvanceFrame(m);
        DecodeFrame(m);
      }
      t = Now() - t0;
      walk = t < walk ? t : walk;
      CloseMovie(m);
    }
    MovieHandle* m = Open(name);
    printf("300 frames 320x240, key frames every 30: seek to frame %u (key frame %u) and decode "
           "it %.2f ms; frames 1 to %u in order %.2f ms\n",
           target, FindKeyFrame(m, target, KeyFramePrevious), seek * 1e3, target, walk * 1e3);
    CloseMovie(m);
  }
  remove(name.c_str());
  return 0;
}
