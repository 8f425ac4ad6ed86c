// Stepping through a movie: going to a frame, decoding its sound into the tracks' rings and its
// planes into the other frame buffer, advancing with recovery from sound under-runs, switching
// sound off and on.
#include <string.h>

#include "codec/audio/audio_decoder.h"
#include "codec/runtime/movie_runtime.h"
#include "codec/runtime/movie_timer.h"

namespace {

SoundChannel* ChannelOfTrack(MovieHandle* m, uint32_t track) {
  uint32_t count = m->channelCount.load();
  for (uint32_t i = 0; i < count; i++)
    if (m->channels[i].track == track) return &m->channels[i];
  return nullptr;
}

// Appends n bytes to the ring, dropping its oldest bytes when it lacks room (n <= ring size).
void RingWrite(SoundChannel* c, const uint8_t* from, uint32_t n) {
  if (c->used + n > c->ringSize) {
    uint32_t drop = c->used + n - c->ringSize;
    c->readPointer += drop;
    if (c->readPointer >= c->ringEnd) c->readPointer -= c->ringSize;
    c->used -= drop;
  }
  uint32_t first = (uint32_t)(c->ringEnd - c->writePointer);
  if (first > n) first = n;
  memcpy(c->writePointer, from, first);
  memcpy(c->ringStart, from + first, n - first);
  c->writePointer += n;
  if (c->writePointer >= c->ringEnd) c->writePointer -= c->ringSize;
  c->used += n;
}

// One AudioPacket of a played track, block by block, at most its decoded size (and never more
// than the ring holds: a file may claim more than its track table allows).
void DecodeTrackPacket(SoundChannel* c, const AudioPacketView& v) {
  uint32_t remaining = v.decodedSize < c->ringSize ? v.decodedSize : c->ringSize;
  remaining &= ~1u;
  const uint8_t* p = v.data;
  const uint8_t* end = v.data + v.bytes;
  while (remaining > 0 && p < end) {
    AudioBlock b = DecodeAudioBlock(c->decoder, p, end);
    uint32_t n = (b.bytes < remaining ? b.bytes : remaining) & ~1u;
    RingWrite(c, (const uint8_t*)b.samples, n);
    remaining -= n;
    if (b.next <= p) break;
    p = b.next;
  }
}

void EmptyRing(SoundChannel* c) {
  c->readPointer = c->writePointer = c->ringStart;
  c->used = 0;
}

// Sound off or on for every channel, under the sound lock. A channel that goes off while sound
// was on loses what its ring held and, with preRoll, gets the pre-roll silence in its place. A
// channel that cannot switch on is dropped: its movie then keeps time by the frame clock.
int SwitchSound(MovieHandle* m, int on, bool preRoll) {
  if (!m || m->channelCount.load() == 0) return 0;
  ServiceNodeLock(&m->soundNode, RuntimeSoundThread());
  bool wasOn = m->soundOn, any = false;
  for (uint32_t i = m->channelCount.load(); i-- > 0;) {
    SoundChannel* c = &m->channels[i];
    if (c->ops->onOff(c, on)) {
      any = true;
      continue;
    }
    if (wasOn) {
      EmptyRing(c);
      if (preRoll) InsertPreRollSilence(c);
    }
    if (on) DropSoundTrack(m, i);
  }
  if (any && !wasOn) {
    m->soundOn = true;
    m->clockStart = 0;
    m->skew = 0;
  } else if (!any && wasOn) {
    m->soundOn = false;
  }
  ServiceNodeUnlock(&m->soundNode, RuntimeSoundThread());
  return any ? 1 : 0;
}

void ShiftStatRings(MovieHandle* m, uint32_t now) {
  const uint32_t values[kStatRingCount] = {
      now, m->audioTime, m->videoTime, m->blitTime, m->reader.foregroundTime.load(),
      m->reader.idleTime.load(), m->reader.busyTime.load()};
  for (uint32_t i = 0; i < kStatRingCount; i++) {
    memmove(m->statRing[i] + 1, m->statRing[i], (m->ringLength - 1) * sizeof(uint32_t));
    m->statRing[i][0] = values[i];
  }
}

}  // namespace

void SetMovieDecoderBusy(MovieHandle* m, bool busy) { m->reader.decoderBusy.store(busy); }

void MovieIdleReadStep(MovieHandle* m, uint32_t percent) {
  if (!m || m->preloaded || m->fromMemory || !m->reader.open) return;
  if (m->reader.readingNow.load() || MovieReaderFillPercent(&m->reader) >= percent) return;
  if (ServiceNodeTryLock(&m->readingNode, RuntimeReadingThread())) {
    MovieReaderStep(&m->reader);
    ServiceNodeUnlock(&m->readingNode, RuntimeReadingThread());
  } else if (m->threadedReading) {
    RuntimeYield();
  }
}

void GoToFrame(MovieHandle* m, uint32_t k) {
  FeedSoundChannels(m);
  m->previousFrame = m->currentFrame.load();
  if (k == 1) {
    uint32_t now = RuntimeNow();
    if (m->wrapClock == 0) {
      m->wrapClock = now;
    } else if (now - m->wrapClock > 60000) {
      m->wrapClock = now;
      m->wrapRestart = true;
    }
  }
  FrameExtent e = MovieFrameExtent(m->info, k);
  uint32_t first = MovieIndexEntry(m->info, 0) & ~1u;
  if (m->preloaded || m->fromMemory) {
    m->packet = m->framesStart + (e.offset - first);
  } else {
    MovieReaderReadFrame(&m->reader, k, e.offset, m->scratch, e.size);
    m->packet = m->scratch;
  }
  m->packetSize = e.size;
  FeedSoundChannels(m);
  m->currentFrame.store((int32_t)k);
}

