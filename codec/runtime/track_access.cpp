// Track access for the utility library's build of the decoder: track choice before an open, whole
// frame conversion, key frames and seeking, and sound tracks decoded one by one into PCM.
#include "codec/runtime/track_access.h"

#include <string.h>

#include "codec/audio/audio_decoder.h"
#include "codec/runtime/movie_runtime.h"
#include "include/qelutil.h"

namespace {

// Frames count from 1 while index entries count from 0, hence k - 1; bit 0 of an entry marks a key
// frame. Frame 1 is a key frame whatever its entry says, which gives backward searches a sure end.
// Callers keep k within 1 to m->frames.
bool IsKeyFrame(const MovieHandle* m, uint32_t k) {
  if (k == 1) return true;
  return (MovieIndexEntry(m->info, k - 1) & 1u) != 0;
}

// What a decoder of this format holds, for the movie's memory total.
uint32_t DecoderBytes(const AudioDecoder* d) {
  // Summed in 64 bits and capped, so large sizes cannot wrap to a small total.
  uint64_t n = sizeof(AudioDecoder) + (uint64_t)d->frameBytes + d->overlapBytes +
               (uint64_t)d->transformLength * d->transforms * sizeof(float);
  return n > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)n;
}

AudioDecoder* DecoderForFormat(uint32_t format) {
  AudioVariant variant;
  // The FFT flag wins when both are set. With neither there is no decoder, and the null makes
  // opening the track fail.
  if (format & TrackFft) {
    variant = kAudioRealFft;
  } else if (format & TrackDct) {
    variant = kAudioDct;
  } else {
    return nullptr;
  }
  return CreateAudioDecoder(format & kTrackRateMask, (format & TrackStereo) ? 2 : 1, variant);
}

}  // namespace

// Replaces the whole choice held in the next-open settings. A null list clears it, and ids beyond
// kMaxOpenTracks are dropped, so the return value may be less than count.
uint32_t SelectSoundTracks(uint32_t count, const uint32_t* ids) {
  NextOpenSettings* s = GetNextOpenSettings();
  if (count > kMaxOpenTracks) count = kMaxOpenTracks;
  if (!ids) count = 0;
  for (uint32_t i = 0; i < count; i++) s->trackIds[i] = ids[i];
  s->trackCount = count;
  return count;
}

uint32_t FindKeyFrame(const MovieHandle* m, uint32_t n, uint32_t mode) {
  if (!m || m->frames == 0) return 0;
  // Frames outside the movie have no index entry to look at.
  if (n < 1) n = 1;
  if (n > m->frames) n = m->frames;
  if (!(mode & KeyFrameNotThis) && IsKeyFrame(m, n)) return n;
  // The low seven bits choose the direction; KeyFrameNotThis is tested apart from them.
  switch (mode & 0x7F) {
    case KeyFramePrevious:
      for (uint32_t k = n - 1; k >= 2; k--)
        if (IsKeyFrame(m, k)) return k;
      return 1;
    case KeyFrameNext:
      for (uint32_t k = n + 1; k <= m->frames; k++)
        if (IsKeyFrame(m, k)) return k;
      return 0;
    case KeyFrameNearest:
      // Looks outwards one step at a time, earlier side first, so a tie goes to the earlier frame:
      // from n = 10 with key frames 7 and 13, d = 3 returns 7.
      for (uint32_t d = 1; d < m->frames; d++) {
        bool any = false;
        if (n > d) {
          any = true;
          if (IsKeyFrame(m, n - d)) return n - d;
        }
        if (n + d <= m->frames) {
          any = true;
          if (IsKeyFrame(m, n + d)) return n + d;
        }
        if (!any) break;
      }
      return 0;
    default:
      return 0;
  }
}

