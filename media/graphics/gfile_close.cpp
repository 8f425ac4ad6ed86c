// GFileClose and GFileReset: what the record's kind opened, then what the delivery made.
#include <string.h>

#include "media/guard/crash_report.h"
#include "media/guard/guard.h"
#include "media/graphics/gfile_fault.h"
#include "media/graphics/gfile_extra.h"
#include "media/graphics/gfile_kinds.h"
#include "media/graphics/gfile_palette.h"
#include "platform/plat.h"

// Ends the input side of a record: the kind's own close runs first, then the two buffers shared by
// the kinds are freed here. Both pointers are nulled, so a later free of them does nothing.
void GFileCloseKind(GFileRecord* r) {
  switch (r->kind) {
    case GFILE_KIND_FLIC:
      GFileCloseFlic(r);
      break;
    case GFILE_KIND_RLA:
      GFileCloseRla(r);
      break;
    case GFILE_KIND_KESTRIX:
      GFileCloseKestrix(r);
      break;
    case GFILE_KIND_ZIVO:
      GFileCloseMovie(r);
      break;
    case GFILE_KIND_QUICKTIME:
      GFileCloseQuickTime(r);
      break;
    case GFILE_KIND_AVI:
      GFileCloseAvi(r);
      break;
    case GFILE_KIND_RAW:
      GFileCloseRaw(r);
      break;
    default:
      // Kinds below 32 without a case of their own are closed as still images; other unlisted
      // kinds, such as the list, have nothing to close here.
      if (r->kind < 32) GFileCloseStill(r);
      break;
  }
  qelfree(r->frameBuffer);
  r->frameBuffer = nullptr;
  qelfree(r->movieBuffer);
  r->movieBuffer = nullptr;
}

// Kinds without a case need no step here; GFileReset rewinds a list itself.
void GFileRewindKind(GFileRecord* r) {
  switch (r->kind) {
    case GFILE_KIND_FLIC:
      GFileRewindFlic(r);
      break;
    case GFILE_KIND_KESTRIX:
      GFileRewindKestrix(r);
      break;
    case GFILE_KIND_ZIVO:
      GFileRewindMovie(r);
      break;
    case GFILE_KIND_RAW:
      GFileRewindRaw(r);
      break;
    default:
      break;
  }
}

extern "C" void QELAPI GFileClose(GFileRecord* r) {
  if (!r) return;
  GFileCloseKind(r);
  // The value -1 marks a record without a program file.
  if (r->programFile != -1) PlatFileClose((PlatFile)r->programFile);
  qelfree(r->outputBuffer);
  qelfree(r->remapTable);
  qelfree(r->colourCache);
  GFileClosePaletteChild(r);
  if (r->listFile) QelFileClose(r->listFile);
  // The child is a full record, so lists inside lists are closed by recursion.
  if (r->listChild) GFileClose(r->listChild);
  GFileFreeExtra(r);  // the work images and resamplers with the filters' state
  // Wiping has to come last, since the steps above still read their pointers from the record.
  memset(r, 0, offsetof(GFileRecord, stillDescriptor));
  qelfree(r);
}

// Takes the record back to its first delivered frame without reopening it. The derived range,
// sizes and rates stay, so reading starts again after the same skipped frames.
extern "C" void QELAPI GFileReset(GFileRecord* r) {
  if (!r) return;
  r->sourceFramesRead = 0;
  r->outputFramesDelivered = 0;
  r->finished = 0;
  r->initialSkipDone = 0;
  r->palettePhase = 0;
  r->paletteCountdown = 0;
  memset(r->outputPalette, 0, sizeof r->outputPalette);
  memset(r->sourcePalette, 0, sizeof r->sourcePalette);
  if (r->outputBuffer)
    memset(r->outputBuffer, 0, (size_t)r->outputPitch * (uint32_t)r->outputHeight);
  GFileRewindKind(r);
  GFileClosePaletteChild(r);
  if (r->kind == GFILE_KIND_LIST) GFileRewindList(r);
  r->rotationPhase = 0;
  r->firstPaletteIndex = r->callerFirstPaletteIndex;
}