int DecodeFrame(MovieHandle* m) {
  if (!m) return 0;
  if (m->currentFrame.load() == m->lastDecodedFrame) return 0;
  if (m->wrapRestart) {
    m->wrapRestart = false;
    // Frame 1's packet brings its own lead of sound, as at the open: pre-roll silence in front
    // of it would keep the sound behind the picture from here on.
    if (m->soundOn) {
      SwitchSound(m, 0, false);
      SwitchSound(m, 1, false);
    }
    m->clockStart = 0;
    m->skew = 0;
  }
  SetMovieDecoderBusy(m, true);
  uint32_t now = RuntimeNow();
  m->decodeStart = now;
  ShiftStatRings(m, now);
  if (m->firstDecode == 0) {
    m->statRing[StatFrameStart][1] =
        now - (uint32_t)(1000 * (uint64_t)m->fileDenominator / m->fileNumerator);
    m->reader.idleTime.store(0);
    m->reader.busyTime.store(0);
    m->firstDecode = now;
  } else {
    FeedSoundChannels(m);
  }
  if (m->reader.endReached.load()) m->stopped = true;
  if (m->stopped) {
    SetMovieDecoderBusy(m, false);
    return 1;
  }

  // Sound: every played track's packet, under the sound lock for the whole frame.
  const uint8_t* p = m->packet;
  const uint8_t* end = m->packet + m->packetSize;
  bool locked = false, intact = true;
  for (uint32_t t = 0; t < m->trackCount; t++) {
    AudioPacketView v;
    if (!NextAudioPacket(&p, end, MovieTrackLargestDecoded(m->info, t), &v)) {
      intact = false;
      break;
    }
    SoundChannel* c = v.data ? ChannelOfTrack(m, t) : nullptr;
    if (!c) continue;
    if (!locked) {
      ServiceNodeLock(&m->soundNode, RuntimeSoundThread());
      locked = true;
    }
    DecodeTrackPacket(c, v);
  }
  if (locked) ServiceNodeUnlock(&m->soundNode, RuntimeSoundThread());

  uint32_t videoStart = RuntimeNow();
  if (m->videoOn) {
    if (!m->late.keepDirtyMap) memset(m->dirtyBytes, 0, m->blockCount);
    if (!m->preloaded && !m->fromMemory) MovieIdleReadStep(m, 75);
    videoStart = RuntimeNow();
    uint32_t target = 1 - m->newest;
    // A packet whose sound packets leave it has no video that can be found: the frame keeps
    // showing its predecessor, which stays the newest set (the other one holds the frame before
    // it) and so is what the next frame predicts from.
    if (intact) {
      intact = DecodeFramePlanes(p, end, m->set[target], m->set[m->newest], m->geometry, &m->dirty,
                                 m->bundles, m->flags, m->fileFlags);
      m->newest = target;
    }
    if (!intact) m->damagedFrames++;
    m->lastFrameDamaged = !intact;
  }

  FeedSoundChannels(m);
  m->rectCount = -1;
  m->decodedCount++;
  now = RuntimeNow();
  StartMovieClock(m, now);
  m->decodeEnd = now;
  m->audioTime += videoStart - m->decodeStart;
  m->videoTime += now - videoStart;
  m->lastDecodedFrame = m->previousFrame = m->currentFrame.load();
  SetMovieDecoderBusy(m, false);
  return 0;
}

void AdvanceFrame(MovieHandle* m) {
  if (!m) return;
  SetMovieDecoderBusy(m, true);
  bool underRun = false;
  int32_t current = m->currentFrame.load();
  uint32_t count = m->channelCount.load();
  for (uint32_t i = 0; i < count; i++) {
    SoundChannel* c = &m->channels[i];
    // The movie's first frame and its last 0.75 s are exempt.
    if (c->underRun.exchange(false) && current > 1 && current <= c->preRollEndFrame)
      underRun = true;
  }
  if (underRun) {
    m->soundSkips++;
    ServiceNodeLockBoth(&m->readingNode, &m->soundNode);
    SwitchSound(m, 0, true);
    if (!m->preloaded && !m->fromMemory) {
      while (MovieReaderFillPercent(&m->reader) < 90 && MovieReaderStep(&m->reader) > 0) {
      }
    }
    m->clockStart = 0;
    m->skew = 0;
    SwitchSound(m, 1, true);
    ServiceNodeUnlock(&m->soundNode, RuntimeSoundThread());
    ServiceNodeUnlock(&m->readingNode, RuntimeReadingThread());
  }
  FeedSoundChannels(m);
  AccountBlitTime(m, RuntimeNow());
  uint32_t next = current >= (int32_t)m->frames ? 1 : (uint32_t)current + 1;
  // A one-frame movie stays on frame 1: it must be decoded again all the same.
  if (next == 1) m->lastDecodedFrame = 0;
  GoToFrame(m, next);
  SetMovieDecoderBusy(m, false);
}

int SetSoundOnOff(MovieHandle* m, int on) { return SwitchSound(m, on, true); }
