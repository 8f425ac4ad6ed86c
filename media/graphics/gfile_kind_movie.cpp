// Zivo movies as graphics input: each frame decoded by the utility library's decoder (no reading
// thread, no sound tracks) and converted whole into a 32-bit BGRA frame buffer.
#include <string.h>

#include "codec/runtime/movie_runtime.h"
#include "codec/video/movie_format.h"
#include "codec/runtime/track_access.h"
#include "display/convert_to_buffer.h"
#include "media/guard/crash_report.h"
#include "media/guard/guard.h"
#include "media/graphics/gfile_fault.h"
#include "media/graphics/gfile_kinds.h"

namespace {

const uint32_t kMovieOpenFlags = OpenNoReadingThread | OpenAlpha | OpenTrackList;
const uint32_t kBgra32 = 5;
const uint32_t kWholeFrame = 0x80000000u;
const uint32_t kNeverSkip = 0x80000;  // no frame is late here: there is no clock to keep

MovieHandle* OpenQuietly(const void* source, uint32_t flags) {
  // No sound tracks: the media layer reads sound apart, through the sound input.
  SelectSoundTracks(0, nullptr);
  MovieHandle* m = nullptr;
  if (!QelGuard([&] { m = OpenMovie(source, flags); })) return nullptr;
  return m;
}

void MovieTaken(GFileRecord* r, MovieHandle* m) {
  r->movie = m;
  GFileSetKindName(r, GFILE_KIND_ZIVO, nullptr);
  r->sourceWidth = (int32_t)m->displayWidth;
  r->sourceHeight = (int32_t)m->displayHeight;
  r->sourceFrames = m->frames;
  r->sourceNumerator = (int32_t)m->playNumerator;
  r->sourceDenominator = (int32_t)m->playDenominator;
  r->depth = 32;
  r->hasAlpha = (m->flags & OpenAlpha) != 0;
  uint32_t tracks = m->trackCount < 8 ? m->trackCount : 8;
  for (uint32_t t = 0; t < tracks; t++) {
    r->trackFormats[t] = MovieTrackFormat(m->info, t);
    r->trackIds[t] = MovieTrackId(m->info, t);
  }
  r->hasSound = tracks > 0;
}

}  // namespace

bool GFileProbeMovie(GFileRecord* r, const char* name) {
  MovieHandle* m = OpenQuietly(name, kMovieOpenFlags);
  if (!m) return false;
  MovieTaken(r, m);
  return true;
}

bool GFileMovieByHandle(GFileRecord* r) {
  MovieHandle* m = OpenQuietly((const void*)r->programFile, kMovieOpenFlags | OpenFileHandle);
  if (!m) return false;
  MovieTaken(r, m);
  return true;
}

bool GFileReadMovie(GFileRecord* r) {
  MovieHandle* m = r->movie;
  uint32_t w = (uint32_t)r->sourceWidth, h = (uint32_t)r->sourceHeight;
  if (!m) return false;
  bool first = !r->movieBuffer || r->sourceFramesRead == 0;
  if (!GFileKindBuffer(&r->movieBuffer, (uint64_t)w * h * 4)) return false;
  if (!r->initialSkipDone) {
    for (uint32_t i = 0; i < r->skip; i++) {
      GFileReportSkip(r, i);
      if (!QelGuard([&] {
            DecodeFrame(m);
            AdvanceFrame(m);
          }))
        GuardReportReadCrash(kGuardMovieSkip, r->callback);
    }
  }
  uint8_t* buffer = r->movieBuffer;
  // After a rewind or on the first frame the whole picture is converted; afterwards only the
  // blocks the decoder marked as changed.
  uint32_t copyFlags = kBgra32 | kNeverSkip | (first ? kWholeFrame : 0);
  if (!QelGuard([&] {
        DecodeFrame(m);
        GFileFaultPoint(r);  // as if the decoder had faulted inside
        ConvertToBuffer(m, buffer, (int32_t)(w * 4), h, 0, 0, 0, 0, w, h, copyFlags);
      }))
    GuardReportReadCrash(kGuardMovieRead, r->callback);
  r->frameBytes = m->packetSize;
  QelGuard([&] { AdvanceFrame(m); });
  GFileSetImage(r, buffer, (int32_t)(w * 4), 32);
  return false;
}

void GFileCloseMovie(GFileRecord* r) {
  if (r->movie) {
    MovieHandle* m = r->movie;
    QelGuard([&] { CloseMovie(m); });
  }
  r->movie = nullptr;
}

void GFileRewindMovie(GFileRecord* r) {
  MovieHandle* m = r->movie;
  if (m) QelGuard([&] { SeekToFrame(m, 1, SeekDirect); });
}
