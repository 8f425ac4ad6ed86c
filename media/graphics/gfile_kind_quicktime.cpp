// QuickTime movies as graphics input, through the suite's movie library: 32-bit frames drawn by
// QTFileGet, the initial skip by QTFileGoto.
#include "media/guard/crash_report.h"
#include "media/guard/guard.h"
#include "media/graphics/gfile_fault.h"
#include "media/graphics/gfile_kinds.h"

bool GFileProbeQuickTime(GFileRecord* r, const char* name) {
  QtMovieReader* q = nullptr;
  int32_t num = r->rateArguments[0], den = r->rateArguments[1];
  if (!QelGuard([&] { q = QTFileOpen(name, num, den); }) || !q) return false;
  r->quickTime = q;
  GFileSetKindName(r, GFILE_KIND_QUICKTIME, nullptr);
  r->sourceWidth = q->width;
  r->sourceHeight = q->height;
  r->sourceNumerator = (int32_t)q->rateNumerator;
  r->sourceDenominator = (int32_t)q->rateDenominator;
  r->sourceFrames = q->frames;
  r->depth = (uint32_t)q->depth;
  r->hasSound = q->hasSound;
  r->hasAlpha = q->hasAlpha;
  return true;
}

bool GFileReadQuickTime(GFileRecord* r) {
  QtMovieReader* q = r->quickTime;
  uint32_t skip = r->initialSkipDone ? 0xFFFFFFFFu : r->skip;
  int32_t failed = 0;
  bool ran = QelGuard([&] {
    if (skip != 0xFFFFFFFFu) QTFileGoto(q, skip);
    failed = QTFileGet(q);
    GFileFaultPoint(r);  // as if the library had faulted inside
  });
  if (!ran || failed || !q->pixels) {
    // A frame the library could not draw is delivered black, as one it crashed on.
    if (!ran) GuardReportReadCrash(kGuardQuickTime, r->callback);
    GFileBlackFrame(r);
    return false;
  }
  r->frameBytes = q->frameValue;
  GFileSetImage(r, q->pixels, q->pitch, (uint32_t)q->depth);
  return false;
}

void GFileCloseQuickTime(GFileRecord* r) {
  if (r->quickTime) {
    QtMovieReader* q = r->quickTime;
    QelGuard([&] { QTFileClose(q); });
  }
  r->quickTime = nullptr;
}
