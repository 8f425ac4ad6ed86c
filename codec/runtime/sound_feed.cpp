// The choice of sound back end, and the feed from the tracks' rings into their devices.
#include <string.h>

#include "codec/runtime/movie_runtime.h"
#include "codec/runtime/sound_channel.h"

namespace {

SoundSystemSelector g_selector = nullptr;
SoundChannelOpen g_channelOpen = nullptr;
std::atomic<uint32_t> g_channelsOpened{0};

}  // namespace

int SelectSoundSystem(SoundSystemSelector selector, uint32_t argument) {
  if (!selector) return 0;
  // Channels of one back end are open (or were): another one would meet them in the process.
  if (selector != g_selector && g_channelsOpened.load() > 0) return 0;
  g_selector = selector;
  SoundChannelOpen open = selector(argument);
  if (open) g_channelOpen = open;
  return g_channelOpen ? 1 : 0;
}

SoundChannelOpen SelectedSoundChannelOpen() { return g_channelOpen; }

void NoteSoundChannelOpened() { g_channelsOpened.fetch_add(1); }

void ClearSoundChannel(SoundChannel* c) { memset((void*)c, 0, sizeof *c); }

uint32_t SoundChannelByteRate(const SoundChannel* c) {
  uint64_t b = (uint64_t)c->rate * c->bits * c->channels / 8;
  return b > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)b;
}

void SoundTo8Bit(const uint8_t* from, uint8_t* to, uint32_t n) {
  // The high byte of each little-endian sample, made unsigned.
  for (uint32_t i = 0; i + 1 < n; i += 2) *to++ = (uint8_t)(from[i + 1] ^ 0x80);
}

void FeedSoundChannels(MovieHandle* m) {
  if (!m || m->channelCount.load() == 0) return;
  if (!ServiceNodeTryLock(&m->soundNode, RuntimeSoundThread())) return;
  int32_t frame = m->currentFrame.load();
  uint32_t count = m->channelCount.load();
  for (uint32_t i = 0; i < count; i++) {
    SoundChannel* c = &m->channels[i];
    while (c->ops->ready(c)) {
      // Near the movie's end the last bytes go out too; before it the low-water bytes wait.
      if (c->used <= c->lowWater && !(frame > c->preRollEndFrame && c->used > 0)) break;
      uint8_t* region;
      uint32_t bytes;
      if (!c->ops->lock(c, &region, &bytes)) break;
      uint32_t n = c->eightBit ? 2 * bytes : bytes;
      if (n > c->used) n = c->used;
      n &= ~1u;
      c->used -= n;
      uint32_t first = (uint32_t)(c->ringEnd - c->readPointer);
      if (first > n) first = n;
      if (c->eightBit) {
        SoundTo8Bit(c->readPointer, region, first);
        SoundTo8Bit(c->ringStart, region + first / 2, n - first);
      } else {
        memcpy(region, c->readPointer, first);
        memcpy(region + first, c->ringStart, n - first);
      }
      c->readPointer += n;
      if (c->readPointer >= c->ringEnd) c->readPointer -= c->ringSize;
      c->ops->unlock(c, c->eightBit ? n / 2 : n);
      if (n == 0) break;
    }
  }
  ServiceNodeUnlock(&m->soundNode, RuntimeSoundThread());
}

uint32_t InsertPreRollSilence(SoundChannel* c) {
  if (c->used >= c->preRollBytes) return 0;
  uint32_t n = c->preRollBytes - c->used;
  if (n > c->ringSize - c->used) n = c->ringSize - c->used;
  uint32_t back = (uint32_t)(c->readPointer - c->ringStart);
  if (n <= back) {
    c->readPointer -= n;
    memset(c->readPointer, 0, n);
  } else {
    memset(c->ringStart, 0, back);
    c->readPointer = c->ringEnd - (n - back);
    memset(c->readPointer, 0, n - back);
  }
  c->used += n;
  uint32_t rate = SoundChannelByteRate(c);
  return rate ? (uint32_t)((uint64_t)n * 1000 / rate) : 0;
}
