// The sound back ends' arithmetic: buffer sizes, start threshold, levels and cursor room. Kept
// apart from the device calls so that it is checked in the native build too.
#pragma once
#include <stdint.h>

// waveOut: 16 buffers of 1/16 s, started once half a second is queued.
enum { kWaveBuffers = 16 };
uint32_t WaveOutBufferBytes(uint32_t bytesPerSecond);
uint32_t WaveOutStartThreshold(uint32_t bytesPerSecond, uint64_t wholeSound);
// The movie's whole sound in device bytes; all bits set when the playing rate is unknown (0/0
// plays as fast as it can: there is no length to cap the start at).
uint64_t WholeSoundBytes(uint32_t bytesPerSecond, uint32_t playNumerator, uint32_t playDenominator,
                         uint32_t frames);
// The stored volume (0 to 0x7FFF) for a request of 0 to 0x10000, and the waveOutSetVolume word.
uint32_t WaveOutStoredVolume(uint32_t volume);
uint32_t WaveOutVolumeWord(uint32_t volume, uint32_t pan);

// DirectSound: a 600 ms buffer written in 50 ms chunks.
uint32_t DirectSoundBufferBytes(uint32_t bytesPerSecond);
uint32_t DirectSoundChunkBytes(uint32_t bytesPerSecond);
// Hundredths of a decibel.
int32_t DirectSoundVolume(uint32_t volume);
int32_t DirectSoundPan(uint32_t pan);
// Room before the play cursor: (play - write) modulo the size, less a 1024-byte guard, in whole
// 4-byte steps.
uint32_t DirectSoundRoom(uint32_t playCursor, uint32_t writePosition, uint32_t bufferBytes);
