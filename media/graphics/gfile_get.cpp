// GFileGet: progress, the rate conversion and the kind's reading, the palette upkeep, then the
// clip window copied row by row into the output buffer.
#include <string.h>

#include "media/graphics/gfile_palette.h"
#include "media/graphics/gfile_kinds.h"
#include "media/graphics/gfile_rows.h"

namespace {

bool NeedsBuiltPalette(const GFileRecord* r) {
  return r->paletteFile[0] || r->paletteMode == 1 || r->paletteMode == 2 || r->frameDepth > 8 ||
         r->paletteInterval < 32000;
}

bool EnsureRemap(GFileRecord* r, bool changed) {
  if (r->remapTable && !changed) return true;
  if (r->systemColours == 1) GFilePutSystemColours(r->outputPalette);
  qelfree(r->colourCache);
  r->colourCache = nullptr;
  if (!r->remapTable) r->remapTable = (uint8_t*)qelmalloc(256);
  if (!r->remapTable) return false;
  GFileBuildRemap(r->remapTable, r->sourcePalette, r->outputPalette,
                  (uint32_t)r->firstPaletteIndex, (uint32_t)r->colourCount);
  return true;
}

bool EnsureCache(GFileRecord* r, bool changed) {
  qelfree(r->remapTable);
  r->remapTable = nullptr;
  const uint32_t bytes = (1u << 18) * 2;
  if (!r->colourCache) {
    r->colourCache = (uint16_t*)qelmalloc(bytes);
    if (!r->colourCache) return false;
    changed = true;
  }
  if (changed) memset(r->colourCache, 0, bytes);
  return true;
}

enum IndexStatus { kIndexReady, kIndexStopped, kIndexNoMemory };

// Step 5 to 7: the output palette and the converter of an 8-bit output.
GFileRowConverter IndexConverter(GFileRecord* r, const GFileFilterSettings& f, bool changed,
                                 IndexStatus* status) {
  bool okay = true;
  bool* ok = &okay;
  *status = kIndexReady;
  GFileRowConverter row;
  if (NeedsBuiltPalette(r)) {
    bool paletteChanged = false;
    if (!GFileUpdatePalette(r, f, &paletteChanged)) {
      // The palette input could not be opened or the callback stopped: already reported.
      *status = kIndexStopped;
      return nullptr;
    }
    if (r->frameDepth <= 8) {
      *ok = EnsureRemap(r, changed || paletteChanged);
      row = GFileIndexRow(r->frameDepth, true);
    } else {
      *ok = EnsureCache(r, paletteChanged);
      row = GFileIndexRow(r->frameDepth, false);
    }
  } else {
    memcpy(r->outputPalette, r->sourcePalette, 768);
    bool remap = r->systemColours == 1 || r->firstPaletteIndex != 0 || r->colourCount != 256;
    if (remap) *ok = EnsureRemap(r, changed);
    row = GFileIndexRow(r->frameDepth, remap);
  }
  if (!okay) *status = kIndexNoMemory;
  return row;
}

}  // namespace

extern "C" int QELAPI GFileGet(GFileRecord* r, int32_t denoise, int32_t smoothing,
                               int32_t contrast, int32_t brightness, float gamma,
                               int32_t blackClamp) {
  if (!r) return 0;
  GFileFilterSettings f = {denoise, (uint32_t)smoothing, contrast > 128 ? 128 : contrast,
                           brightness, gamma, blackClamp};
  if (r->callback) {
    uint64_t current = GFileScaleFrames(r, (uint64_t)r->sourceFramesRead + r->skip) + 1;
    uint64_t total = GFileScaleFrames(r, (uint64_t)r->sourceFrames + r->skip);
    if (GFileReport(r, 0, "%s frame %li of %li...", r->statusPrefix, (long)current, (long)total))
      return 0;
  }
  bool changed = GFileReadFrames(r, f);
  GFileRowConverter row;
  IndexStatus status = kIndexReady;
  if (r->trueColour)
    row = GFileTrueColourRow(r->frameDepth, r->readAlpha != 0);
  else
    row = IndexConverter(r, f, changed, &status);
  if (status == kIndexStopped) return 0;
  if (status == kIndexNoMemory || !GFileEnsureOutput(r)) {
    GFileReport(r, 2, "Out of memory");
    return 0;
  }
  // Nothing to copy: no window, no image, or the image is the (black) output itself.
  if (!row || r->copyWidth <= 0 || r->copyHeight <= 0 || !r->sourcePixels ||
      r->workImageStart == r->outputBuffer)
    return 1;
  GFileRowContext c = {r->sourcePalette, r->outputPalette, r->remapTable, r->colourCache,
                       (uint32_t)r->firstPaletteIndex, (uint32_t)r->colourCount};
  uint32_t bpp = r->trueColour ? 4 : 1;
  // The margins are stored as minus the columns and rows before the copied area.
  uint8_t* dst = r->outputBuffer + (intptr_t)(-r->topMargin) * r->outputPitch +
                 (intptr_t)(-r->leftMargin) * bpp;
  const uint8_t* src = r->sourcePixels;
  for (int32_t y = 0; y < r->copyHeight; y++) {
    row(dst, src, (uint32_t)r->copyWidth, c);
    dst += r->outputPitch;
    src += r->sourcePitch;
  }
  return 1;
}
