// Flics as graphics input: 8-bit frames with their palette, decoded by the flic reader into a
// buffer of the reader's own pitch and rounded height (rows are that pitch apart).
#include <string.h>

#include "media/graphics/gfile_kinds.h"

bool GFileProbeFlic(GFileRecord* r, const char* name) {
  FlicReader* f = QelFlicOpen(name);
  if (!f) return false;
  r->flic = f;
  GFileSetKindName(r, GFILE_KIND_FLIC, nullptr);
  r->sourceWidth = f->width;
  r->sourceHeight = f->height;
  r->sourceFrames = f->frameCount > 0 ? (uint32_t)f->frameCount : 0;
  GFileRateFromTime(r, f->frameTime, 1000, 100000);
  r->depth = 8;
  // The record carries the name the flic reader opened.
  char own[sizeof f->file->name];
  if (QelFlicGetName(f, own)) GFileCopyName(r->name, sizeof r->name, own);
  return true;
}

bool GFileReadFlic(GFileRecord* r) {
  FlicReader* f = (FlicReader*)r->flic;
  if (!GFileKindBuffer(&r->frameBuffer, (uint64_t)(uint32_t)f->pitch * (uint32_t)f->roundedHeight))
    return false;
  bool changed = false;
  if (!r->initialSkipDone) {
    for (uint32_t i = 0; i < r->skip; i++) {
      GFileReportSkip(r, i);
      QelFlicGetNext(f, r->frameBuffer);
      changed = true;
    }
  }
  int32_t got = QelFlicGetNext(f, r->frameBuffer);
  if (got & 2) changed = true;
  if (changed || r->sourceFramesRead == 0) {
    const uint8_t* palette = QelFlicGetPalette(f);
    if (palette) {
      changed = changed || memcmp(r->sourcePalette, palette, 768) != 0;
      memcpy(r->sourcePalette, palette, 768);
    }
  }
  r->frameBytes = f->lastFrameSize;
  GFileSetImage(r, r->frameBuffer, f->pitch, 8);
  return changed;
}

void GFileCloseFlic(GFileRecord* r) {
  if (r->flic) QelFlicClose((FlicReader*)r->flic);
  r->flic = nullptr;
}

void GFileRewindFlic(GFileRecord* r) {
  if (r->flic && r->frameBuffer) QelFlicGoto((FlicReader*)r->flic, 0, r->frameBuffer);
}
