// Palette upkeep of 8-bit outputs: a new palette over each stretch of frames, read through a
// second record of the same input (the palette child) or of the palette file, counted into a
// histogram and reduced by the palette builder into the slots the caller gave.
#include "media/graphics/gfile_palette.h"

#include <string.h>

#include "media/graphics/gfile_extra.h"
#include "media/graphics/gfile_kinds.h"
#include "media/picture/palette_builder.h"

namespace {

const uint32_t kHistogramBytes = PaletteHistogramCells * 4;

GFileRecord* OpenChild(GFileRecord* r) {
  const int32_t* a = r->rateArguments;
  if (r->paletteFile[0])
    return GFileOpen(r->paletteFile, 1, a[0], a[1], a[2], a[3], 0, 0, 0, 0, 0, 0, 0, 0,
                     r->paletteInterval, r->firstPaletteIndex, r->colourCount, 0, r->systemColours,
                     2, nullptr, "Analyzing colors in", r->callback);
  return GFileOpen(r->name, r->flags, a[0], a[1], a[2], a[3], r->widthRequest, r->heightRequest,
                   r->clipXRequest, r->clipYRequest, r->outputWidth, r->outputHeight,
                   (int32_t)r->skip + 1, (int32_t)(r->sourceFrames + r->skip), r->paletteInterval,
                   r->firstPaletteIndex, r->colourCount, 0, r->systemColours, r->halftone, nullptr,
                   "Analyzing colors in", r->callback);
}

struct Window {
  const uint8_t* previous;  // the previous output frame, or null
  int32_t width, height, pitch;
  int32_t left, top, right, bottom;  // output columns and rows outside the copied area
};

// The next frame of the child; whether its palette changed.
bool ReadChild(GFileRecord* child, const GFileFilterSettings& f) {
  bool changed = GFileReadFrames(child, f);
  Extra(child)->pendingChanged = changed;
  return changed;
}

}  // namespace

void GFilePutSystemColours(uint8_t* palette) {
  for (int i = 0; i < 10; i++) memcpy(palette + 3 * i, kSystemColours[i], 3);
  for (int i = 10; i < 20; i++) memcpy(palette + 3 * (236 + i), kSystemColours[i], 3);
}

// Reads a stretch of the child's frames into a histogram and reduces it into the palette (768
// bytes, R, G, B). Returns the frames analysed, 0x10000 when the child reached its end, 0 when the
// callback asked to stop or the histogram could not be had.
uint32_t GFileBestPalette(GFileRecord* child, uint8_t* palette, const Window& w,
                          const GFileFilterSettings& f) {
  if (!child->palettePhase) {
    ReadChild(child, f);
    child->palettePhase = 1;
  }
  bool analyse = child->paletteInterval < 32000 || child->paletteMode == 1 ||
                 child->paletteMode == 2 || child->frameDepth > 8;
  uint32_t first = (uint32_t)child->firstPaletteIndex, count = (uint32_t)child->colourCount;
  if (!analyse) {
    memcpy(palette + 3 * first, child->sourcePalette + 3 * first, 3 * count);
    if (child->systemColours == 1) GFilePutSystemColours(palette);
    child->palettePhase = 0;
    return child->finished ? 0x10000 : 1;
  }
  child->histogram = (uint32_t*)qelmalloc(kHistogramBytes);
  if (!child->histogram) return 0;
  memset(child->histogram, 0, kHistogramBytes);
  uint32_t i = 0;
  for (;;) {
    if (child->callback) {
      uint64_t current =
          GFileScaleFrames(child, (uint64_t)child->sourceFramesRead + child->skip - child->palettePhase) + 1;
      uint64_t total = GFileScaleFrames(child, (uint64_t)child->sourceFrames + child->skip);
      if (GFileReport(child, i == 0 ? 1 : 0, "%s frame %li of %li...", child->statusPrefix,
                      (long)current, (long)total)) {
        qelfree(child->histogram);
        child->histogram = nullptr;
        return 0;
      }
    }
    bool changed;
    if (child->palettePhase) {
      child->palettePhase = 0;
      changed = Extra(child)->pendingChanged;
    } else {
      changed = ReadChild(child, f);
    }
    if (child->paletteMode == 2 && changed && i > 0) {
      child->palettePhase = 1;  // the next palette starts at this frame
      break;
    }
    if (child->sourcePixels && child->copyWidth > 0 && child->copyHeight > 0) {
      PixelSource s{child->sourcePixels, child->sourcePitch, child->frameDepth, child->sourcePalette};
      PaletteHistogramAdd(child->histogram, s, (uint32_t)child->copyWidth, (uint32_t)child->copyHeight);
    }
    uint64_t outside = (uint64_t)(w.left + child->copyWidth + w.right) * (uint64_t)(w.top + w.bottom) +
                       (uint64_t)(w.left + w.right) * (uint64_t)child->copyHeight;
    uint64_t black = child->histogram[0] + outside;
    child->histogram[0] = black > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)black;
    if (child->finished) {
      i = 0x10000;
      break;
    }
    if (++i >= (uint32_t)child->paletteInterval) break;
  }
  int32_t low = 0, high = 0;
  if (child->systemColours != 2) {
    if (first < 10) low = 10 - (int32_t)first;
    if (first + count > 246) high = (int32_t)(first + count) - 246;
    GFilePutSystemColours(palette);
  }
  uint32_t usage[256];
  memset(usage, 0, sizeof usage);
  if (w.previous)
    for (int32_t y = 0; y < w.height; y++)
      for (int32_t x = 0; x < w.width; x++) usage[w.previous[(size_t)y * w.pitch + x]]++;
  PaletteReduce(palette, child->histogram, (int32_t)first, (int32_t)count, low, high, usage,
                child->callback);
  qelfree(child->histogram);
  child->histogram = nullptr;
  return i;
}

