// Sound tracks of the two movie formats: a Kestrix file's track chunks through the older-format
// reader, and a Zivo movie's track through the decoder's track access (video decoding off). Both
// deliver a frame's worth of sound per fetch; frames without sound for the track are passed over
// until a sample frame is at hand or the movie ends.
#include <string.h>

#include "codec/runtime/movie_runtime.h"
#include "codec/runtime/track_access.h"
#include "media/sound/sfile_internal.h"
#include "oldformat/kestr_reader.h"
#include "oldformat/kestr_transform.h"

namespace {

const char kNoKestrixTrack[] = "No sound found in the specified Kestrix track.";
const char kNoKestrixSound[] = "No sound found in the Kestrix file.";
const char kNoMovieSound[] = "No sound found in the Zivo file.";

// bytes a second x frames x period / 100000, down to a multiple of 4.
uint64_t TrackBytes(uint64_t bytesPerSecond, uint64_t frames, uint64_t period) {
  return (bytesPerSecond * frames * period / 100000) & ~(uint64_t)3;
}

// Drops what is left of the discard from the `got` bytes just placed at dst.
uint32_t Discard(SFileRecord* r, uint8_t* dst, uint32_t got) {
  if (r->discard == 0) return got;
  uint32_t d = r->discard < got ? (uint32_t)r->discard : got;
  memmove(dst, dst + d, got - d);
  r->discard -= d;
  return got - d;
}

// Makes room for `need` more bytes behind readEnd (the buffer keeps its contents).
bool Reserve(SFileRecord* r, uint64_t need) {
  SFileExtra* x = SFileExtraOf(r);
  uint64_t want = (uint64_t)r->readEnd + need;
  if (want <= x->capacity) return true;
  if (want > 0x40000000u) return false;
  uint8_t* grown = (uint8_t*)qelmalloc((uint32_t)want);
  if (!grown) return false;
  memcpy(grown, r->readBuffer, r->readEnd);
  qelfree(r->readBuffer);
  r->readBuffer = grown;
  x->capacity = (uint32_t)want;
  return true;
}

// The most a frame's chunk may bring: two frames' share of the track's sound and 64 KB, or the
// read size when that is more, and never more than 64 MB (some six minutes of CD sound: a damaged
// frame time can claim hours). A chunk that claims more (a damaged decoded size) is cut to it.
uint64_t ChunkLimit(const SFileRecord* r) {
  const uint64_t kMostBytes = 0x4000000;
  uint64_t perSecond = (uint64_t)r->sourceRate * r->sourceFrameBytes;
  uint64_t share = perSecond * SFileExtraOf((SFileRecord*)r)->framePeriod / 100000;
  uint64_t limit = 2 * share + 65536;
  if (limit < r->readSize) limit = r->readSize;
  return limit < kMostBytes ? limit : kMostBytes;
}

uint32_t FetchKestrix(SFileRecord* r) {
  KestrHandle* h = (KestrHandle*)r->kestr;
  SFileExtra* x = SFileExtraOf(r);
  const uint64_t limit = ChunkLimit(r);
  for (;;) {
    // A chunk may hold more than the read size (a slow slide show): the buffer grows to it.
    uint64_t need = KestrSoundChunkSize(h, r->kestrTrackMask);
    if (need > limit) need = limit;
    uint32_t room = x->capacity - r->readEnd;
    if (need > room && Reserve(r, need)) room = x->capacity - r->readEnd;
    uint8_t* dst = r->readBuffer + r->readEnd;
    uint32_t got = KestrSoundChunk(h, dst, room, r->kestrTrackMask);
    bool last = h->currentFrame + 1 >= h->header.frames;
    if (last) {
      x->sourceEnded = true;
    } else {
      KestrAdvance(h);
    }
    got = Discard(r, dst, got);
    if (got > 0 || last) return got;
  }
}

uint32_t FetchMovie(SFileRecord* r) {
  SoundTrackReader* t = (SoundTrackReader*)r->trackReader;
  MovieHandle* m = (MovieHandle*)r->movie;
  SFileExtra* x = SFileExtraOf(r);
  for (;;) {
    if (!Reserve(r, t->largestPacket)) {
      x->sourceEnded = true;
      return 0;
    }
    uint8_t* dst = r->readBuffer + r->readEnd;
    uint32_t got = ReadSoundTrack(t, dst);
    bool last = (uint32_t)m->currentFrame.load() >= m->frames;
    if (last) {
      x->sourceEnded = true;
    } else {
      AdvanceFrame(m);
    }
    got = Discard(r, dst, got);
    if (got > 0 || last) return got;
  }
}

}  // namespace

bool SFileOpenKestrix(SFileRecord* r, const char* name, int32_t track, bool* refused) {
  KestrUseMovieAudioDecoder();
  KestrHandle* h = KestrOpen(name, 0, -1);
  return h && SFileUseKestrix(r, h, track, refused);
}

