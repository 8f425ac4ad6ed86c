// RLA images as graphics input: one 32-bit frame with its matte as alpha. The reader puts red
// in byte 0; the input's 32-bit frames hold blue there (0xAARRGGBB words), so the two bytes are
// exchanged before the picture goes on.
#include <string.h>

#include "media/guard/crash_report.h"
#include "media/guard/guard.h"
#include "media/graphics/gfile_fault.h"
#include "media/graphics/gfile_kinds.h"

bool GFileProbeRla(GFileRecord* r, const char* name) {
  RlaImage* image = nullptr;
  if (!QelGuard([&] { image = RlaOpen(name); }) || !image) return false;
  r->rla = image;
  GFileSetKindName(r, GFILE_KIND_RLA, nullptr);
  r->sourceWidth = image->outputWidth;
  r->sourceHeight = image->height;
  r->sourceNumerator = 15;
  r->sourceDenominator = 1;
  r->sourceFrames = 1;
  r->depth = 32;
  r->hasAlpha = 1;
  return true;
}

bool GFileReadRla(GFileRecord* r) {
  RlaImage* image = (RlaImage*)r->rla;
  uint32_t pitch = (uint32_t)r->sourceWidth * 4;
  if (!GFileKindBuffer(&r->rlaBuffer, (uint64_t)pitch * (uint32_t)r->sourceHeight)) return false;
  uint8_t* buffer = r->rlaBuffer;
  if (!QelGuard([&] {
        RlaGetFrame(image, buffer, (int32_t)pitch);
        GFileFaultPoint(r);  // as if the reader had faulted inside
      }))
    GuardReportReadCrash(kGuardRla, r->callback);
  uint64_t pixels = (uint64_t)r->sourceWidth * (uint32_t)r->sourceHeight;
  for (uint64_t i = 0; i < pixels; i++) {
    uint8_t* p = buffer + 4 * i;
    uint8_t red = p[0];
    p[0] = p[2];
    p[2] = red;
  }
  r->frameBytes = image->dataLength;
  GFileSetImage(r, buffer, (int32_t)pitch, 32);
  return false;
}

void GFileCloseRla(GFileRecord* r) {
  if (r->rla) {
    RlaImage* image = (RlaImage*)r->rla;
    QelGuard([&] { RlaClose(image); });
  }
  r->rla = nullptr;
  qelfree(r->rlaBuffer);
  r->rlaBuffer = nullptr;
}
