/*
 * Simulates sound devices whose playback is worked out from a clock, so tests can check timing and
 * every byte delivered. Open adds a device to a shared list and stores its index in the channel,
 * through which the other operations find it again. Sound passes through Ready, Lock and Unlock,
 * and Unlock starts playback once enough bytes are queued. Nothing advances in the background: the
 * play position is brought up to date when Ready or Pause runs. Resetting empties the list, so
 * channels opened earlier must not be used afterwards.
 */
#include "tests/codec/runtime/fake_sound.h"

#include <string.h>

#include <atomic>

#include "codec/runtime/movie_timer.h"

namespace {

FakeSoundConfig g_config;
constexpr size_t kMaxFakeDevices = 256;
std::vector<FakeSoundDevice> g_devices;
std::atomic<uint32_t> g_fakeMs{1000};

FakeSoundDevice& Dev(SoundChannel* c) {
  uint32_t i;
  memcpy(&i, c->device, sizeof i);
  return g_devices[i];
}

// Advances the device's play position to now; true when it ran dry.
bool Play(SoundChannel* c) {
  FakeSoundDevice& d = Dev(c);
  if (!d.started || d.paused) return false;
  uint32_t rate = SoundChannelByteRate(c);
  // The product is taken in 64 bits, because at 88200 bytes per second 32 bits would overflow
  // after about 48 seconds.
  d.played = (uint64_t)(RuntimeNow() - d.startTime) * rate / 1000;
  // Having played exactly what was given already counts as dry. Both counters then return to zero,
  // so playback resumes only after startBytes of new sound.
  if (d.played < d.givenSinceStart) return false;
  d.started = false;
  d.underRuns++;
  d.givenSinceStart = 0;
  d.played = 0;
  c->underRun.store(true);
  return true;
}

// All devices share this one region, so a lock must be followed by its unlock before another
// device is locked.
std::vector<uint8_t> g_region;

int Ready(SoundChannel* c) {
  FakeSoundDevice& d = Dev(c);
  if (!d.on || d.paused) return 0;
  Play(c);
  // A whole piece must fit: with the default sizes, 30720 queued bytes plus 2048 just reach the
  // 32768 allowed, and one more queued byte means not ready.
  return d.givenSinceStart - d.played + g_config.pieceBytes <= g_config.capacityBytes ? 1 : 0;
}

int Lock(SoundChannel* c, uint8_t** region, uint32_t* bytes) {
  // The filler makes bytes that the caller failed to write show up in the record, where leftovers
  // of the previous piece could pass for sound.
  g_region.assign(g_config.pieceBytes, 0xEE);
  *region = g_region.data();
  *bytes = g_config.pieceBytes;
  return 1;
}

int Unlock(SoundChannel* c, uint32_t n) {
  FakeSoundDevice& d = Dev(c);
  // The count must not exceed the piece size that Lock handed out.
  d.given.insert(d.given.end(), g_region.begin(), g_region.begin() + n);
  d.givenSinceStart += n;
  if (!d.started && !d.paused && d.givenSinceStart >= g_config.startBytes) {
    d.started = true;
    d.startTime = RuntimeNow();
    d.played = 0;
    // The offset of the first byte of this run: with 20000 bytes given in all and 8192 since the
    // last start, it is 11808.
    d.startsAt.push_back((uint32_t)(d.given.size() - d.givenSinceStart));
  }
  return 1;
}

void Volume(SoundChannel*, uint32_t) {}
void Pan(SoundChannel*, uint32_t) {}

int Pause(SoundChannel* c, int paused) {
  FakeSoundDevice& d = Dev(c);
  d.pauseCalls++;
  if (paused && !d.paused && d.started) {
    // Brings the position up to date before it is frozen. With 10000 given and 3000 played, 7000
    // stay queued. If the device proves dry here, both counters are already zero.
    Play(c);
    // The clock stops: keep what was played, restart the timing from here on resume.
    d.givenSinceStart -= d.played < d.givenSinceStart ? d.played : d.givenSinceStart;
    d.played = 0;
  }
  // Timing restarts now, so the time spent paused does not count as played.
  if (!paused && d.paused && d.started) d.startTime = RuntimeNow();
  d.paused = paused != 0;
  return d.paused;
}

int OnOff(SoundChannel* c, int on) {
  FakeSoundDevice& d = Dev(c);
  if (on && !d.on) {
    if (g_config.failReopen) return 0;
    d.on = true;
    // Switching on again drops what was queued, so startBytes must be reached afresh. The record
    // in given is kept.
    d.started = false;
    d.givenSinceStart = 0;
    d.played = 0;
  } else if (!on && d.on) {
    d.on = false;
    d.started = false;
  }
  return d.on ? 1 : 0;
}

void Close(SoundChannel* c) {
  FakeSoundDevice& d = Dev(c);
  d.on = false;
  d.closed = true;
}

const SoundChannelOps kOps = {Ready, Lock, Unlock, Volume, Pan, Pause, OnOff, Close};

int Open(SoundChannel* c, uint32_t rate, uint32_t bits, uint32_t channels, uint32_t,
         const MovieHandle*) {
  // Clearing comes first, so a failed open also leaves a cleared channel.
  ClearSoundChannel(c);
  if (g_config.failOpen) return 0;
  FakeSoundDevice d;
  d.rate = rate;
  d.bits = bits;
  d.channels = channels;
  d.on = true;
  if (g_devices.capacity() < kMaxFakeDevices) g_devices.reserve(kMaxFakeDevices);
  // Refusing to grow past the reserved capacity keeps the vector from reallocating, so references
  // returned by Dev stay valid.
  if (g_devices.size() == kMaxFakeDevices) return 0;
  g_devices.push_back(d);
  uint32_t index = (uint32_t)g_devices.size() - 1;
  memcpy(c->device, &index, sizeof index);
  c->ops = &kOps;
  c->rate = rate;
  c->bits = bits;
  c->channels = channels;
  c->on = true;
  c->lowWater = bits == 8 ? 2 * g_config.pieceBytes : g_config.pieceBytes;
  return 1;
}

uint64_t FakeCounter() { return g_fakeMs.load(); }
uint64_t FakeFrequency() { return 1000; }
uint32_t FakeMillis() { return g_fakeMs.load(); }
// A sleep of zero still advances 1 ms, so a loop that polls with it makes progress on a clock
// nothing else moves.
void FakeSleep(uint32_t ms) { g_fakeMs.fetch_add(ms ? ms : 1); }
std::atomic<uint32_t> g_yields{0};
void FakeYield() { g_yields.fetch_add(1); }
const RuntimeClock kFakeClock = {FakeCounter, FakeFrequency, FakeMillis, FakeSleep, FakeYield};

}  // namespace

FakeSoundConfig& FakeSound() { return g_config; }
std::vector<FakeSoundDevice>& FakeSoundDevices() { return g_devices; }

void ResetFakeSound() {
  g_config = FakeSoundConfig();
  g_devices.clear();
  // A movie's sound thread may be feeding one device while the test opens another: the list
  // must not move its devices when it grows.
  g_devices.reserve(kMaxFakeDevices);
}

SoundChannelOpen FakeSoundSystem(uint32_t) { return Open; }

void UseFakeClock(uint32_t startMs) {
  g_fakeMs.store(startMs);
  SetRuntimeClock(&kFakeClock);
  // The timer's first reading is its zero: take it here, so the runtime's times start at startMs.
  QelTimerRead();
  // Starting at 10000, the raw counter now reads 20000 while the runtime's time is 10000.
  // FakeClockNow returns the raw counter.
  g_fakeMs.fetch_add(startMs);
}

void AdvanceFakeClock(uint32_t ms) { g_fakeMs.fetch_add(ms); }

uint32_t FakeClockNow() { return g_fakeMs.load(); }

uint32_t FakeClockYields() { return g_yields.load(); }

void UsePlatformClock() { SetRuntimeClock(nullptr); }
