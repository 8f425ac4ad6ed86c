// A sound back end for tests: a device with a scripted clock. It plays from its start at the
// channel's byte rate by the runtime clock (the test's fake clock), records every byte it was
// given, and runs dry (an under-run) when its clock passes what it was given.
#pragma once
#include <stdint.h>

#include <vector>

#include "codec/runtime/sound_channel.h"

struct FakeSoundConfig {
  uint32_t pieceBytes = 2048;      // what one lock offers
  uint32_t capacityBytes = 32768;  // given but not yet played
  uint32_t startBytes = 8192;      // given before it starts playing
  bool failOpen = false;
  bool failReopen = false;         // on/off cannot switch on again
};

struct FakeSoundDevice {
  uint32_t rate = 0, bits = 0, channels = 0;
  std::vector<uint8_t> given;      // every byte written, in order
  std::vector<uint32_t> startsAt;  // offsets into given where the device (re)started playing
  uint64_t played = 0;             // bytes played since the last start
  uint32_t startTime = 0;
  uint64_t givenSinceStart = 0;
  bool started = false, paused = false, on = false, closed = false;
  uint32_t underRuns = 0;
  uint32_t pauseCalls = 0;
};

FakeSoundConfig& FakeSound();
// The devices opened since the last reset, in order.
std::vector<FakeSoundDevice>& FakeSoundDevices();
void ResetFakeSound();
SoundChannelOpen FakeSoundSystem(uint32_t argument);

// A fake millisecond clock for the runtime: QelTimerRead follows it, sleeps advance it.
void UseFakeClock(uint32_t startMs);
void AdvanceFakeClock(uint32_t ms);
uint32_t FakeClockNow();
// How often the runtime yielded the processor through the fake clock.
uint32_t FakeClockYields();
void UsePlatformClock();
