// QTFileOpen, QTFileGet, QTFileGoto and QTFileClose: the frames of a movie's first video track
// as 32-bit BGRA pictures, stepped by the samples' times.
#include <stddef.h>
#include <string.h>

#include "include/qelutil.h"
#include "media/quicktime/qt_bytes.h"
#include "media/quicktime/qt_open.h"
#include "media/quicktime/qt_sound.h"
#include "media/quicktime/qt_state.h"
#include "media/quicktime/qt_video.h"

namespace {

// A frame image above this size is refused before anything is allocated for it.
const uint64_t kMaxPictureBytes = 256u << 20;

struct QtVisual {
  QtMovie movie;
  QtVideoFormat format;
  int64_t drawnSample;  // the sample the pixels hold, -1 for none
};
static_assert(offsetof(QtVisual, movie) == 0, "QtOpenReader opens the movie at the part's start");

#if defined(_WIN32) && !defined(_WIN64)
// The graphics input reads the public fields in place.
static_assert(offsetof(QtMovieReader, frames) == 16 && offsetof(QtMovieReader, frameValue) == 28 &&
                  offsetof(QtMovieReader, colourTable) == 32 &&
                  offsetof(QtMovieReader, hasAlpha) == 40 && offsetof(QtMovieReader, pixels) == 60 &&
                  offsetof(QtMovieReader, duration) == 64 && sizeof(QtMovieReader) == 88,
              "QtMovieReader layout");
#endif

QtVisual* VisualOf(QtMovieReader* r) { return (QtVisual*)r->movie; }
QtTrack* TrackOf(QtMovieReader* r) { return (QtTrack*)r->visualTrack; }

uint64_t Gcd(uint64_t a, uint64_t b) {
  while (b) {
    uint64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// frames x time scale / duration as a reduced fraction, brought into 32 bits when it is not.
void SetRate(QtMovieReader* r, uint64_t num, uint64_t den) {
  uint64_t g = Gcd(num, den);
  num /= g;
  den /= g;
  while (num > 0xFFFFFFFFu || den > 0xFFFFFFFFu) {
    num >>= 1;
    den >>= 1;
  }
  r->rateNumerator = (uint32_t)num;
  r->rateDenominator = den ? (uint32_t)den : 1;
}

// Every sample must hold a whole picture and lie inside the file; a sample table that says
// otherwise is damaged and the movie is refused.
bool SamplesHoldPictures(const QtTrack* t, const QtVideoFormat* f, uint64_t fileSize) {
  const QtSampleTable* s = &t->table;
  if (s->sizeStart) {
    for (uint32_t i = 0; i < s->sampleCount; i++)
      if (!QtSampleRowBytes(f, QtSampleSize(s, i))) return false;
  } else if (!QtSampleRowBytes(f, s->constantSize)) {
    return false;
  }
  return QtChunksInside(s, fileSize);
}

// The first sound track is readable: the movie has sound for the sound reader.
bool HasReadableSound(QtMovie* m) {
  QtTrack* t = QtFindTrack(m, QtTrackSound, 0);
  QtSoundFormat f;
  return t && t->tableRead && QtReadSoundFormat(t->description, t->mediaTimeScale, &f);
}

void Release(QtMovieReader* r) {
  QtVisual* v = VisualOf(r);
  if (v) {
    QtCloseMovie(&v->movie);
    QtFreeRecord(v, sizeof *v);
  }
  qelfree(r->sampleBuffer);
  qelfree(r->pixels);
  QtFreeRecord(r, sizeof *r);
}

// Reads and draws one sample; a sample that cannot be read leaves a black picture.
void DrawSample(QtMovieReader* r, uint32_t s) {
  QtVisual* v = VisualOf(r);
  const QtSampleTable* t = &TrackOf(r)->table;
  uint64_t size = QtSampleSize(t, s);
  uint32_t rowBytes = QtSampleRowBytes(&v->format, size);
  uint32_t bytes = rowBytes * v->format.height;
  r->frameValue = (uint32_t)(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size);
  if (rowBytes && bytes <= r->sampleBufferSize &&
      QtReadBytes(&v->movie, QtSampleOffset(t, s), r->sampleBuffer, bytes)) {
    QtDrawPicture(&v->format, r->sampleBuffer, rowBytes, r->pixels, (uint32_t)r->pitch);
    v->drawnSample = s;
  } else {
    memset(r->pixels, 0, (size_t)r->height * (uint32_t)r->pitch);
    v->drawnSample = -1;
  }
}

}  // namespace

QtMovieReader* QtMovieReaderOpen(QtSource source) {
  QtMovieReader* r;
  QtVisual* v;
  if (!QtOpenReader(source, sizeof *r, sizeof *v, (void**)&r, (void**)&v)) return nullptr;
  r->movie = v;
  QtMovie* m = &v->movie;
  QtTrack* t = QtFindTrack(m, QtTrackVideo, 0);
  // A zero time scale, duration or frame count would leave the frame times undefined.
  if (!t || !t->tableRead || m->timeScale == 0 || m->duration == 0 ||
      !QtReadVideoFormat(t->description, &v->format) ||
      !SamplesHoldPictures(t, &v->format, m->source.size)) {
    Release(r);
    return nullptr;
  }
  r->visualTrack = t;
  r->hasAlpha = v->format.depth == 32;
  r->frames = t->table.sampleCount;
  r->duration = m->duration;
  SetRate(r, (uint64_t)r->frames * m->timeScale, m->duration);
  r->width = (int32_t)v->format.width;
  r->height = (int32_t)v->format.height;
  r->depth = 32;
  r->pitch = r->width * 4;
  uint64_t pictureBytes = (uint64_t)r->height * (uint32_t)r->pitch;
  uint64_t sampleBytes = (uint64_t)v->format.maxRowBytes * v->format.height;
  if (pictureBytes > kMaxPictureBytes || sampleBytes > kMaxPictureBytes) {
    Release(r);
    return nullptr;
  }
  r->pixels = (uint8_t*)qelmalloc((uint32_t)pictureBytes);
  r->sampleBuffer = (uint8_t*)qelmalloc((uint32_t)sampleBytes);
  if (!r->pixels || !r->sampleBuffer) {
    Release(r);
    return nullptr;
  }
  r->sampleBufferSize = (uint32_t)sampleBytes;
  memset(r->pixels, 0, (size_t)pictureBytes);
  v->drawnSample = -1;
  r->hasSound = HasReadableSound(m);
  r->currentTime = 0;
  r->nextFrame = 0;
  return r;
}

extern "C" QtMovieReader* QELAPI QTFileOpen(const char* name, int32_t rateNumerator,
                                            int32_t rateDenominator) {
  // The caller's rate serves visual tracks without video media, which this library does not
  // offer: every picture comes from a video track's own samples.
  (void)rateNumerator;
  (void)rateDenominator;
  QtSource source;
  return QtNamedSource(name, &source) ? QtMovieReaderOpen(source) : nullptr;
}

extern "C" int32_t QELAPI QTFileGet(QtMovieReader* r) {
  if (!r) return 0;
  QtPumpMessages();
  QtVisual* v = VisualOf(r);
  QtTrack* t = TrackOf(r);
  // Frame n shows what the movie shows at n x duration / frames. Every codec read here codes
  // each sample on its own, so the sample shown at that time is drawn directly instead of
  // stepping through the samples before it; past the last sample the last one stays.
  uint64_t target = QtMulDiv(r->nextFrame, r->duration, r->frames);
  uint64_t mediaTime;
  if (QtMediaTimeAt(&v->movie, t, target, &mediaTime)) {
    uint32_t s = QtSampleAtTime(&t->table, mediaTime);
    if ((int64_t)s != v->drawnSample) DrawSample(r, s);
    else r->frameValue = (uint32_t)QtSampleSize(&t->table, s);
  } else {
    r->frameValue = 0;  // an empty edit: nothing of the track is shown there
  }
  r->currentTime = target;
  r->nextFrame++;
  return 0;
}

extern "C" void QELAPI QTFileGoto(QtMovieReader* r, uint32_t frame) {
  if (!r) return;
  r->nextFrame = frame;
  r->currentTime = 0;
}

extern "C" void QELAPI QTFileClose(QtMovieReader* r) {
  if (r) Release(r);
}
