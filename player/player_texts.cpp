// The playback summary shown at the end with "/S" and the statistics line drawn with "/Q".
// Rates and percentages are values in tenths, worked out in 64 bits (long plays overflow 32)
// and over a time of at least 1 ms: a movie of one frame, or Esc right after the first frame,
// has played for 0 ms.
#include <inttypes.h>
#include <stdio.h>

#include "codec/runtime/movie_runtime.h"
#include "include/qelutil.h"
#include "player/player_settings.h"
#include "util/text.h"

namespace {

// Turns millisecond times and frame counters into two texts, the end summary and the live
// statistics line. Both formatters write into a buffer owned by the caller, bounded by its size,
// and keep nothing between calls. The summary first renders its rates and shares into local
// buffers through the small helpers, then joins them in one final snprintf. The statistics line
// does its arithmetic inline and shows most shares as whole percents.
constexpr size_t kTenthsSize = 32;

uint64_t AtLeastOne(uint32_t v) { return v ? v : 1; }

// "%i.%01i" of a value in tenths.
const char* Tenths(char* out, uint64_t tenths) {
  // The quotient has at most 19 digits, so with the point, one decimal and the terminator it fits
  // in 32 bytes. 299 becomes "29.9".
  snprintf(out, kTenthsSize, "%" PRIu64 ".%01u", tenths / 10, (unsigned)(tenths % 10));
  return out;
}

uint64_t TenthsOfRate(uint32_t numerator, uint32_t denominator) {
  // Multiplying before dividing keeps the tenth, and the rest is cut off: 30000 / 1001 gives 299,
  // shown as 29.9. A zero denominator gives 0.
  return denominator ? (uint64_t)numerator * 10 / denominator : 0;
}

// A part per thousand is a percentage in tenths: 250 ms of 2000 ms gives 125, shown as 12.5.
uint64_t PerMille(uint32_t time, uint32_t total) { return (uint64_t)time * 1000 / AtLeastOne(total); }

}  // namespace

