// QTSFileOpen, QTSFileGet, QTSFileGoto and QTSFileClose: a movie's sound track as PCM, in blocks
// of at most two seconds taken chunk by chunk from the track's timeline.
#include <stddef.h>
#include <string.h>

#include "include/qelutil.h"
#include "media/quicktime/qt_bytes.h"
#include "media/quicktime/qt_open.h"
#include "media/quicktime/qt_sound.h"
#include "media/quicktime/qt_state.h"

namespace {

// One stretch of the track's timeline in sample frames: media from mediaFrame on, or silence
// (an empty edit) when mediaFrame is -1.
struct QtSoundSegment {
  uint64_t start;
  uint64_t length;
  int64_t mediaFrame;
};

// What the record's converter points to.
struct QtAudible {
  QtMovie movie;
  QtSoundFormat format;
  uint32_t segmentCount;
  QtSoundSegment* segments;
  uint32_t capacityFrames;  // frames the two-second buffer holds in the stored form
};
static_assert(offsetof(QtAudible, movie) == 0, "QtOpenReader opens the movie at the part's start");

#if defined(_WIN32) && !defined(_WIN64)
// The sound input reads the public fields in place.
static_assert(offsetof(QtSoundReader, sourceBytes) == 16 &&
                  offsetof(QtSoundReader, videoRate) == 24 &&
                  offsetof(QtSoundReader, duration) == 32 &&
                  offsetof(QtSoundReader, bytesPerFrame) == 36 &&
                  offsetof(QtSoundReader, samplesLeft) == 68 && sizeof(QtSoundReader) == 72,
              "QtSoundReader layout");
#endif

QtAudible* AudibleOf(QtSoundReader* r) { return (QtAudible*)r->converter; }

void Release(QtSoundReader* r) {
  QtAudible* a = AudibleOf(r);
  if (a) {
    QtCloseMovie(&a->movie);
    qelfree(a->segments);
    QtFreeRecord(a, sizeof *a);
  }
  qelfree(r->buffer);
  QtFreeRecord(r, sizeof *r);
}

// The timeline: the edit list in sample frames, or the whole media; each stretch held to the
// media there is. False when nothing is left or the timeline is too long to count in 32 bits.
bool BuildTimeline(QtAudible* a, const QtTrack* t, uint64_t* duration) {
  const QtSoundFormat& f = a->format;
  uint64_t mediaFrames = (uint64_t)t->table.sampleCount * f.framesPerUnit;
  uint32_t count = t->editCount ? t->editCount : 1;
  a->segments = (QtSoundSegment*)QtAllocArray(count, sizeof(QtSoundSegment));
  if (!a->segments) return false;
  uint64_t start = 0;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count; i++) {
    QtSoundSegment s{start, mediaFrames, 0};
    if (t->editCount) {
      const QtEdit& e = t->edits[i];
      s.length = QtMulDiv(e.movieDuration, f.rate, a->movie.timeScale);
      s.mediaFrame = e.mediaTime < 0 ? -1
                                     : (int64_t)QtMulDiv((uint64_t)e.mediaTime, f.rate,
                                                         t->mediaTimeScale);
      if (s.mediaFrame >= 0) {
        uint64_t m = (uint64_t)s.mediaFrame;
        uint64_t there = m < mediaFrames ? mediaFrames - m : 0;
        if (s.length > there) s.length = there;
      }
    }
    if (s.length == 0) continue;
    if (s.length > 0x7FFFFFFFu - start) return false;
    a->segments[kept++] = s;
    start += s.length;
  }
  a->segmentCount = kept;
  *duration = start;
  return start > 0;
}

const QtSoundSegment& SegmentAt(const QtAudible* a, uint64_t position) {
  uint32_t lo = 0, hi = a->segmentCount;
  while (hi - lo > 1) {
    uint32_t mid = lo + (hi - lo) / 2;
    if (a->segments[mid].start <= position) lo = mid;
    else hi = mid;
  }
  return a->segments[lo];
}

