// GFileOpen: the record, the caller's settings, the probe, and what is derived from both.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "media/graphics/gfile_extra.h"
#include "media/graphics/gfile_kinds.h"
#include "media/graphics/gfile_name.h"

namespace {

struct KindName {
  uint32_t kind;
  const char* name;
};
// Display names for kinds set without a name of their own; a kind missing here shows as an empty
// string.
const KindName kKindNames[] = {
    {GFILE_KIND_BMP, "BMP still image"},   {GFILE_KIND_GIF, "GIF still image"},
    {GFILE_KIND_TIF, "TIF still image"},   {GFILE_KIND_JPEG, "JPEG still image"},
    {GFILE_KIND_TGA, "TGA still image"},   {GFILE_KIND_PNG, "PNG still image"},
    {GFILE_KIND_PCX, "PCX still image"},   {GFILE_KIND_AVI, "AVI"},
    {GFILE_KIND_QUICKTIME, "QuickTime"},   {GFILE_KIND_FLIC, "Flic"},
    {GFILE_KIND_KESTRIX, "Kestrix"},       {GFILE_KIND_RAW, ""},
    {GFILE_KIND_ZIVO, "Zivo"},             {GFILE_KIND_RLA, "RLA still image"},
    {GFILE_KIND_LIST, "List"},             {GFILE_KIND_SOUND, "Sound-only"},
};

// With no callback the answer is 0, the same as a callback that lets the work go on. Text past
// 1023 characters is cut, and the callback's answer counts by its low byte alone, so 0x100 also
// reads as 0.
uint32_t ReportV(StatusCallback callback, int32_t kind, const char* format, va_list args) {
  if (!callback) return 0;
  char text[1024];
  vsnprintf(text, sizeof text, format, args);
  return (uint32_t)callback(text, kind) & 0xFF;
}

// Step 1: the caller's settings as the record keeps them.
void StoreSettings(GFileRecord* r, uint32_t flags, const int32_t rates[4], int32_t widthRequest,
                   int32_t heightRequest, int32_t clipX, int32_t clipY, int32_t paletteInterval,
                   int32_t firstIndex, int32_t colourCount, int32_t rotation,
                   int32_t systemColours, int32_t halftone, StatusCallback callback) {
  uint32_t digit = flags & kGFilePaletteDigit;
  // A digit of 0 asks for true colour; otherwise the mode is one less, so 3 gives mode 2, where
  // GFileBestPalette ends a stretch at a palette change.
  r->trueColour = digit == 0;
  r->paletteMode = digit ? (int32_t)digit - 1 : 0;
  r->readAlpha = (flags & kGFileReadAlpha) != 0;
  // Triangle wins when both kernel bits are set, as even does over odd below. Blending adds 8 to
  // either or to none, so even with blend gives 9 and blend alone 8.
  r->kernel = (flags & kGFileKernelTriangle) ? 1 : (flags & kGFileKernelBox) ? 2 : 0;
  uint32_t deinterlace = (flags & kGFileDeinterlaceEven) ? 1 : (flags & kGFileDeinterlaceOdd) ? 2 : 0;
  if (flags & kGFileDeinterlaceBlend) deinterlace += 8;
  r->deinterlaceMode = deinterlace;
  // The word is rebuilt from known bits, since the palette child of the same input is opened with
  // r->flags and has to arrive at the same settings.
  r->flags = digit | (flags & kGFileReadAlpha) |
             (flags & (kGFileDeinterlaceEven | kGFileDeinterlaceOdd | kGFileDeinterlaceBlend));
  if (flags & kGFileKernelTriangle)
    r->flags |= kGFileKernelTriangle;
  else if (flags & kGFileKernelBox)
    r->flags |= kGFileKernelBox;
  // The halving bits are not part of the normalised word; they stay with the open.
  r->halftone = halftone;
  // Zero stands for one long stretch: 0x10000 is past the 32000 limit in GFileBestPalette, so an
  // 8-bit source in mode 0 has its own palette copied without a histogram.
  r->paletteInterval = paletteInterval ? paletteInterval : 0x10000;
  r->systemColours = systemColours;
  memcpy(r->rateArguments, rates, sizeof r->rateArguments);
  r->widthRequest = widthRequest;
  r->heightRequest = heightRequest;
  r->clipXRequest = clipX;
  r->clipYRequest = clipY;
  // Palette slots outside 0..255 would be written past the record's palettes.
  if (colourCount < 1) colourCount = 1;
  // The count is settled first because the highest start depends on it: 100 colours from slot 200
  // move down to start at 156.
  if (colourCount > 256) colourCount = 256;
  if (firstIndex < 0) firstIndex = 0;
  if (firstIndex > 256 - colourCount) firstIndex = 256 - colourCount;
  r->callerFirstPaletteIndex = firstIndex;
  r->firstPaletteIndex = firstIndex;
  // Rotation builds palettes in two alternating places. With 200 slots and a rotation of 50, each
  // palette has 150 colours and GFileUpdatePalette starts it at the caller's first slot or 50
  // above, so it stays within the caller's range. The limit is half the count, rounded up.
  int32_t limit = (colourCount + 1) / 2;
  r->rotation = rotation < limit ? rotation : limit;
  if (r->rotation < 0) r->rotation = 0;
  r->callerColourCount = colourCount;
  r->colourCount = colourCount - r->rotation;
  r->callback = callback;
}

}  // namespace

