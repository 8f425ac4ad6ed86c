// Still images through the still-image kit: one frame, loaded bottom-up into a kit image one
// column wider than the picture, with an 8-bit alpha image beside it when the caller asked for
// alpha and the format has one (then merged into 32-bit pixels).
#include <string.h>

#include "media/graphics/gfile_extra.h"
#include "media/graphics/gfile_fault.h"
#include "media/graphics/gfile_kinds.h"
#include "media/guard/crash_report.h"
#include "media/guard/guard.h"
#include "media/still/still_image.h"

namespace {

// The two kit descriptors: at the end of the record in the 32-bit build, where the layout puts
// them; beside the record's filters otherwise (the descriptor holds pointers).
StillImage* Picture(GFileRecord* r) {
#if UINTPTR_MAX == 0xFFFFFFFFu
  static_assert(sizeof(StillImage) == sizeof r->stillDescriptor, "kit descriptor");
  return (StillImage*)r->stillDescriptor;
#else
  return &Extra(r)->still;
#endif
}
StillImage* Alpha(GFileRecord* r) {
#if UINTPTR_MAX == 0xFFFFFFFFu
  return (StillImage*)r->alphaDescriptor;
#else
  return &Extra(r)->stillAlpha;
#endif
}

bool g_kitReady = false;

bool HasTifAlpha(const StillImage& i) {
  return i.depth == 24 && ((i.samples == 4 && i.photometric == 2) ||
                           (i.samples == 2 && (i.photometric == 0 || i.photometric == 1)));
}

}  // namespace

bool GFileProbeStill(GFileRecord* r, const char* name, int format) {
  const StillCodec* codec = StillCodecOf(format);
  if (!codec || !Extra(r)) return false;
  if (!g_kitReady) {
    StillKitInit();
    g_kitReady = true;
  }
  StillImage info;
  memset(&info, 0, sizeof info);
  int result = StillNotThisFormat;
  if (!QelGuard([&] { result = codec->info(name, &info); }) || result != StillOk) return false;
  bool ownLimit = format == StillBmp || format == StillPcx || format == StillPng || format == StillTga;
  if (info.width < 1 || info.height < 1) return false;
  if (ownLimit && (info.width > StillOwnMaxSide || info.height > StillOwnMaxSide)) return false;
  if (format == StillTif && info.compression == 5) return false;
  GFileSetKindName(r, (uint32_t)format, nullptr);
  r->stillLoader = (void*)codec;
  bool alpha = (format == StillTga && info.depth == 24 && info.alphaBits == 8) ||
               (format == StillTif && HasTifAlpha(info));
  if (alpha && codec->loadAlpha) {
    r->hasAlpha = 1;
    r->alphaLoader = (void*)codec;
  }
  r->sourceWidth = info.width;
  r->sourceHeight = info.height;
  r->sourceNumerator = 15;
  r->sourceDenominator = 1;
  r->sourceFrames = 1;
  r->depth = info.depth <= 8 ? 8 : 24;
  r->stillImage = Picture(r);
  r->alphaImage = Alpha(r);
  return true;
}

bool GFileReadStill(GFileRecord* r) {
  const StillCodec* codec = (const StillCodec*)r->stillLoader;
  StillImage* image = Picture(r);
  StillImage* alpha = Alpha(r);
  StillImageFree(image);
  StillImageFree(alpha);
  bool withAlpha = r->readAlpha && r->alphaLoader;
  uint32_t depth = r->depth;
  if (StillImageAlloc(image, r->sourceWidth + 1, r->sourceHeight, (int32_t)depth) != StillOk ||
      (withAlpha && StillImageAlloc(alpha, r->sourceWidth + 1, r->sourceHeight, 8) != StillOk)) {
    GFileReport(r, 2, "Out of memory");
    GFileBlackFrame(r);
    return false;
  }
  char name[sizeof r->name];
  memcpy(name, r->name, sizeof name);
  int result = StillDamaged;
  bool ran = QelGuard([&] {
    result = withAlpha ? codec->loadAlpha(name, image, alpha) : codec->load(name, image);
    GFileFaultPoint(r);  // as if the kit had faulted inside
  });
  uint64_t total = r->totalSourceFrames ? r->totalSourceFrames : 1;
  if (!ran || result != StillOk) {
    // A picture the kit could not load is delivered black, as one it crashed on.
    if (!ran) GuardReportReadCrash(kGuardStill, r->callback);
    GFileBlackFrame(r);
    return false;
  }
  r->frameBytes = (uint32_t)(GFileInputSize(r) / total);
  bool changed = false;
  if (depth <= 8) {
    uint8_t palette[768];
    for (int i = 0; i < 256; i++) {
      palette[3 * i] = image->palette[4 * i + 2];
      palette[3 * i + 1] = image->palette[4 * i + 1];
      palette[3 * i + 2] = image->palette[4 * i];
    }
    changed = memcmp(palette, r->sourcePalette, 768) != 0;
    memcpy(r->sourcePalette, palette, 768);
  }
  uint32_t w = (uint32_t)r->sourceWidth, h = (uint32_t)r->sourceHeight;
  const uint8_t* top = image->bits + (size_t)(h - 1) * image->rowBytes;
  if (!withAlpha) {
    GFileSetImage(r, (uint8_t*)top, -image->rowBytes, depth);
    return changed;
  }
  // The colour of each pixel with its alpha in the top byte.
  if (!GFileKindBuffer(&r->alphaMerge, (uint64_t)w * h * 4)) {
    GFileBlackFrame(r);
    return changed;
  }
  const uint8_t* alphaTop = alpha->bits + (size_t)(h - 1) * alpha->rowBytes;
  for (uint32_t y = 0; y < h; y++) {
    const uint8_t* s = top - (intptr_t)y * image->rowBytes;
    const uint8_t* a = alphaTop - (intptr_t)y * alpha->rowBytes;
    uint8_t* o = r->alphaMerge + (size_t)y * w * 4;
    for (uint32_t x = 0; x < w; x++) {
      const uint8_t* p = depth <= 8 ? &image->palette[4 * s[x]] : s + 3 * x;
      o[4 * x] = p[0];
      o[4 * x + 1] = p[1];
      o[4 * x + 2] = p[2];
      o[4 * x + 3] = a[x];
    }
  }
  GFileSetImage(r, r->alphaMerge, (int32_t)(w * 4), 32);
  return changed;
}

void GFileCloseStill(GFileRecord* r) {
  if (r->stillImage) StillImageFree(Picture(r));
  if (r->alphaImage) StillImageFree(Alpha(r));
  qelfree(r->alphaMerge);
  r->alphaMerge = nullptr;
}
