// The frame conversion entry over a MovieHandle: the movie's side of the work (its planes, its
// flags, the late-frame rule over its timing fields, the reader's idle step) around the
// movie-independent conversion of display/convert_frame.h.
#include "codec/convert_to_buffer.h"

#include "codec/movie_runtime.h"
#include "codec/movie_timer.h"
#include "display/blit_driver.h"
#include "display/convert_frame.h"
#include "display/late_skip.h"
#include "include/qelutil.h"

namespace {

FrameSource SourceOf(const MovieHandle* m) {
  const FrameSet& s = m->set[m->newest];
  FrameSource f;
  f.displayWidth = m->displayWidth;
  f.displayHeight = m->displayHeight;
  f.codedWidth = m->codedWidth;
  f.codedHeight = m->codedHeight;
  f.planeStride = m->lumaWidth;
  f.planeHeight = m->lumaHeight;
  f.luma = s.luma;
  // A movie without an alpha plane has none in its first set; the alpha layouts then write 0.
  f.alpha = m->set[0].alpha ? s.alpha : nullptr;
  f.dirtyMap = m->dirtyBytes;
  f.blocksAcross = m->blocksAcross;
  f.blockCount = m->blockCount;
  f.effectiveFlags = m->flags;
  return f;
}

LateSkipDecision DecideForMovie(MovieHandle* m, bool neverSkip) {
  LateSkipState s;
  s.hasSound = m->channelCount.load() > 0;
  s.paused = m->paused;
  s.playNumerator = m->playNumerator;
  s.playDenominator = m->playDenominator;
  s.decodedCount = m->decodedCount;
  s.skew = m->skew;
  s.twoFrameThreshold = m->twoFrameThreshold;
  s.clockStart = m->clockStart;
  s.countAtClockStart = m->countAtClockStart;
  s.consecutiveSkips = m->consecutiveSkips;
  s.skippedBlits = m->skippedBlits;
  s.keepDirtyMap = m->keepDirtyMap;
  const LateSkipDecision d = DecideLateSkip(&s, RuntimeNow(), neverSkip);
  m->clockStart = s.clockStart;
  m->countAtClockStart = s.countAtClockStart;
  m->consecutiveSkips = s.consecutiveSkips;
  m->skippedBlits = s.skippedBlits;
  m->keepDirtyMap = s.keepDirtyMap;
  return d;
}

}  // namespace

int32_t ConvertToBuffer(MovieHandle* m, uint8_t* dst, int32_t pitch, uint32_t dstHeight,
                        uint32_t dx, uint32_t dy, uint32_t sx, uint32_t sy, uint32_t sw,
                        uint32_t sh, uint32_t copyFlags) {
  if (!m || !dst) return 0;
  SetConversionRelease(FreeScratchRows);
  const FrameSource f = SourceOf(m);
  CodedRect r;
  if (!MapSourceRect(f, sx, sy, sw, sh, &r)) return 0;
  uint32_t flags = EffectiveCopyFlags(f, copyFlags);
  bool serve = true;
#ifdef QEL_CONVERT_32_ONLY
  const uint32_t type = flags & kCopyTypeMask;
  serve = type == 3 || type == 5;
  flags |= kCopyWholeFrame;
#endif
  SetMovieDecoderBusy(m, true);
  // The tables follow the requested layout even when this frame's conversion is skipped.
  YUV_init(flags & kCopyTypeMask);
  int32_t result = 0;
  const bool neverSkip = ((flags | m->flags) & kCopyNeverSkip) != 0;
  switch (DecideForMovie(m, neverSkip)) {
    case kLateSkip:
      SetMovieDecoderBusy(m, false);
      return 1;
    case kLateConvertLate:
      result = 1;
      break;
    case kLateConvert:
      break;
  }
  MovieIdleReadStep(m, 75);
  m->lastCopyFlags = flags;
  if (serve) ConvertMappedRect(f, dst, pitch, dstHeight, dx, dy, r, flags);
  SetMovieDecoderBusy(m, false);
  return result;
}
