// Kestrix files as graphics input: 8-bit frames with the file's palette, decoded by the older
// format's reader into the kind's frame buffer.
#include <string.h>

#include "media/guard/crash_report.h"
#include "media/guard/guard.h"
#include "media/graphics/gfile_fault.h"
#include "media/graphics/gfile_kinds.h"
#include "oldformat/kestr_reader.h"

// Opens the file under a guard and copies its header into the record, which then owns the reader's
// handle. Each read decodes the current frame into one buffer shared with the reader, brings the
// palette up to date, then advances, so the handle rests on the next frame between calls.
bool GFileProbeKestrix(GFileRecord* r, const char* name) {
  KestrHandle* h = nullptr;
  if (!QelGuard([&] { h = KestrOpen(name, 0, -1); }) || !h) return false;
  GFileKestrixTaken(r, h);
  return true;
}

// Also takes a handle opened elsewhere, such as on a movie inside a program; GFileCloseKestrix
// closes either.
void GFileKestrixTaken(GFileRecord* r, KestrHandle* h) {
  r->kestr = h;
  GFileSetKindName(r, GFILE_KIND_KESTRIX, nullptr);
  r->sourceWidth = (int32_t)h->header.width;
  r->sourceHeight = (int32_t)h->header.height;
  r->sourceFrames = h->header.frames;
  GFileRateFromTime(r, h->header.frameTime, 1000, 100000);
  r->depth = 8;
  for (int t = 0; t < 7; t++) {
    r->trackFormats[t] = h->header.trackWords[t];
    if (h->header.trackWords[t]) r->hasSound = 1;
  }
}

bool GFileReadKestrix(GFileRecord* r) {
  KestrHandle* h = r->kestr;
  uint32_t w = (uint32_t)r->sourceWidth, ht = (uint32_t)r->sourceHeight;
  // The output is set only when the buffer is new; on failure the buffer is dropped so the next
  // read tries both again.
  if (!r->frameBuffer) {
    if (!GFileKindBuffer(&r->frameBuffer, (uint64_t)w * ht)) return false;
    if (!KestrSetOutput(h, 0, 0, (int32_t)w, (int32_t)ht, r->frameBuffer, 0)) {
      qelfree(r->frameBuffer);
      r->frameBuffer = nullptr;
      return false;
    }
  }
  bool changed = false;
  if (!r->initialSkipDone) {
    for (uint32_t i = 0; i < r->skip; i++) {
      GFileReportSkip(r, i);
      if (!QelGuard([&] {
            KestrDecodeFrame(h);
            KestrAdvance(h);
          }))
        GuardReportReadCrash(kGuardKestrixSkip, r->callback);
      // Skipped frames may have altered the palette: with skip 3, three frames are decoded and
      // dropped, and the fourth returns true.
      changed = true;
    }
  }
  if (!QelGuard([&] {
        KestrDecodeFrame(h);
        GFileFaultPoint(r);  // as if the decoder had faulted inside
      }))
    GuardReportReadCrash(kGuardKestrixRead, r->callback);
  r->frameBytes = h->currentLength;
  if (h->paletteChanged || changed || r->sourceFramesRead == 0) {
    // The comparison must precede the copy, or the palettes would always match.
    changed = changed || h->paletteChanged || memcmp(r->sourcePalette, h->palette, 768) != 0;
    memcpy(r->sourcePalette, h->palette, 768);
  }
  QelGuard([&] { KestrAdvance(h); });
  GFileSetImage(r, r->frameBuffer, (int32_t)w, 8);
  return changed;
}

void GFileCloseKestrix(GFileRecord* r) {
  if (r->kestr) {
    KestrHandle* h = r->kestr;
    QelGuard([&] { KestrClose(h); });
  }
  r->kestr = nullptr;
}

void GFileRewindKestrix(GFileRecord* r) {
  KestrHandle* h = r->kestr;
  if (h) QelGuard([&] { KestrSeek(h, 1); });
}
