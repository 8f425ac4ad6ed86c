// The decoder runtime over damaged movies: open a file through the reader (no reading thread, a
// small ring so that frames come through it), then step through up to 64 frames with every
// played track decoded into a sink, and ask for the rectangles and statistics on the way.
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "codec/runtime/movie_runtime.h"
#include "fuzz/scripted_clock.h"

namespace {

uint8_t g_piece[4096];
int Ready(SoundChannel*) { return 1; }
int Lock(SoundChannel*, uint8_t** region, uint32_t* bytes) {
  *region = g_piece;
  *bytes = sizeof g_piece;
  return 1;
}
int Unlock(SoundChannel*, uint32_t) { return 1; }
void Level(SoundChannel*, uint32_t) {}
int Pause(SoundChannel*, int p) { return p; }
int OnOff(SoundChannel* c, int on) { return c->on = on != 0; }
void Close(SoundChannel*) {}
const SoundChannelOps kOps = {Ready, Lock, Unlock, Level, Level, Pause, OnOff, Close};
int Open(SoundChannel* c, uint32_t rate, uint32_t bits, uint32_t channels, uint32_t,
         const MovieHandle*) {
  ClearSoundChannel(c);
  c->ops = &kOps;
  c->rate = rate;
  c->bits = bits;
  c->channels = channels;
  c->on = true;
  c->lowWater = 1024;
  return 1;
}
SoundChannelOpen Sink(uint32_t) { return Open; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string name;
  if (name.empty()) {
    RuntimeUseSoundThread(false);
    SelectSoundSystem(Sink, 0);
    name = "fuzz-runtime.ziv";
  }
  // Pictures the format allows can want frame buffers of gigabytes: a budget keeps the run to
  // what a fuzzer can hold (the open itself refuses what cannot be allocated).
  // A track's sound ring is its claimed largest decoded size: the same budget.
  MovieInfo info;
  if (size >= kMovieHeaderBytes && ParseMovieHeader(data, size, &info) == MovieOk) {
    if ((uint64_t)FrameSetBytes(info.geometry) * 2 > (64u << 20)) return 0;
    for (uint32_t t = 0; t < info.header.trackCount; t++)
      if (MovieWord(data + kMovieHeaderBytes + 4 * (size_t)t) > (16u << 20)) return 0;
  }
  StartScriptedClock();
  FILE* f = fopen(name.c_str(), "wb");
  if (!f) return 0;
  if (size) fwrite(data, 1, size, f);
  fclose(f);
  NextOpenSettings* next = GetNextOpenSettings();
  uint32_t flags = OpenNoReadingThread | OpenReadBufferSize | OpenTrackList | OpenAlpha;
  next->readBufferSize = 8192;
  // Ids the fixtures use, and what the first track of this file has, when it has one.
  next->trackCount = 3;
  next->trackIds[0] = 0;
  next->trackIds[1] = 1;
  next->trackIds[2] = size >= 64 ? (uint32_t)data[60] | (uint32_t)data[61] << 8 : 100;
  MovieHandle* m = OpenMovie(name.c_str(), flags);
  if (m) {
    for (int k = 0; k < 64 && k < (int)m->frames + 1; k++) {
      if (FrameWait(m) < 0 || DecodeFrame(m)) break;
      GetDirtyRects(m, 0);
      AdvanceFrame(m);
    }
    PlaybackSummary s;
    GetPlaybackSummary(m, &s);
    RealtimeStats r;
    GetRealtimeStats(0, m, &r);
    CloseMovie(m);
  }
  return 0;
}
