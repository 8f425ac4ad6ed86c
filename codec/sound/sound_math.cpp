/*
 * Turns byte rates, levels and cursor positions into the values the two back ends give their
 * devices. The functions keep no state, so their order doesn't matter. Sizes are worked out in 64
 * bits and rounded up to a fixed multiple: at 88200 bytes a second the DirectSound buffer is 52920
 * bytes, rounded to 53248.
 */
#include "codec/sound/sound_math.h"

#include <math.h>

uint32_t WaveOutBufferBytes(uint32_t b) {
  return (uint32_t)(((uint64_t)b * 1000 / 16000 + 31) & ~(uint64_t)31);
}

uint32_t WaveOutStartThreshold(uint32_t b, uint64_t wholeSound) {
  uint64_t t = ((uint64_t)b * 1000 / 2000 + 31) & ~(uint64_t)31;
  return (uint32_t)(t < wholeSound ? t : wholeSound);
}

uint64_t WholeSoundBytes(uint32_t b, uint32_t num, uint32_t den, uint32_t frames) {
  if (num == 0 || den == 0) return ~(uint64_t)0;
  // 64-bit: a long movie's sound in bytes times its denominator leaves 32 bits.
  return (uint64_t)b * den * frames / num;
}

uint32_t WaveOutStoredVolume(uint32_t v) {
  uint64_t x = (uint64_t)v + 1;
  if (x > 0x10000) x = 0x10000;
  return (uint32_t)(x * 0x7FFF / 0x10000);
}

// Pan lowers one side and leaves the other at full volume: 0 silences the right, 0x10000 the left,
// and 0x7FFF keeps both. The left level goes in the low word.
uint32_t WaveOutVolumeWord(uint32_t volume, uint32_t pan) {
  uint32_t left = volume, right = volume;
  if (pan > 0x7FFF) {
    left = (uint32_t)((uint64_t)volume * (0x10000 - pan) / 32769);
  } else {
    right = (uint32_t)((uint64_t)volume * pan / 0x7FFF);
  }
  return (left & 0xFFFF) | (right & 0xFFFF) << 16;
}

uint32_t DirectSoundBufferBytes(uint32_t b) {
  return (uint32_t)(((uint64_t)b * 600 / 1000 + 1023) & ~(uint64_t)1023);
}

uint32_t DirectSoundChunkBytes(uint32_t b) {
  return (uint32_t)(((uint64_t)b * 50 / 1000 + 255) & ~(uint64_t)255);
}

int32_t DirectSoundVolume(uint32_t v) {
  if (v > 0x7FFF) v = 0x7FFF;
  // Zero has no logarithm, so it gets the floor directly; 16384, about half, gives -1003.
  if (v == 0) return -10000;
  double db = floor(3333.333 * log10((double)v / 32767.0) + 0.5);
  return db < -10000 ? -10000 : (int32_t)db;
}

int32_t DirectSoundPan(uint32_t pan) {
  if (pan > 0x10000) pan = 0x10000;
  // Rounded toward 0, as the integer division of a signed value does.
  return (int32_t)(((int64_t)pan - 0x8000) * 10000 / 32768);
}

// Equal positions give 0, so they count as a full buffer, not an empty one. With play 1000, write
// 50000 and size 53248 the distance is 4248 and the room 3224.
uint32_t DirectSoundRoom(uint32_t play, uint32_t write, uint32_t size) {
  uint32_t room = (uint32_t)(((uint64_t)play + size - write) % size);
  room = room < 1024 ? 0 : room - 1024;
  return room & ~3u;
}
