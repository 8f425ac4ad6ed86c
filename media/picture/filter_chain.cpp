// The filter chain over one source frame: scaling (with smoothing: down to an intermediate size
// and up again), de-interlacing, the point operations, the median and the halftone, each stage
// only when its setting asks for it. Every stage writes the other of the two work images; a frame
// that no stage touches stays where it is, in its own depth.
#include <math.h>
#include <string.h>

#include "include/qelutil.h"
#include "media/picture/halftone.h"
#include "media/picture/picture_frame.h"

namespace {

const uint32_t kFull = 25600;  // 100% in 1/256 percent

PixelSource Current(const GFilePicture* p) {
  return PixelSource{p->workImageStart, p->sourcePitch, p->frameDepth, p->sourcePalette};
}

// The work image the next stage writes: the one the current image is not in.
uint8_t* NextImage(GFilePicture* p) {
  int k = p->workImageStart == p->workImages[0] ? 1 : 0;
  if (!p->workImages[k]) {
    uint64_t bytes = (uint64_t)p->scaledWidth * p->scaledHeight * 4 + 4;
    if (bytes >= 0xFFFFFFF0ull) return nullptr;
    p->workImages[k] = (uint8_t*)qelmalloc((uint32_t)bytes);
  }
  return p->workImages[k];
}

// After a 32-bit stage: the image is the one written, its rows scaled width x 4 bytes.
void Written(GFilePicture* p, uint8_t* image) {
  p->frameDepth = 32;
  p->sourcePitch = (int32_t)(p->scaledWidth * 4);
  p->workImageStart = image;
  p->sourcePixels = image + (uint64_t)p->clipSourceY * p->sourcePitch + (uint64_t)p->clipSourceX * 4;
}

uint32_t Change(uint32_t scaled, uint32_t source) {
  uint64_t d = scaled > source ? scaled - source : source - scaled;
  return (uint32_t)(d * kFull / source);
}

// Keeps resampler k for the sizes given, rebuilding it when they changed; none when equal sizes.
bool Prepare(GFilePicture* p, int k, uint32_t tw, uint32_t th, uint32_t sw, uint32_t sh) {
  Resampler*& r = p->resamplers[k];
  if (tw == sw && th == sh) {
    ResamplerFree(r);
    r = nullptr;
    return true;
  }
  if (r && r->targetWidth == tw && r->targetHeight == th && r->sourceWidth == sw &&
      r->sourceHeight == sh && r->kernel == p->kernel)
    return true;
  ResamplerFree(r);
  r = ResamplerCreate(p->kernel, tw, th, sw, sh);
  return r != nullptr;
}

bool Scale(GFilePicture* p, uint32_t smoothing) {
  uint32_t h, v, mw, mh;
  SmoothingPlan(p, smoothing, &h, &v, &mw, &mh);
  bool ok;
  if (h || v) {
    ok = Prepare(p, 0, mw, mh, p->sourceWidth, p->sourceHeight) &&
         Prepare(p, 1, p->scaledWidth, p->scaledHeight, mw, mh);
  } else {
    ok = Prepare(p, 0, p->scaledWidth, p->scaledHeight, p->sourceWidth, p->sourceHeight);
    ResamplerFree(p->resamplers[1]);
    p->resamplers[1] = nullptr;
  }
  if (!ok) return false;
  for (int k = 0; k < 2; k++) {
    Resampler* r = p->resamplers[k];
    if (!r) continue;
    uint8_t* out = NextImage(p);
    if (!out) return false;
    ResamplerApply(r, out, (int32_t)(r->targetWidth * 4), Current(p));
    Written(p, out);
    p->sourcePitch = (int32_t)(r->targetWidth * 4);  // an intermediate image has its own width
  }
  return true;
}

}  // namespace

void SmoothingPlan(const GFilePicture* p, uint32_t smoothing, uint32_t* h, uint32_t* v,
                   uint32_t* midWidth, uint32_t* midHeight) {
  uint32_t changeH = Change(p->scaledWidth, p->sourceWidth);
  uint32_t changeV = Change(p->scaledHeight, p->sourceHeight);
  // More than 100% would ask for a size below nothing.
  uint32_t H = smoothing & 0xFFFF, V = smoothing >> 16;
  if (H > kFull) H = kFull;
  if (V > kFull) V = kFull;
  if (H <= changeH) H = 0;
  if (p->deinterlaceMode == kDeinterlaceBlend && V < kFull / 2) V = kFull / 2;
  if (V <= changeV) V = 0;
  *h = H;
  *v = V;
  uint64_t mw = (uint64_t)(kFull - H) * p->scaledWidth / kFull;
  uint64_t mh = (uint64_t)(kFull - V) * p->scaledHeight / kFull;
  *midWidth = mw < 1 ? 1 : (uint32_t)mw;
  *midHeight = mh < 1 ? 1 : (uint32_t)mh;
}

void PictureSetFrame(GFilePicture* p, const uint8_t* pixels, int32_t pitch, uint32_t depth) {
  p->workImageStart = pixels;
  p->sourcePitch = pitch;
  p->frameDepth = depth;
  uint32_t bytes = depth == 16 ? 2 : depth / 8;
  p->sourcePixels = pixels + (int64_t)p->clipSourceY * pitch + (uint64_t)p->clipSourceX * bytes;
}

bool PictureFilter(GFilePicture* p, const GFileFilterSettings& s) {
  if (!p->sourceWidth || !p->sourceHeight || !p->scaledWidth || !p->scaledHeight) return false;
  if (!Scale(p, s.smoothing)) return false;
  const uint32_t w = p->scaledWidth, h = p->scaledHeight;

  // Blending alone de-interlaces as the even field.
  if (p->deinterlaceMode != 0 && h > 1) {
    uint8_t* out = NextImage(p);
    if (!out) return false;
    DeinterlaceImage(out, Current(p), w, h, p->deinterlaceMode);
    Written(p, out);
  }
  const bool points = fabs((double)s.gamma - 1.0) > 0.0001 || s.blackClamp != 0 ||
                      s.contrast != 0 || s.brightness != 100;
  if (points) {
    uint8_t* out = NextImage(p);
    if (!out) return false;
    PointStagesImage(out, Current(p), w, h, s);
    Written(p, out);
  }
  if (s.denoise) {
    uint8_t* out = NextImage(p);
    if (!out) return false;
    DenoiseImage(out, Current(p), w, h);
    Written(p, out);
  }
  bool halftone = p->halftoneMode == 1 || (p->halftoneMode == 0 && !p->trueColourOutput &&
                                           p->frameDepth > 8 && p->sourceFrames >= 10);
  if (halftone && p->copyWidth && p->copyHeight) {
    uint8_t* out = NextImage(p);
    if (!out) return false;
    PixelSource window{p->sourcePixels, p->sourcePitch, p->frameDepth, p->sourcePalette};
    Halftone(out, window, p->copyWidth, p->copyHeight);
    p->frameDepth = 24;
    p->sourcePitch = (int32_t)(p->copyWidth * 3);
    p->workImageStart = out;
    p->sourcePixels = out;
  }
  return true;
}

void PictureFree(GFilePicture* p) {
  for (int k = 0; k < 2; k++) {
    ResamplerFree(p->resamplers[k]);
    p->resamplers[k] = nullptr;
    if (p->workImages[k]) qelfree(p->workImages[k]);
    p->workImages[k] = nullptr;
  }
}