void SeekToFrame(MovieHandle* m, uint32_t n, uint32_t flags) {
  if (!m || m->frames == 0) return;
  if (n == 0) n = 1;
  if (n > m->frames) n = m->frames;
  // Each return below must clear this again.
  SetMovieDecoderBusy(m, true);
  uint32_t s = n;
  if (!(flags & SeekNoPreRoll) && m->channelCount.load() > 0 && m->playDenominator) {
    // Playing rate rounded up to whole frames, so sound decoding starts at least a second early:
    // 2997/100 gives 30, and a seek to 100 starts at 70. A target within the first second starts
    // at 1.
    uint64_t second = ((uint64_t)m->playNumerator + m->playDenominator - 1) / m->playDenominator;
    s = second < n ? (uint32_t)(n - second) : 1;
  }
  uint32_t current = (uint32_t)m->currentFrame.load();
  if (current == n) {
    SetMovieDecoderBusy(m, false);
    return;
  }
  if ((flags & (SeekDirect | SeekNoPreRoll)) == (SeekDirect | SeekNoPreRoll)) {
    GoToFrame(m, n);
    SetMovieDecoderBusy(m, false);
    return;
  }
  // Pictures are decoded from k on. With n = 100, k = 90 and s = 70, frames 70 to 89 feed only the
  // sound decoders; with k = 60, s drops to 60 too.
  uint32_t k = (flags & SeekDirect) ? n : FindKeyFrame(m, n, KeyFramePrevious);
  if (k < 1) k = 1;
  if (s > k) s = k;  // frames before k are decoded for their sound only

  // Continuing from the current frame needs its predecessor's picture in the frame buffers once
  // video decoding is on: after a jump that left the movie on an undecoded frame it is not.
  int32_t last = m->lastDecodedFrame;
  bool continueFromCurrent = current >= s && current <= n &&
                             (current < k || last == (int32_t)current || last + 1 == (int32_t)current);
  if (!continueFromCurrent) GoToFrame(m, s);
  if ((uint32_t)m->currentFrame.load() != n) {
    // Keeps the sound thread off this movie through the whole catch-up. The mutex is re-entrant,
    // so calls below may take it again on this thread.
    ServiceNodeLock(&m->soundNode, RuntimeSoundThread());
    bool soundWasOn = m->soundOn;
    if (soundWasOn) SetSoundOnOff(m, 0);
    bool videoWanted = m->videoOn;
    m->videoOn = videoWanted && (uint32_t)m->currentFrame.load() >= k;
    // A current frame that is already decoded is not decoded twice.
    if (m->currentFrame.load() != m->lastDecodedFrame) {
      DecodeFrame(m);
      LateFrameKeepBlocks(&m->late);
    }
    for (;;) {
      AdvanceFrame(m);
      // Tested before decoding, so the loop leaves n current but undecoded, ready for the caller's
      // own DecodeFrame.
      if ((uint32_t)m->currentFrame.load() == n) break;
      m->videoOn = videoWanted && (uint32_t)m->currentFrame.load() >= k;
      DecodeFrame(m);
      LateFrameKeepBlocks(&m->late);
    }
    m->videoOn = videoWanted;
    // Zero makes the next FrameWait start the frame clock afresh; otherwise the time spent seeking
    // would count as lateness.
    m->clockStart = 0;
    ServiceNodeUnlock(&m->soundNode, RuntimeSoundThread());
    if (soundWasOn) SetSoundOnOff(m, 1);
  }
  SetMovieDecoderBusy(m, false);
}

uint32_t GetTrackFormat(const MovieHandle* m, uint32_t track) {
  if (!m || track >= m->trackCount) return 0;
  return MovieTrackFormat(m->info, track);
}

uint32_t GetTrackId(const MovieHandle* m, uint32_t track) {
  if (!m || track >= m->trackCount) return 0;
  return MovieTrackId(m->info, track);
}

