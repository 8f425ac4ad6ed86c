// Reading source frames: the kind's own reader for one frame, then the picture filters; and the
// rate conversion that reads, drops or repeats source frames for each output frame.
#include <string.h>

#include "media/graphics/gfile_extra.h"
#include "media/graphics/gfile_kinds.h"

namespace {

bool ReadKind(GFileRecord* r) {
  switch (r->kind) {
    case GFILE_KIND_FLIC:
      return GFileReadFlic(r);
    case GFILE_KIND_KESTRIX:
      return GFileReadKestrix(r);
    case GFILE_KIND_RLA:
      return GFileReadRla(r);
    case GFILE_KIND_ZIVO:
      return GFileReadMovie(r);
    case GFILE_KIND_QUICKTIME:
      return GFileReadQuickTime(r);
    case GFILE_KIND_AVI:
      return GFileReadAvi(r);
    case GFILE_KIND_RAW:
      return GFileReadRaw(r);
    case GFILE_KIND_SOUND:
      return GFileReadBlank(r);
    default:
      // Kinds below 32 are the still formats. Lists never get here, as GFileReadSourceFrame
      // handles them first.
      if (r->kind < 32) return GFileReadStill(r);
      GFileBlackFrame(r);
      return false;
  }
}

}  // namespace

// The time becomes the denominator: t = 5 with a positive unit of 70 gives 70/5, or 14 frames a
// second. Zero, and INT32_MIN because it cannot be negated, go to GFileDefaultRate as 0/0.
void GFileRateFromTime(GFileRecord* r, int32_t t, int32_t positiveUnit, int32_t negativeUnit) {
  if (t > 0) {
    r->sourceNumerator = positiveUnit;
    r->sourceDenominator = t;
  } else if (t < 0 && t != INT32_MIN) {
    r->sourceNumerator = negativeUnit;
    r->sourceDenominator = -t;
  } else {
    r->sourceNumerator = 0;
    r->sourceDenominator = 0;
  }
  GFileDefaultRate(&r->sourceNumerator, &r->sourceDenominator);
}

void GFileReportSkip(GFileRecord* r, uint32_t i) {
  GFileReport(r, i == 0 ? 1 : 0, "Skipping frame %li...", (long)(GFileScaleFrames(r, i) + 1));
}

bool GFileKindBuffer(uint8_t** slot, uint64_t bytes) {
  // An existing buffer is kept without looking at its size, so a slot has to be asked for with the
  // same size each time.
  if (*slot) return true;
  if (bytes == 0 || bytes >= kGFileLargestBuffer) return false;
  *slot = (uint8_t*)qelmalloc((uint32_t)bytes);
  if (!*slot) return false;
  memset(*slot, 0, (size_t)bytes);
  return true;
}

bool GFileEnsureOutput(GFileRecord* r) {
  // This return also protects the pitch, which the first call turns from pixels into bytes: 640 in
  // true colour becomes 2560, and a second pass would make it 10240.
  if (r->outputBuffer) return true;
  uint32_t pitch = (uint32_t)r->outputPitch * (r->trueColour ? 4 : 1);
  // Rows are rounded up to a multiple of 4, so 1078 get room for 1080.
  uint64_t bytes = (uint64_t)pitch * (((uint32_t)r->outputHeight + 3) & ~3u);
  if (bytes >= kGFileLargestBuffer) return false;
  r->outputBuffer = (uint8_t*)qelmalloc((uint32_t)bytes);
  if (!r->outputBuffer) return false;
  memset(r->outputBuffer, 0, (size_t)bytes);
  r->outputPitch = (int32_t)pitch;
  return true;
}

void GFileBlackFrame(GFileRecord* r) {
  uint64_t total = r->totalSourceFrames ? r->totalSourceFrames : 1;
  // The frame is given the input's average size: 1,000,000 bytes over 250 frames gives 4000. A
  // total of 0 counts as one frame.
  r->frameBytes = (uint32_t)(GFileInputSize(r) / total);
  if (!GFileEnsureOutput(r)) {
    r->workImageStart = nullptr;
    r->sourcePixels = nullptr;
    return;
  }
  // A buffer made earlier may still hold the last frame, as GFileEnsureOutput zeroes only a new
  // one.
  memset(r->outputBuffer, 0, (size_t)r->outputPitch * (uint32_t)r->outputHeight);
  // The delivery sees the frame image is the output itself and copies nothing.
  uint32_t depth = r->trueColour ? 32 : 8;
  r->workImageStart = r->outputBuffer;
  r->frameDepth = depth;
  r->sourcePitch = r->outputPitch;
  r->sourcePixels = r->outputBuffer;
}

bool GFileReadBlank(GFileRecord* r) {
  if (!GFileKindBuffer(&r->frameBuffer, 16)) return false;
  r->frameBytes = 0;
  GFileSetImage(r, r->frameBuffer, 4, 8);
  return false;
}

void GFileSetImage(GFileRecord* r, uint8_t* start, int32_t pitch, uint32_t depth) {
  r->workImageStart = start;
  r->sourcePitch = pitch;
  r->frameDepth = depth;
  uint32_t bpp = GFileBytesPerPixel(depth);
  // With 8-bit pixels, a pitch of 640 and a clip at column 10, row 2, the pixels start 1290 bytes
  // in.
  r->sourcePixels = start + (intptr_t)r->clipSourceY * pitch + (intptr_t)r->clipSourceX * bpp;
}

bool GFileReadSourceFrame(GFileRecord* r, const GFileFilterSettings& f) {
  bool changed;
  if (r->kind == GFILE_KIND_LIST) {
    // The entries filter their own frames.
    changed = GFileReadList(r, f);
  } else {
    changed = ReadKind(r);
    if (!GFileFilterFrame(r, f)) GFileReport(r, 2, "Out of memory");
  }
  r->initialSkipDone = 1;
  r->sourceFramesRead++;
  // Counts source frames; GFileReadFrames then overwrites it with the state of the output frames.
  r->finished = r->sourceFramesRead == r->sourceFrames;
  return changed;
}

bool GFileReadFrames(GFileRecord* r, const GFileFilterSettings& f) {
  bool changed = false;
  if (r->outputFramesDelivered == 0 && r->sourceFramesRead == 0) {
    changed = GFileReadSourceFrame(r, f);
  } else {
    // Source frames up to the one shown at this output frame; none when the source runs slower.
    uint64_t due = (uint64_t)r->outputFramesDelivered * (uint64_t)r->forcedNumerator *
                   (uint64_t)r->adjustedDenominator /
                   ((uint64_t)r->forcedDenominator * (uint64_t)r->adjustedNumerator);
    // From 30 to 15 frames a second, output frame 1 (from 0) has due = 2 and reads two frames;
    // from 15 to 30 it has due = 0 and repeats the first. Changes add up, so one in a dropped
    // frame is still reported.
    while (r->sourceFramesRead < r->sourceFrames && r->sourceFramesRead <= due)
      changed |= GFileReadSourceFrame(r, f);
  }
  r->outputFramesDelivered++;
  r->finished = r->outputFramesDelivered >= r->outputFrames;
  return changed;
}