// The next block from the position: the rest of its chunk (or of its stretch of silence), at
// most the samples left and what the buffer holds. False when nothing is left or the read fails.
bool FetchBlock(QtSoundReader* r) {
  QtAudible* a = AudibleOf(r);
  const QtSoundFormat& f = a->format;
  const QtTrack* t = (const QtTrack*)r->soundTrack;
  r->bufferStart = r->bufferLength = 0;
  if (r->samplesLeft == 0 || r->position >= r->duration) return false;
  const QtSoundSegment& seg = SegmentAt(a, r->position);
  uint64_t into = r->position - seg.start;
  uint64_t n = seg.length - into;
  if (n > r->samplesLeft) n = r->samplesLeft;
  if (n > a->capacityFrames) n = a->capacityFrames;
  if (seg.mediaFrame < 0) {
    memset(r->buffer, f.outBits == 8 ? 0x80 : 0, (size_t)n * f.outFrameBytes);
  } else {
    uint64_t m = (uint64_t)seg.mediaFrame + into;
    uint32_t unit = (uint32_t)(m / f.framesPerUnit);
    uint32_t within = (uint32_t)(m % f.framesPerUnit);
    uint32_t chunk = QtChunkOfSample(&t->table, unit);
    uint64_t inChunk =
        (uint64_t)(t->table.chunkFirstSample[chunk + 1] - unit) * f.framesPerUnit - within;
    if (n > inChunk) n = inChunk;
    uint64_t offset = QtSampleOffset(&t->table, unit) + (uint64_t)within * f.sourceFrameBytes;
    if (n == 0 ||
        !QtReadBytes(&a->movie, offset, r->buffer, (uint32_t)n * f.sourceFrameBytes))
      return false;
    QtConvertPcm(&f, r->buffer, r->buffer, (uint32_t)n);
  }
  r->bufferLength = (uint32_t)n * f.outFrameBytes;
  r->position += (uint32_t)n;
  r->samplesLeft -= (uint32_t)n;
  return true;
}

}  // namespace

QtSoundReader* QtSoundReaderOpen(QtSource source, int32_t track) {
  QtSoundReader* r;
  QtAudible* a;
  if (!QtOpenReader(source, sizeof *r, sizeof *a, (void**)&r, (void**)&a)) return nullptr;
  r->converter = a;
  QtMovie* m = &a->movie;
  r->movie = m;
  const QtTrack* video = QtFindTrack(m, QtTrackVideo, 0);
  if (video && video->tableRead) r->videoRate = (uint64_t)video->table.sampleCount * m->timeScale;
  QtTrack* t = QtFindTrack(m, QtTrackSound, track > 1 ? (uint32_t)track - 1 : 0);
  uint64_t duration = 0;
  if (!t || !t->tableRead || m->timeScale == 0 ||
      !QtReadSoundFormat(t->description, t->mediaTimeScale, &a->format)) {
    Release(r);
    return nullptr;
  }
  t->table.unitBytes = a->format.unitBytes;
  if (!QtChunksInside(&t->table, m->source.size) || !BuildTimeline(a, t, &duration)) {
    Release(r);
    return nullptr;
  }
  r->soundTrack = t;
  const QtSoundFormat& f = a->format;
  r->sampleRate = f.rate;
  r->bits = f.outBits;
  r->channels = f.channels;
  r->bytesPerFrame = f.outFrameBytes;
  r->duration = (uint32_t)duration;
  r->sourceBytes = duration * f.outFrameBytes;
  // Two seconds as stored, which also holds them as delivered.
  a->capacityFrames = f.rate * 2;
  r->buffer = (uint8_t*)qelmalloc(a->capacityFrames * f.sourceFrameBytes);
  r->position = 0;
  r->samplesLeft = r->duration;
  if (!r->buffer || !FetchBlock(r)) {
    Release(r);
    return nullptr;
  }
  return r;
}

extern "C" QtSoundReader* QELAPI QTSFileOpen(const char* name, int32_t track) {
  QtSource source;
  return QtNamedSource(name, &source) ? QtSoundReaderOpen(source, track) : nullptr;
}

extern "C" uint32_t QELAPI QTSFileGet(QtSoundReader* r, void* buffer, uint32_t bytes) {
  if (!r || !buffer) return 0;
  QtPumpMessages();
  uint8_t* out = (uint8_t*)buffer;
  uint32_t delivered = 0;
  for (;;) {
    uint32_t n = r->bufferLength;
    if (n > bytes - delivered) n = bytes - delivered;
    memcpy(out + delivered, r->buffer + r->bufferStart, n);
    r->bufferStart += n;
    r->bufferLength -= n;
    delivered += n;
    if (delivered == bytes || !FetchBlock(r)) break;
  }
  if (delivered == 0) {
    // Nothing left: a short stretch of silence, never more than the caller asked for.
    uint32_t n = bytes < 16 ? bytes : 16;
    memset(out, r->bits == 8 ? 0x80 : 0, n);
    return n;
  }
  return delivered;
}

extern "C" uint32_t QELAPI QTSFileGoto(QtSoundReader* r, int32_t ms) {
  if (!r) return 0;
  uint64_t p = ms > 0 ? QtMulDiv((uint64_t)ms, r->sampleRate, 1000) : 0;
  if (p > r->duration) p = r->duration;
  r->position = (uint32_t)p;
  r->bufferStart = r->bufferLength = 0;
  r->samplesLeft = r->duration - r->position;
  return r->position;
}

extern "C" void QELAPI QTSFileClose(QtSoundReader* r) {
  if (r) Release(r);
}
