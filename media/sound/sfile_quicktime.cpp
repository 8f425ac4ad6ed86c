// A QuickTime movie's sound through the suite's movie library. Every call into it runs under the
// crash guard: a crash while opening is a movie not recognised, a crash while reading is reported
// (once per process) and that block is passed over as silence of no length.
#include <string.h>

#include "media/guard/crash_report.h"
#include "media/guard/guard.h"
#include "media/quicktime/qt_movie.h"
#include "media/sound/sfile_internal.h"

bool SFileOpenQuickTime(SFileRecord* r, const char* name, int32_t track) {
  QtSoundReader* q = nullptr;
  if (!QelGuard([&] {
        SFileTestFault(kGuardQuickTime);
        q = QTSFileOpen(name, track);
      }) ||
      !q)
    return false;
  uint32_t frameBytes = q->bits * q->channels / 8;
  if (q->sampleRate == 0 || frameBytes == 0) {
    QelGuard([&] { QTSFileClose(q); });
    return false;
  }
  r->quickTime = q;
  r->sourceKind = SFileQuickTime;
  strcpy(r->kindName, "QuickTime");
  r->sourceRate = q->sampleRate;
  r->sourceBits = q->bits;
  r->sourceChannels = q->channels;
  r->sourceFrameBytes = frameBytes;
  r->readSize = 16384;
  r->sourceBytes = q->sourceBytes;
  // The video's frame period: the movie's length over its frame count (the reader's video rate
  // is that count times the movie's time scale).
  const QtMovie* m = (const QtMovie*)q->movie;
  if (q->videoRate && m) {
    uint64_t period = 100000 * m->duration / q->videoRate;
    SFileExtraOf(r)->framePeriod = period > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)period;
  }
  return true;
}

uint32_t SFileFetchQuickTime(SFileRecord* r, uint32_t room) {
  QtSoundReader* q = (QtSoundReader*)r->quickTime;
  uint32_t got = 0;
  if (!QelGuard([&] {
        SFileTestFault(kGuardQuickTime);
        got = QTSFileGet(q, r->readBuffer + r->readEnd, room);
      })) {
    GuardReportReadCrash(kGuardQuickTime, r->callback);
    got = 0;
    // The block that crashed is gone: the reader is moved behind it (what it had read before
    // the crash counts as read) so the next fetch goes on with the sound after it.
    uint64_t doneMs = (r->sourceBytes - r->bytesLeft + room) / r->sourceFrameBytes * 1000 /
                      r->sourceRate + r->quickTimeResetMs;
    r->bytesLeft -= room < r->bytesLeft ? room : r->bytesLeft;
    if (!QelGuard([&] { QTSFileGoto(q, (int32_t)(doneMs > 0x7FFFFFFF ? 0x7FFFFFFF : doneMs)); }))
      SFileExtraOf(r)->sourceEnded = true;
  }
  if (got > room) got = room;
  return got;
}

void SFileRewindQuickTime(SFileRecord* r) {
  QtSoundReader* q = (QtSoundReader*)r->quickTime;
  int32_t ms = (int32_t)r->quickTimeResetMs;
  if (!QelGuard([&] { QTSFileGoto(q, ms); })) GuardReportReadCrash(kGuardQuickTime, r->callback);
}

void SFileCloseQuickTime(SFileRecord* r) {
  QtSoundReader* q = (QtSoundReader*)r->quickTime;
  r->quickTime = nullptr;
  if (q) QelGuard([&] { QTSFileClose(q); });
}