bool SFileUseKestrix(SFileRecord* r, KestrHandle* h, int32_t track, bool* refused) {
  uint32_t index = 0;
  if (track <= 0) {
    while (index < KestrTrackCount && h->header.trackWords[index] == 0) index++;
    if (index == KestrTrackCount) {
      SFileReport(r, kNoKestrixSound, 2);
      KestrClose(h);
      *refused = true;
      return false;
    }
    strcpy(r->kindName, "Kestrix");
  } else {
    index = track >= KestrTrackCount ? KestrTrackCount - 1 : (uint32_t)track - 1;
    if (h->header.trackWords[index] == 0) {
      SFileReport(r, kNoKestrixTrack, 2);
      KestrClose(h);
      *refused = true;
      return false;
    }
  }
  uint32_t word = h->header.trackWords[index];
  r->kestr = h;
  r->sourceKind = SFileKestrix;
  r->kestrTrackMask = 0x2000u << index;
  r->sourceRate = word & KestrTrackRateMask;
  r->sourceBits = (word & KestrTrackSixteen) ? 16 : 8;
  r->sourceChannels = (word & KestrTrackStereo) ? 2 : 1;
  r->sourceFrameBytes = r->sourceBits * r->sourceChannels / 8;
  uint64_t perSecond = (uint64_t)r->sourceRate * r->sourceFrameBytes;
  r->readSize = perSecond * 2 > 0x1000000u ? 0x1000000u : (uint32_t)(perSecond * 2);
  if (r->readSize < 16) r->readSize = 16;
  uint64_t period = KestrFrameTime100k(h->header.frameTime);
  SFileExtraOf(r)->framePeriod = period > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)period;
  r->sourceBytes = TrackBytes(perSecond, h->header.frames, period);
  return true;
}

bool SFileOpenMovie(SFileRecord* r, const char* name, int32_t track, bool* refused) {
  SelectSoundTracks(0, nullptr);
  MovieHandle* m = OpenMovie(name, OpenNoReadingThread | OpenTrackList);
  return m && SFileUseMovie(r, m, track, refused);
}

bool SFileUseMovie(SFileRecord* r, MovieHandle* m, int32_t track, bool* refused) {
  SetVideoDecoding(m, 0);
  SoundTrackReader* t = track >= 0 ? OpenSoundTrack(m, (uint32_t)track) : nullptr;
  if (!t) {
    SFileReport(r, kNoMovieSound, 2);
    CloseMovie(m);
    *refused = true;
    return false;
  }
  r->movie = m;
  r->trackReader = t;
  r->sourceKind = SFileMovieTrack;
  r->kindName[0] = 0;
  r->sourceRate = t->rate;
  r->sourceBits = t->bits;
  r->sourceChannels = t->channels;
  r->sourceFrameBytes = t->bits * t->channels / 8;
  // A track table may claim packets far larger than any sound of a frame: eight seconds of the
  // track and 64 KB are the most one frame's packet is decoded into (the reader cuts it there).
  uint64_t packetLimit = ((uint64_t)t->rate * r->sourceFrameBytes * 8 + 65536) & ~(uint64_t)3;
  if (t->largestPacket > packetLimit) t->largestPacket = (uint32_t)packetLimit;
  r->readSize = t->largestPacket;
  uint64_t period =
      m->playNumerator ? 100000 * (uint64_t)m->playDenominator / m->playNumerator : 0;
  SFileExtraOf(r)->framePeriod = period > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)period;
  r->sourceBytes = TrackBytes((uint64_t)t->rate * r->sourceFrameBytes, m->frames, period);
  return true;
}

bool SFileOpenProgram(SFileRecord* r, const char* name, int32_t track, bool* refused) {
  uint64_t offset = 0;
  if (!SFileProgramMovieOffset(name, &offset)) return false;
  PlatFile f = PlatFileOpen(name, PlatOpenRead);
  if (f == PLAT_NO_FILE) return false;
  uint64_t at = 0;
  KestrUseMovieAudioDecoder();
  KestrHandle* h = PlatFileSeek(f, offset, &at) && at == offset
                       ? KestrOpen((const void*)(intptr_t)f, KestrOpenHandle, -1)
                       : nullptr;
  MovieHandle* m = nullptr;
  if (!h && PlatFileSeek(f, offset, &at) && at == offset) {
    SelectSoundTracks(0, nullptr);
    m = OpenMovie((const void*)(intptr_t)f, OpenNoReadingThread | OpenFileHandle | OpenNoFill |
                                                 OpenTrackList);
  }
  if (!h && !m) {
    PlatFileClose(f);
    return false;
  }
  // The record keeps the handle from here on: its close closes it, also on a refusal.
  r->programFile = f;
  return h ? SFileUseKestrix(r, h, track, refused) : SFileUseMovie(r, m, track, refused);
}

uint32_t SFileFetch(SFileRecord* r, uint32_t room) {
  SFileExtra* x = SFileExtraOf(r);
  switch (r->sourceKind) {
    case SFileWave: {
      uint32_t got = QelFileGet(r->file, r->readBuffer + r->readEnd, room);
      if (got == 0) x->sourceEnded = true;
      return got;
    }
    case SFileKestrix:
      return FetchKestrix(r);
    case SFileMovieTrack:
      return FetchMovie(r);
    case SFileAvi:
      return SFileFetchAvi(r, room);
    default:
      x->sourceEnded = true;
      return 0;
  }
}

void SFileRewindSource(SFileRecord* r) {
  switch (r->sourceKind) {
    case SFileWave:
      QelFileSetPos(r->file, r->dataStart);
      break;
    case SFileKestrix:
      KestrSeek((KestrHandle*)r->kestr, 1);
      break;
    case SFileMovieTrack:
      SeekToFrame((MovieHandle*)r->movie, 1, SeekDirect);
      RestartSoundTrack((SoundTrackReader*)r->trackReader);
      break;
    case SFileAvi:
      r->aviSample = r->aviResetSample;
      break;
    default:
      break;
  }
}

void SFileCloseSource(SFileRecord* r) {
  if (r->file) QelFileClose(r->file);
  if (r->kestr) KestrClose((KestrHandle*)r->kestr);
  if (r->trackReader) CloseSoundTrack((SoundTrackReader*)r->trackReader);
  if (r->movie) CloseMovie((MovieHandle*)r->movie);
  SFileCloseAvi(r);
  if (r->programFile != PLAT_NO_FILE) PlatFileClose((PlatFile)r->programFile);
  r->programFile = PLAT_NO_FILE;
  r->file = nullptr;
  r->kestr = r->movie = r->trackReader = nullptr;
}
