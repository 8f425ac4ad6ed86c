// The picture filters between a kind's frame image and the delivery: scaling, de-interlace, the
// point stages, de-noise, halftoning (media/picture). The filters keep their own view of the frame;
// the record's fields that the tools may read are set from it after each frame.
#include <string.h>

#include "media/graphics/gfile_extra.h"

bool GFileMakeExtra(GFileRecord* r) {
  r->extra = qelmalloc(sizeof(GFileExtra));
  if (!r->extra) return false;
  memset(r->extra, 0, sizeof(GFileExtra));
  return true;
}

void GFileFreeExtra(GFileRecord* r) {
  GFileExtra* e = Extra(r);
  if (!e) return;
  PictureFree(&e->picture);
  qelfree(e);
  r->extra = nullptr;
}

bool GFileFilterFrame(GFileRecord* r, const GFileFilterSettings& f) {
  GFileExtra* e = Extra(r);
  // A black frame stands in the output itself and is not filtered.
  if (!e || !r->workImageStart || r->workImageStart == r->outputBuffer) return true;
  GFilePicture* p = &e->picture;
  p->sourceWidth = (uint32_t)r->sourceWidth;
  p->sourceHeight = (uint32_t)r->sourceHeight;
  p->scaledWidth = (uint32_t)r->scaledWidth;
  p->scaledHeight = (uint32_t)r->scaledHeight;
  p->kernel = r->kernel;
  p->deinterlaceMode = r->deinterlaceMode;
  p->clipSourceX = (uint32_t)r->clipSourceX;
  p->clipSourceY = (uint32_t)r->clipSourceY;
  p->copyWidth = (uint32_t)r->copyWidth;
  p->copyHeight = (uint32_t)r->copyHeight;
  p->halftoneMode = (uint32_t)r->halftone;
  p->trueColourOutput = (uint32_t)r->trueColour;
  p->sourceFrames = r->sourceFrames;
  p->sourcePalette = r->sourcePalette;
  PictureSetFrame(p, r->workImageStart, r->sourcePitch, r->frameDepth);
  bool ok = PictureFilter(p, f);
  r->workImageStart = (uint8_t*)p->workImageStart;
  r->sourcePixels = p->sourcePixels;
  r->sourcePitch = p->sourcePitch;
  r->frameDepth = p->frameDepth;
  r->resamplers[0] = p->resamplers[0];
  r->resamplers[1] = p->resamplers[1];
  r->workImages[0] = p->workImages[0];
  r->workImages[1] = p->workImages[1];
  return ok;
}