// The reader owns its decoder but only borrows the movie, which must stay open while the track is
// read or restarted. Any failure returns null with nothing left allocated.
SoundTrackReader* OpenSoundTrack(MovieHandle* m, uint32_t track) {
  if (!m || track >= m->trackCount) return nullptr;
  uint32_t format = MovieTrackFormat(m->info, track);
  AudioDecoder* d = DecoderForFormat(format);
  if (!d) return nullptr;
  SoundTrackReader* r = (SoundTrackReader*)qelmalloc(sizeof(SoundTrackReader));
  if (!r) {
    DestroyAudioDecoder(d);
    return nullptr;
  }
  uint64_t total = (uint64_t)m->memoryBytes + DecoderBytes(d) + 28;
  m->memoryBytes = total > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)total;
  memset(r, 0, sizeof *r);
  r->rate = format & kTrackRateMask;
  r->bits = (format & Track16Bit) ? 16 : 8;
  r->channels = (format & TrackStereo) ? 2 : 1;
  uint32_t largest = MovieTrackLargestDecoded(m->info, track);
  // Rounds up to a multiple of 4, capped first so that adding 3 cannot wrap. A largest size of
  // 4097 becomes 4100, or 2050 bytes for an 8-bit track, since the decoder's output is 16-bit.
  largest = largest > 0xFFFFFFF0u ? 0xFFFFFFF0u : (largest + 3) & ~3u;
  r->largestPacket = r->bits == 8 ? largest / 2 : largest;
  r->movie = m;
  r->decoder = d;
  r->track = track;
  return r;
}

void CloseSoundTrack(SoundTrackReader* r) {
  if (!r) return;
  DestroyAudioDecoder(r->decoder);
  memset(r, 0, sizeof *r);
  qelfree(r);
}

// A new decoder carries no overlap from sound decoded earlier, so the next block does not blend
// with it.
void RestartSoundTrack(SoundTrackReader* r) {
  if (!r) return;
  AudioDecoder* fresh = DecoderForFormat(MovieTrackFormat(r->movie->info, r->track));
  if (!fresh) return;  // keeps the old one: a fade from stale sound beats no sound
  DestroyAudioDecoder(r->decoder);
  r->decoder = fresh;
}

// Decodes this track's part of the movie's current packet and returns the bytes written, 0 when
// there is none. The buffer must hold r->largestPacket bytes.
uint32_t ReadSoundTrack(SoundTrackReader* r, uint8_t* buffer) {
  if (!r || !r->movie->packet) return 0;
  MovieHandle* m = r->movie;
  const uint8_t* p = m->packet;
  const uint8_t* end = m->packet + m->packetSize;
  uint32_t largest = MovieTrackLargestDecoded(m->info, r->track);
  AudioPacketView v;
  // Tracks lie one after another in the packet, so the earlier ones are stepped over, each checked
  // against its own limit.
  for (uint32_t t = 0; t <= r->track; t++) {
    if (!NextAudioPacket(&p, end, MovieTrackLargestDecoded(m->info, t), &v)) return 0;
  }
  if (!v.data || v.decodedSize == 0) return 0;
  // A packet may claim more than the track table allows: what the buffer holds is made, no more.
  uint32_t frameBytes = 2 * r->channels;
  uint32_t remaining = v.decodedSize < largest ? v.decodedSize : largest;
  // Sizes here are in 16-bit bytes until output, so an 8-bit buffer has room for twice its length.
  uint32_t room = r->bits == 8 ? r->largestPacket * 2 : r->largestPacket;
  if (remaining > room) remaining = room;
  // Keeps whole sample frames: 4098 bytes of stereo become 4096.
  remaining -= remaining % frameBytes;
  const uint8_t* q = v.data;
  const uint8_t* qend = v.data + v.bytes;
  uint8_t* out = buffer;
  while (remaining > 0 && q < qend) {
    AudioBlock b = DecodeAudioBlock(r->decoder, q, qend);
    uint32_t n = b.bytes < remaining ? b.bytes : remaining;
    n &= ~1u;
    if (r->bits == 16) {
      memcpy(out, b.samples, n);
      out += n;
    } else {
      const int16_t* s = b.samples;
      // The high byte with its sign bit flipped: -32768 becomes 0, silence 128 and 32767 becomes
      // 255.
      for (uint32_t i = 0; i < n / 2; i++) out[i] = (uint8_t)(((uint16_t)s[i] >> 8) ^ 0x80);
      out += n / 2;
    }
    remaining -= n;
    // A block that consumes no input would otherwise repeat forever.
    if (b.next <= q) break;
    q = b.next;
  }
  return (uint32_t)(out - buffer);
}

// SeekToFrame switches the same flag while catching up and then restores it, so this choice
// survives a seek.
int SetVideoDecoding(MovieHandle* m, int on) {
  if (!m) return 0;
  m->videoOn = on != 0;
  return on != 0;
}