// Returns false and leaves an empty text when no frame was decoded. The extras may be null, but
// the summary itself may not.
bool FormatSummary(char* out, size_t outSize, const PlaybackSummary* s, const SummaryExtras* x) {
  if (outSize) out[0] = 0;
  if (s->framesDecoded == 0) return false;

  // Each value needs its own buffer, because all of them are read together by the last snprintf.
  char movieRate[kTenthsSize], obtained[kTenthsSize], slowest[kTenthsSize];
  char video[kTenthsSize], audio[kTenthsSize], blit[kTenthsSize], reading[kTenthsSize],
      idle[kTenthsSize], background[kTenthsSize];
  char played[kTenthsSize + 16], secondRate[kTenthsSize], secondLine[96];
  char playbackTime[kElapsedTimeSize], openTime[kElapsedTimeSize];

  Tenths(movieRate, TenthsOfRate(s->fileRateNumerator, s->fileRateDenominator));
  if (s->playRateNumerator == 0 || s->playRateDenominator == 0) {
    snprintf(played, sizeof(played), "As fast as possible");
  } else {
    char rate[kTenthsSize];
    snprintf(played, sizeof(played), "%s frames/sec",
             Tenths(rate, TenthsOfRate(s->playRateNumerator, s->playRateDenominator)));
  }
  // The factor 10000 is 1000 ms per second times 10 for tenths: 300 frames in 10000 ms give 300,
  // shown as 30.0.
  Tenths(obtained, (uint64_t)s->framesDecoded * 10000 / AtLeastOne(s->playbackTime));
  Tenths(video, PerMille(s->videoTime, s->playbackTime));
  Tenths(audio, PerMille(s->audioTime, s->playbackTime));
  Tenths(blit, PerMille(s->blitTime, s->playbackTime));
  Tenths(reading, PerMille(s->foregroundReadingTime, s->playbackTime));
  Tenths(idle, PerMille(s->idleReadingTime, s->playbackTime));
  Tenths(background, PerMille(s->busyReadingTime, s->playbackTime));
  // One frame's time becomes a rate: 40 ms gives 250, shown as 25.0, and 0 ms counts as 1 ms.
  Tenths(slowest, 10000 / AtLeastOne(s->slowestTime));
  // With a single frame there is no second slowest one. The line brings its own newline, so an
  // empty text leaves just the blank line.
  secondLine[0] = 0;
  if (s->framesDecoded > 1) {
    snprintf(secondLine, sizeof(secondLine), "Second slowest frame: %i (%s frames/sec)\n",
             (int)s->secondSlowestFrame,
             Tenths(secondRate, 10000 / AtLeastOne(s->secondSlowestTime)));
  }
  GetElapsedTime(playbackTime, s->playbackTime);
  GetElapsedTime(openTime, s->openTime);

  snprintf(out, outSize,
           "Video: %i x %i at %s frames/sec\nTotal frames: %i\n\n"
           "Total frames played: %i\nFrame rate played: %s\n"
           "Frame rate obtained: %s frames/sec\nSkipped frames: %i\nSkipped blits: %i\n"
           "Sound skips: %i\n\n"
           "Percentage spent decompressing video: %s\n"
           "Percentage spent decompressing audio: %s\nPercentage spent blitting: %s\n"
           "Percentage spent reading: %s\nPercentage spent reading while idle: %s\n"
           "Percentage spent reading in background: %s\n"
           "Speed of playback device: %i bytes/sec\n\n"
           "Total playback time: %s\nTotal open time: %s\n"
           "Slowest frame: %i (%s frames/sec)\n%s\n"
           "Average data rate: %i\nAverage frame size: %i\n"
           "Peak data rate: %i bytes/sec (frame: %i)\n\n"
           "Total memory used: %i\nTotal input memory: %i\nHighest input memory used: %i\n\n"
           "Blitting style: %s\nVideo mode: %i x %i at %i bits\n",
           (int)s->width, (int)s->height, movieRate, (int)s->frames, (int)s->framesDecoded,
           played, obtained, (int)s->skippedFrames, (int)s->skippedBlits, (int)s->soundSkips,
           video, audio, blit, reading, idle, background, (int)s->deviceSpeed, playbackTime,
           openTime, (int)s->slowestFrame, slowest, secondLine, (int)s->averageDataRate,
           (int)s->averageFrameSize, (int)s->peakDataRate, (int)s->peakFrame, (int)s->memory,
           (int)s->inputMemory, (int)s->highestInputMemory,
           x && x->blitStyle ? x->blitStyle : "", x ? (int)x->screenWidth : 0,
           x ? (int)x->screenHeight : 0, x ? (int)x->screenBits : 0);
  return true;
}

void FormatStatsLine(char* out, size_t outSize, const RealtimeStats* r) {
  const uint64_t time = AtLeastOne(r->time);
  const uint64_t rate = (uint64_t)r->frames * 10000 / time;
  // Adding 1 to both sides keeps the divisor above zero, and adding 5 before the last division
  // rounds: filled 1 of target 2 gives 666, then 671 / 10 = 67.
  const uint64_t fill = (((uint64_t)r->filled + 1) * 1000 / ((uint64_t)r->fillTarget + 1) + 5) / 10;
  // Foreground and idle reading share one figure, added in 64 bits so the sum can't wrap. Busy
  // reading is shown apart as "Back".
  const uint64_t reading = (uint64_t)r->foregroundReading + r->idleReading;
  snprintf(out, outSize,
           "Fr: %i, FPS: %" PRIu64 ".%u, Buf: %" PRIu64 "%%, Vid: %" PRIu64 "%%, Aud: %" PRIu64
           "%%, Blit: %" PRIu64 "%%, Read: %" PRIu64 "%%, Back: %" PRIu64 "%%, Rate: %i",
           (int)r->frame, rate / 10, (unsigned)(rate % 10), fill, (uint64_t)r->video * 100 / time,
           (uint64_t)r->audio * 100 / time, (uint64_t)r->blit * 100 / time, reading * 100 / time,
           (uint64_t)r->busyReading * 100 / time, (int)r->dataRate);
}
