// play_driver [/Z] [/Tid] [/Q] [/Xn] MOVIE: plays a movie through the decoder runtime without
// showing it: waveOut with /Z, else DirectSound (which wants a window of this process; one is
// made, never shown). Frames are paced by FrameWait as the player paces them. At the end it
// prints the PlaybackSummary as key=value lines. /Q plays silent (no back end selected).
// /Xn runs the decoder's clock n times as fast as real time, for a capture device that plays
// sound n times as fast: movie and device then keep the same pace in the device's time.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "codec/runtime/movie_runtime.h"
#include "codec/runtime/movie_timer.h"
#include "codec/sound/sound_backends.h"
#include "platform/plat.h"

namespace {

HWND MakeWindow() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "QelPlayDriver";
  RegisterClassA(&wc);
  return CreateWindowA("QelPlayDriver", "play driver", WS_OVERLAPPEDWINDOW, 0, 0, 64, 48, nullptr,
                       nullptr, wc.hInstance, nullptr);
}

uint32_t g_speed = 1;
uint64_t FastFrequency() {
  uint64_t f = PlatHiresFrequency() / g_speed;
  return f ? f : 1;
}
uint32_t FastMillis() { return PlatMillis() * g_speed; }
void FastSleep(uint32_t ms) { PlatSleep(ms / g_speed); }
const RuntimeClock kFastClock = {PlatHiresCounter, FastFrequency, FastMillis, FastSleep, PlatYield};

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

}  // namespace

int main(int argc, char** argv) {
  bool waveOut = false, silent = false;
  uint32_t id = 1;
  const char* name = nullptr;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "/Z")) {
      waveOut = true;
    } else if (!strcmp(argv[i], "/Q")) {
      silent = true;
    } else if (!strncmp(argv[i], "/X", 2)) {
      g_speed = (uint32_t)atoi(argv[i] + 2);
      if (g_speed < 1) g_speed = 1;
    } else if (!strncmp(argv[i], "/T", 2)) {
      id = (uint32_t)atoi(argv[i] + 2);
    } else {
      name = argv[i];
    }
  }
  if (!name) {
    fputs("usage: play_driver [/Z] [/Tid] [/Q] MOVIE\n", stderr);
    return 2;
  }
  if (g_speed > 1) SetRuntimeClock(&kFastClock);
  HWND window = waveOut ? nullptr : MakeWindow();
  int selected = 0;
  if (!silent) selected = SelectSoundSystem(waveOut ? WaveOutSoundSystem : DirectSoundSystem, 0);
  printf("backend=%s\nselected=%d\n", silent ? "none" : waveOut ? "waveout" : "directsound", selected);
  NextOpenSettings* next = GetNextOpenSettings();
  next->trackCount = 1;
  next->trackIds[0] = id;
  MovieHandle* m = OpenMovie(name, OpenTrackList);
  if (!m) {
    fprintf(stderr, "play_driver: %s\n", MovieErrorText());
    return 1;
  }
  printf("tracks=%u\n", m->channelCount.load());
  uint32_t start = QelTimerRead();
  for (uint32_t k = 1; k <= m->frames; k++) {
    while (FrameWait(m)) {
      Pump();
      Sleep(1);
    }
    if (DecodeFrame(m)) break;
    GetDirtyRects(m, 0);
    if (k < m->frames) AdvanceFrame(m);
  }
  // The last frame shows for its period; the last sound drains meanwhile.
  for (uint32_t t0 = QelTimerRead(); QelTimerRead() - t0 < 1500;) {
    FeedSoundChannels(m);
    Pump();
    Sleep(1);
  }
  PlaybackSummary s;
  GetPlaybackSummary(m, &s);
  printf("elapsed=%u\n", QelTimerRead() - start);
  printf("frames=%u\nframes_decoded=%u\nskipped_blits=%u\nsound_skips=%u\nplayback_time=%u\n",
         s.frames, s.framesDecoded, s.skippedBlits, s.soundSkips, s.playbackTime);
  printf("rate=%u/%u\nmemory=%u\ninput_memory=%u\npeak_rate=%u\n", s.playRateNumerator,
         s.playRateDenominator, s.memory, s.inputMemory, s.peakDataRate);
  CloseMovie(m);
  if (window) DestroyWindow(window);
  return 0;
}