bool GFileUpdatePalette(GFileRecord* r, const GFileFilterSettings& f, bool* changed) {
  *changed = false;
  if (r->paletteCountdown > 0) {
    r->paletteCountdown--;
    return true;
  }
  uint8_t before[768];
  memcpy(before, r->outputPalette, 768);
  uint32_t first = (uint32_t)r->firstPaletteIndex, count = (uint32_t)r->colourCount;
  if (!r->paletteMade) {
    memcpy(r->outputPalette, r->sourcePalette, 768);
  } else {
    memcpy(r->outputPalette, r->sourcePalette, 3 * first);
    memcpy(r->outputPalette + 3 * (first + count), r->sourcePalette + 3 * (first + count),
           3 * (256 - first - count));
  }
  if (r->systemColours == 1) GFilePutSystemColours(r->outputPalette);
  bool hadFrame = r->paletteMade != 0;
  r->paletteMade = 1;
  if (!r->paletteChild) {
    r->paletteChild = OpenChild(r);
    if (!r->paletteChild) {
      GFileReport(r, 2, "Error opening palette graphics file.");
      return false;
    }
  }
  GFileRecord* child = r->paletteChild;
  if (r->rotation) {
    int32_t at = r->callerFirstPaletteIndex + (r->rotationPhase == 1 ? r->rotation : 0);
    r->firstPaletteIndex = child->firstPaletteIndex = at;
    child->colourCount = r->colourCount;
    r->rotationPhase ^= 1;
    first = (uint32_t)at;
  }
  Window w = {hadFrame ? r->outputBuffer : nullptr, r->outputWidth, r->outputHeight,
              r->outputPitch, -r->leftMargin, -r->topMargin, r->rightMargin, r->bottomMargin};
  GFileFilterSettings none = {0, 0, 0, 100, 1.0f, 0};
  uint32_t result = GFileBestPalette(child, r->outputPalette, w, r->paletteFile[0] ? none : f);
  // The child goes when it has run to its end or the callback stopped it; a stretch that ended
  // normally keeps it for the next palette.
  if (result == 0 || result == 0x10000) GFileClosePaletteChild(r);
  if (result == 0) {
    memcpy(r->outputPalette, before, 768);
    return false;
  }
  r->paletteCountdown = (int32_t)result - 1;
  *changed = memcmp(before + 3 * first, r->outputPalette + 3 * first, 3 * count) != 0;
  return true;
}

void GFileClosePaletteChild(GFileRecord* r) {
  if (r->paletteChild) GFileClose(r->paletteChild);
  r->paletteChild = nullptr;
}
