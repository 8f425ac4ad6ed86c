// The playback summary and the statistics over the last frames (differences of ring entries).
#include <string.h>

#include "codec/runtime/movie_runtime.h"
#include "codec/runtime/movie_timer.h"

namespace {

// Large rates stop at the top of the 32-bit range instead of wrapping to a small number.
uint32_t Clamp32(uint64_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)v; }

}  // namespace

void GetPlaybackSummary(MovieHandle* m, PlaybackSummary* s) {
  if (!s) return;
  // Cleared before the movie is checked, so a null movie yields all zeros.
  memset(s, 0, sizeof *s);
  if (!m) return;
  uint32_t now = RuntimeNow();
  NoteSlowestFrame(m, now);
  const MovieReader& r = m->reader;
  s->width = m->displayWidth;
  s->height = m->displayHeight;
  s->playbackTime = m->firstDecode ? now - m->firstDecode : 0;
  s->fileRateNumerator = m->fileNumerator;
  s->fileRateDenominator = m->fileDenominator;
  s->playRateNumerator = m->playNumerator;
  s->playRateDenominator = m->playDenominator;
  s->openTime = m->openTime;
  s->frames = m->frames;
  s->framesDecoded = m->decodedCount;
  s->skippedFrames = 0;
  s->skippedBlits = m->late.skippedBlits;
  s->soundSkips = m->soundSkips;
  s->blitTime = m->blitTime;
  s->foregroundReadingTime = r.foregroundTime.load();
  s->videoTime = m->videoTime;
  s->audioTime = m->audioTime;
  s->idleReadingTime = r.idleTime.load();
  s->busyReadingTime = r.busyTime.load();
  // The extra millisecond avoids a division by zero when nothing was read; 1000000 bytes in 499 ms
  // give 2000000 a second.
  s->deviceSpeed = Clamp32((uint64_t)r.bytesRead.load() * 1000 / ((uint64_t)r.readingTime.load() + 1));
  s->slowestTime = m->slowestTime;
  s->secondSlowestTime = m->secondSlowestTime;
  s->slowestFrame = m->slowestFrame;
  s->secondSlowestFrame = m->secondSlowestFrame;
  uint32_t first = MovieIndexEntry(m->info, 0) & ~1u;
  uint64_t bytes = m->sizeLess8 > first ? m->sizeLess8 - first : 0;
  // Multiplied before dividing to keep precision: 3000000 bytes in 300 frames at 30/1 give 300000
  // a second. The frame count must not be 0, here or in the average size.
  s->averageDataRate =
      Clamp32(bytes * m->fileNumerator / ((uint64_t)m->frames * m->fileDenominator));
  s->averageFrameSize = Clamp32(bytes / m->frames);
  s->memory = m->memoryBytes;
  s->inputMemory = m->preloaded ? 0 : m->ringSize;
  s->highestInputMemory = r.highestFill.load();
  s->peakDataRate = m->peakBytes;
  s->peakFrame = m->peakFrame;
}

void GetRealtimeStats(uint32_t window, MovieHandle* m, RealtimeStats* s) {
  if (!s) return;
  memset(s, 0, sizeof *s);
  if (!m) return;
  NoteSlowestFrame(m, RuntimeNow());
  // The rings hold ringLength frames: a window reaches back at most ringLength - 1 of them.
  uint32_t w = window;
  if (w == 0 || w >= m->ringLength) w = m->ringLength - 1;
  int32_t current = m->currentFrame.load();
  // Early in the movie the window shrinks: at frame 5 a window of 30 becomes 4, and it never falls
  // below 1.
  if ((int64_t)w > current) w = current > 1 ? (uint32_t)current - 1 : 1;
  if (w == 0) w = 1;
  uint32_t* const* ring = m->statRing;
  // Entry 0 is the newest and entry w lies w frames back. The unsigned difference stays right even
  // if a counter wrapped in between.
  auto span = [&](int i) { return ring[i][0] - ring[i][w]; };
  s->frame = (uint32_t)m->previousFrame;
  s->rate = m->playNumerator;
  s->frames = w;
  s->time = span(StatFrameStart);
  if (s->time == 0) s->time = 1;
  s->video = span(StatVideo);
  s->audio = span(StatAudio);
  s->blit = span(StatBlit);
  s->foregroundReading = span(StatForeground);
  s->idleReading = span(StatIdleBackground);
  s->busyReading = span(StatBusyBackground);
  s->fillTarget = m->reader.fillTarget.load();
  s->filled = m->reader.filled.load();
  // currentFrame counts from 1 and the index from 0: at frame 10 with a window of 4, the entries
  // used are 9 and 5.
  int64_t newest = current > 0 ? current - 1 : 0;
  int64_t oldest = newest - (int64_t)w;
  if (oldest < 0) oldest = 0;
  uint64_t bytes = MovieIndexEntry(m->info, (uint32_t)newest) - MovieIndexEntry(m->info, (uint32_t)oldest);
  // Based on the file's rate, not on the measured time: 100000 bytes over 4 frames at 30/1 give
  // 750000 a second.
  s->dataRate = Clamp32(bytes * m->fileNumerator / ((uint64_t)w * m->fileDenominator));
}
