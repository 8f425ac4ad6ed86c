// The waveOut back end. No callback: the feed polls the headers' done flags, which the driver
// sets from its own thread.
#include <windows.h>
#include <mmsystem.h>
#include <string.h>

#include "codec/runtime/movie_runtime.h"
#include "codec/sound/sound_backends.h"
#include "codec/sound/sound_math.h"
#include "include/qelutil.h"

namespace {

// One channel's state, laid over the channel's device bytes. A non-null block marks an open
// device. A buffer goes from Ready, which reserves it, through Lock to Unlock, which queues it or
// holds it for the start.
struct WaveOutPart {
  uint32_t volume, pan;
  bool started, paused;
  int32_t reserved, lastWritten;  // buffer indexes, -1 none
  uint32_t written;               // bytes written since the start
  uint32_t startThreshold;
  uint64_t wholeSound;
  uint32_t bufferBytes;
  uint8_t* block;                 // the buffers, then the header pointers, then the headers
  WAVEHDR** headers;
  uint32_t filled[kWaveBuffers];  // bytes each buffer holds: the start writes no stale tail
  HWAVEOUT out;
};
static_assert(sizeof(WaveOutPart) <= kSoundDeviceBytes, "the waveOut part fits the channel");

WaveOutPart& Part(SoundChannel* c) { return *(WaveOutPart*)c->device; }

// The volatile read makes each poll look at memory again, as the flag changes outside this thread.
bool Done(const WAVEHDR* h) { return (*(volatile DWORD*)&h->dwFlags & WHDR_DONE) != 0; }

// The order matters: the reset takes queued buffers back from the driver, which lets their headers
// be unprepared, and the block holding both is freed after the device is closed. Without a block
// there is nothing to do.
void CloseDevice(SoundChannel* c) {
  WaveOutPart& w = Part(c);
  if (!w.block) return;
  waveOutReset(w.out);
  for (int i = 0; i < kWaveBuffers; i++) waveOutUnprepareHeader(w.out, w.headers[i], sizeof(WAVEHDR));
  waveOutClose(w.out);
  qelfree(w.block);
  w.block = nullptr;
  w.headers = nullptr;
}

// Allocates the buffers and headers as one block and opens the device with nothing queued.
// wholeSound must be set beforehand, since the start threshold is capped by it.
bool OpenDevice(SoundChannel* c) {
  WaveOutPart& w = Part(c);
  uint32_t b = SoundChannelByteRate(c);
  w.bufferBytes = WaveOutBufferBytes(b);
  w.startThreshold = WaveOutStartThreshold(b, w.wholeSound);
  w.reserved = w.lastWritten = -1;
  w.started = false;
  w.written = 0;
  uint64_t bytes = ((uint64_t)w.bufferBytes + sizeof(WAVEHDR*) + sizeof(WAVEHDR)) * kWaveBuffers;
  if (w.bufferBytes == 0 || bytes > 0x7FFFFFFF) return false;
  w.block = (uint8_t*)qelmalloc((uint32_t)bytes);
  if (!w.block) return false;
  memset(w.block, c->bits == 8 ? 0x80 : 0, (size_t)w.bufferBytes * kWaveBuffers);
  w.headers = (WAVEHDR**)(w.block + (size_t)w.bufferBytes * kWaveBuffers);
  WAVEHDR* h = (WAVEHDR*)(w.headers + kWaveBuffers);
  WAVEFORMATEX f = {};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = (WORD)c->channels;
  f.nSamplesPerSec = c->rate;
  f.wBitsPerSample = (WORD)c->bits;
  f.nBlockAlign = (WORD)(c->bits / 8 * c->channels);
  f.nAvgBytesPerSec = b;
  if (waveOutOpen(&w.out, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    qelfree(w.block);
    w.block = nullptr;
    return false;
  }
  for (int i = 0; i < kWaveBuffers; i++) {
    w.headers[i] = &h[i];
    memset(&h[i], 0, sizeof h[i]);
    h[i].lpData = (LPSTR)(w.block + (size_t)i * w.bufferBytes);
    h[i].dwBufferLength = w.bufferBytes;
    waveOutPrepareHeader(w.out, &h[i], sizeof h[i]);
    // A fresh header has not been played, so it is marked done by hand; otherwise Ready would find
    // no free buffer.
    h[i].dwFlags |= WHDR_DONE;
    w.filled[i] = 0;
  }
  return true;
}

// Reserves a free buffer for Lock. If playback had started and the buffers are all done, the
// device ran dry: the under-run is flagged and the state returns to prefilling from buffer 0.
int Ready(SoundChannel* c) {
  WaveOutPart& w = Part(c);
  if (w.paused || !c->on || !w.block) return 0;
  if (w.started) {
    bool all = true;
    for (int i = 0; i < kWaveBuffers && all; i++) all = Done(w.headers[i]);
    if (all) {
      c->underRun.store(true);
      w.started = false;
      w.written = 0;
      w.reserved = w.lastWritten = -1;
    }
  }
  // Buffers are taken in turn to keep the sound in order; with lastWritten at -1 the turn falls to
  // buffer 0. The scan for another free one is the fallback.
  int candidate = (w.lastWritten + 1) % kWaveBuffers;
  if (!Done(w.headers[candidate])) {
    candidate = -1;
    for (int i = 0; i < kWaveBuffers && candidate < 0; i++)
      if (Done(w.headers[i])) candidate = i;
    if (candidate < 0) return 0;
  }
  w.reserved = candidate;
  return 1;
}

int Lock(SoundChannel* c, uint8_t** region, uint32_t* bytes) {
  WaveOutPart& w = Part(c);
  if (w.reserved < 0) return 0;
  *region = (uint8_t*)w.headers[w.reserved]->lpData;
  *bytes = w.bufferBytes;
  return 1;
}

void Write(WaveOutPart& w, int i) {
  // The length is cut to what was filled, so a partly filled buffer plays no leftover bytes.
  w.headers[i]->dwBufferLength = w.filled[i];
  waveOutWrite(w.out, w.headers[i], sizeof(WAVEHDR));
}

// Ends the reservation and either queues the buffer at once or adds it to the prefill. At 88200
// bytes a second the threshold is 44128 bytes and a buffer holds 5536, so full buffers start
// playback at the eighth, with 44288 written.
int Unlock(SoundChannel* c, uint32_t n) {
  WaveOutPart& w = Part(c);
  if (w.reserved < 0) return 0;
  w.lastWritten = w.reserved;
  w.reserved = -1;
  w.filled[w.lastWritten] = n;
  w.written += n;
  if (w.started) {
    Write(w, w.lastWritten);
  } else if (w.written >= w.startThreshold) {
    w.started = true;
    // Prefilling began at buffer 0, so counting up to lastWritten queues the held buffers in the
    // order they were filled.
    for (int i = 0; i <= w.lastWritten; i++) Write(w, i);
  }
  return 1;
}

void Apply(SoundChannel* c) {
  WaveOutPart& w = Part(c);
  if (w.block) waveOutSetVolume(w.out, WaveOutVolumeWord(w.volume, w.pan));
}

void Volume(SoundChannel* c, uint32_t v) {
  Part(c).volume = WaveOutStoredVolume(v);
  Apply(c);
}

void Pan(SoundChannel* c, uint32_t p) {
  Part(c).pan = p > 0x10000 ? 0x10000 : p;
  Apply(c);
}

// Pausing leaves the queued buffers with the device, and the flag makes Ready refuse new ones
// until the restart.
int Pause(SoundChannel* c, int paused) {
  WaveOutPart& w = Part(c);
  if (w.block) {
    if (paused) {
      waveOutPause(w.out);
    } else {
      waveOutRestart(w.out);
    }
  }
  w.paused = paused != 0;
  return w.paused;
}

// Off closes the device and frees its buffers, so on has to open it anew and prefill again. If
// that fails the channel stays off and 0 is returned.
int OnOff(SoundChannel* c, int on) {
  if (on && !c->on) {
    c->on = OpenDevice(c);
  } else if (!on && c->on) {
    CloseDevice(c);
    c->on = false;
  }
  return c->on ? 1 : 0;
}

void Close(SoundChannel* c) {
  CloseDevice(c);
  c->on = false;
}

const SoundChannelOps kWaveOutOps = {Ready, Lock, Unlock, Volume, Pan, Pause, OnOff, Close};

}  // namespace

SoundChannelOpen WaveOutSoundSystem(uint32_t) { return OpenWaveOutChannel; }

int OpenWaveOutChannel(SoundChannel* c, uint32_t rate, uint32_t bits, uint32_t channels,
                       uint32_t, const MovieHandle* movie) {
  ClearSoundChannel(c);
  c->rate = rate;
  c->bits = bits;
  c->channels = channels;
  WaveOutPart& w = Part(c);
  // 0/0 plays as fast as it can and has no length: the start waits for half a second only.
  w.wholeSound = WholeSoundBytes(SoundChannelByteRate(c), movie->playNumerator,
                                 movie->playDenominator, movie->frames);
  // Full volume with both sides equal: WaveOutVolumeWord leaves left and right unreduced at pan
  // 0x7FFF.
  w.volume = w.pan = 0x7FFF;
  c->ops = &kWaveOutOps;
  if (!OpenDevice(c)) return 0;
  c->on = true;
  c->lowWater = bits == 8 ? 2 * w.bufferBytes : w.bufferBytes;
  c->latency = 0;
  return 1;
}
