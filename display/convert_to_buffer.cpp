// ConvertToBuffer over a MovieHandle: the newest frame-buffer set described as a FrameSource, the
// late-frame decision on the movie's timing fields, one read step for the reader, then the
// conversion.  Built twice: for the player with every SurfaceType and the changed-block path,
// and, with QEL_CONVERT_EXPORTS_ONLY, for the utility library, whose decoder serves only the
// 32-bit layouts of its exports and always converts the whole area.
#include "display/convert_to_buffer.h"

#include "codec/runtime/movie_runtime.h"
#include "codec/runtime/movie_timer.h"
#include "display/blit_driver.h"
#include "display/convert_frame.h"
#include "display/late_skip.h"
#include "display/yuv_tables.h"

namespace {

FrameSource NewestFrame(const MovieHandle* m) {
  FrameSource f = {};
  f.displayWidth = m->displayWidth;
  f.displayHeight = m->displayHeight;
  f.codedWidth = m->codedWidth;
  f.codedHeight = m->codedHeight;
  f.planeStride = m->lumaWidth;
  f.planeHeight = m->lumaHeight;
  const FrameSet& newest = m->set[m->newest];
  f.luma = newest.luma;
  // The first set's alpha plane tells whether the movie decodes alpha at all.
  f.alpha = m->set[0].alpha ? newest.alpha : nullptr;
  f.dirtyMap = m->dirtyBytes;
  f.blocksAcross = m->blocksAcross;
  f.blockCount = m->blockCount;
  f.effectiveFlags = m->flags;
  return f;
}

LateSkipDecision DecideForMovie(MovieHandle* m, bool neverSkip) {
  const uint32_t now = RuntimeNow();
  LateSkipTiming t = {};
  t.hasSound = m->channelCount.load() > 0;
  t.paused = m->paused;
  t.playNumerator = m->playNumerator;
  t.playDenominator = m->playDenominator;
  // The frame clock is the runtime's: started by its own call when a movie that can fall behind
  // has none running.
  if (t.hasSound && t.playNumerator != 0 && !t.paused) StartMovieClock(m, now);
  t.decodedCount = m->decodedCount;
  t.skew = m->skew;
  t.twoFrameThreshold = m->twoFrameThreshold;
  t.clockStart = m->clockStart;
  t.countAtClockStart = m->countAtClockStart;
  return DecideLateSkip(t, &m->late, now, neverSkip);
}

}  // namespace

int32_t ConvertToBuffer(MovieHandle* m, uint8_t* dst, int32_t pitch, uint32_t dstHeight,
                        uint32_t dx, uint32_t dy, uint32_t sx, uint32_t sy, uint32_t sw,
                        uint32_t sh, uint32_t copyFlags) {
  if (!m || !dst) return 0;
  // The rows the converters stage doubled rows in grow to the widest picture converted; they are
  // freed with each movie, and the next conversion takes them again at its own size.
  static const bool closeHookSet = (SetMovieCloseHook(FreeScratchRows), true);
  (void)closeHookSet;
  const FrameSource f = NewestFrame(m);
  CodedRect r;
  // Nothing to convert leaves the movie as it was.
  if (!MapSourceRect(f, sx, sy, sw, sh, &r)) return 0;
  const uint32_t flags = EffectiveCopyFlags(f, copyFlags);
  // The reader counts background reading done meanwhile as reading while the decoder is busy.
  SetMovieDecoderBusy(m, true);
  // Before the skip decision: the tables follow the requested layout even for a skipped frame.
  YUV_init(flags & kCopyTypeMask);
  const LateSkipDecision d = DecideForMovie(m, ((flags | m->flags) & kCopyNeverSkip) != 0);
  if (d == kLateSkip) {
    SetMovieDecoderBusy(m, false);
    return 1;
  }
  MovieIdleReadStep(m, 75);
  m->lastCopyFlags = flags;   // GetDirtyRects maps its rectangles with this scale mode
#ifdef QEL_CONVERT_EXPORTS_ONLY
  ConvertMappedRectExports(f, dst, pitch, dstHeight, dx, dy, r, flags);
#else
  ConvertMappedRect(f, dst, pitch, dstHeight, dx, dy, r, flags);
#endif
  SetMovieDecoderBusy(m, false);
  return d == kLateConvertLate ? 1 : 0;
}
