// The device side of one playing sound track, and the choice of sound back end for the process.
// Decoded sound waits in the channel's ring (16-bit PCM) until the feed moves it into the device;
// a back end (waveOut, DirectSound, or a test's) fills in the channel's operations.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <atomic>

struct AudioDecoder;
struct MovieHandle;
struct SoundChannel;

// Called with the movie's sound lock held.
struct SoundChannelOps {
  int (*ready)(SoundChannel* c);  // 1 when the device can take sound now
  int (*lock)(SoundChannel* c, uint8_t** region, uint32_t* bytes);
  int (*unlock)(SoundChannel* c, uint32_t bytes);
  void (*volume)(SoundChannel* c, uint32_t volume);  // 0 to 0x10000
  void (*pan)(SoundChannel* c, uint32_t pan);        // 0 left, 0x8000 centre, 0x10000 right
  int (*pause)(SoundChannel* c, int paused);         // the paused flag
  int (*onOff)(SoundChannel* c, int on);             // the on flag afterwards
  void (*close)(SoundChannel* c);
};

// Room for any back end's own part of the channel.
enum { kSoundDeviceBytes = 512 };

struct SoundChannel {
  const SoundChannelOps* ops;
  // The ring: 16-bit samples always, whatever the device plays.
  uint32_t ringSize;
  uint8_t *ringStart, *ringEnd, *writePointer, *readPointer;
  uint32_t used;
  AudioDecoder* decoder;
  uint32_t track;                // index into the movie's track tables
  bool eightBit;                 // the device plays 8-bit samples: the feed converts
  int32_t preRollEndFrame;       // frames after it are the movie's last 0.75 s
  uint32_t preRollBytes;
  uint32_t lowWater;             // ring bytes the feed leaves unplayed, except near the end
  std::atomic<bool> underRun;    // set by the back end when the device ran dry
  bool on;
  uint32_t latency;              // ms
  uint32_t rate, bits, channels; // the device format
  const MovieHandle* movie;
  alignas(8) uint8_t device[kSoundDeviceBytes];
};

// (channel, rate in Hz, bits 8 or 16, channels 1 or 2, effective OpenFlags, movie) -> 1 or 0.
typedef int (*SoundChannelOpen)(SoundChannel* c, uint32_t rate, uint32_t bits, uint32_t channels,
                                uint32_t flags, const MovieHandle* movie);
typedef SoundChannelOpen (*SoundSystemSelector)(uint32_t argument);

// 1 when a channel-open routine is selected afterwards. A different selector is refused once any
// channel has been opened in the process.
int SelectSoundSystem(SoundSystemSelector selector, uint32_t argument);
SoundChannelOpen SelectedSoundChannelOpen();
// The count of channels ever opened (never lowered).
void NoteSoundChannelOpened();

// Clears the channel (ring and all) as every back end's open does first.
void ClearSoundChannel(SoundChannel* c);
// Bytes a second of the channel's device format.
uint32_t SoundChannelByteRate(const SoundChannel* c);

// Moves sound from every channel's ring into its device, unless another feed holds the sound lock.
void FeedSoundChannels(MovieHandle* m);
// Puts pre-roll silence in front of the ring's read position; returns its ms.
uint32_t InsertPreRollSilence(SoundChannel* c);
// Converts n bytes of 16-bit samples (n even) into n / 2 bytes of 8-bit unsigned ones.
void SoundTo8Bit(const uint8_t* from, uint8_t* to, uint32_t n);