uint32_t GFileReport(GFileRecord* r, int32_t kind, const char* format, ...) {
  va_list args;
  va_start(args, format);
  uint32_t result = ReportV(r->callback, kind, format, args);
  va_end(args);
  return result;
}

uint32_t GFileReportTo(StatusCallback callback, int32_t kind, const char* format, ...) {
  va_list args;
  va_start(args, format);
  uint32_t result = ReportV(callback, kind, format, args);
  va_end(args);
  return result;
}

bool GFileCopyName(char* out, size_t outSize, const char* name) {
  size_t n = strlen(name);
  // A refused name leaves the destination as it was.
  if (n >= outSize) return false;
  memcpy(out, name, n + 1);
  return true;
}

void GFileSetKindName(GFileRecord* r, uint32_t kind, const char* kindName) {
  r->kind = kind;
  if (!kindName) {
    kindName = "";
    for (const KindName& k : kKindNames)
      if (k.kind == kind) kindName = k.name;
  }
  GFileCopyName(r->kindName, sizeof r->kindName, kindName);
}

extern "C" GFileRecord* QELAPI GFileOpen(
    const char* name, uint32_t flags, int32_t forcedNumerator, int32_t forcedDenominator,
    int32_t adjustedNumerator, int32_t adjustedDenominator, int32_t widthRequest,
    int32_t heightRequest, int32_t clipX, int32_t clipY, int32_t outputWidth, int32_t outputHeight,
    int32_t firstFrame, int32_t lastFrame, int32_t paletteInterval, int32_t firstPaletteIndex,
    int32_t colourCount, int32_t rotation, int32_t systemColours, int32_t halftone,
    const char* paletteFile, const char* statusPrefix, StatusCallback callback) {
  GFileRecord* r = (GFileRecord*)qelmalloc(sizeof(GFileRecord));
  if (!r) return nullptr;
  memset(r, 0, sizeof *r);
  r->programFile = -1;
  if (!GFileMakeExtra(r)) {
    qelfree(r);
    return nullptr;
  }
  const int32_t rates[4] = {forcedNumerator, forcedDenominator, adjustedNumerator,
                            adjustedDenominator};
  // The settings go in before any name is tried, since the error reports below reach the caller
  // through the stored callback.
  StoreSettings(r, flags, rates, widthRequest, heightRequest, clipX, clipY, paletteInterval,
                firstPaletteIndex, colourCount, rotation, systemColours, halftone, callback);
  if (!name) name = "";
  // Names that do not fit the record's fields are refused, never opened cut short: a cut name
  // would open another file.
  bool fits = GFileCopyName(r->name, sizeof r->name, name) &&
              (!paletteFile || GFileCopyName(r->paletteFile, sizeof r->paletteFile, paletteFile));
  // As large as the name field, so copying the probed name back always fits.
  char probed[sizeof r->name];
  int list = fits ? GFileOpenList(r) : 0;
  if (list == -2) {
    GFileClose(r);
    return nullptr;
  }
  // The probe runs only when the names fit, the name is not empty and no list was found. A null
  // name was made empty above, so it is never probed.
  if (list < 0 || (list == 0 && (!fits || !GFileNameUsable(name) ||
                                 !GFileProbe(r, probed, sizeof probed)))) {
    GFileReport(r, 2, "Error opening: %s", name);
    GFileClose(r);
    return nullptr;
  }
  // Step 22: the probed name and the input's size.
  if (r->kind != GFILE_KIND_LIST) {
    // A flic keeps the name its reader opened, a sound-only input the sound input's name.
    if (r->kind == GFILE_KIND_SOUND)
      GFileCopyName(r->name, sizeof r->name, Extra(r)->soundName);
    else if (r->kind != GFILE_KIND_FLIC)
      GFileCopyName(r->name, sizeof r->name, probed);
    // Measured once the name is final: a bare "clip" taken as "clip.ksx" has its size under the
    // longer name.
    GFileSetInputSize(r, qelfilesize(r->name));
  }
  if (r->kind == GFILE_KIND_AVI && GFileInputSize(r) >= ((uint64_t)1 << 31)) {
    GFileReport(r, 4,
                "This AVI file is larger than 2 GB.\n\nWindows will not read AVI files larger than "
                "2 GB, and will crash when the\nQelsuite asks it to decompress the first frame past "
                "the 2 GB limit.\n\nYou should re-create this file in a format that supports "
                "greater than 2 GB files\n(like QuickTime) or use a series of still images.\n\nThe "
                "Qelsuite will try to use the file anyway unless you cancel the operation...");
  }
  // The caller's own flags are passed because r->flags has lost the halving bits.
  if (!GFileDerive(r, flags, firstFrame, lastFrame, outputWidth, outputHeight)) {
    GFileReport(r, 2, "Error opening: %s", name);
    GFileClose(r);
    return nullptr;
  }
  GFileCopyName(r->statusPrefix, sizeof r->statusPrefix, "Processing");
  if (statusPrefix) {
    size_t n = strlen(statusPrefix);
    // Unlike a file name, a long prefix is simply cut, to 31 characters and the closing zero.
    if (n > 31) n = 31;
    memcpy(r->statusPrefix, statusPrefix, n);
    r->statusPrefix[n] = 0;
  }
  return r;
}
