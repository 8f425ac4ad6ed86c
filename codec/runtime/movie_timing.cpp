// When the next frame is due: the frame clock (the playing rate from the clock start), corrected
// by a skew when a movie with sound falls behind; pause and resume; the slowest-frame record.
#include "codec/runtime/movie_runtime.h"
#include "codec/runtime/movie_timer.h"

bool MovieLateness(const MovieHandle* m, uint32_t now, uint32_t* lateness) {
  if (m->playNumerator == 0) return false;
  uint64_t expected = (uint64_t)(m->decodedCount - m->countAtClockStart) * 1000 *
                      m->playDenominator / m->playNumerator;
  uint32_t elapsed = now - m->skew - m->clockStart;
  if (elapsed < expected) return false;
  *lateness = (uint32_t)(elapsed - expected);
  return true;
}

void StartMovieClock(MovieHandle* m, uint32_t now) {
  if (m->clockStart != 0) return;
  m->clockStart = now;
  m->countAtClockStart = m->decodedCount - 1;
}

void AccountBlitTime(MovieHandle* m, uint32_t now) {
  if (m->decodeEnd == 0) return;
  m->blitTime += now - m->decodeEnd;
  m->decodeEnd = 0;
}

void NoteSlowestFrame(MovieHandle* m, uint32_t now) {
  if (m->decodeStart == 0) return;
  uint32_t took = now - m->decodeStart;
  m->decodeStart = 0;
  uint32_t frame = (uint32_t)m->currentFrame.load();
  if (took > m->slowestTime) {
    m->secondSlowestTime = m->slowestTime;
    m->secondSlowestFrame = m->slowestFrame;
    m->slowestTime = took;
    m->slowestFrame = frame;
  } else if (took > m->secondSlowestTime) {
    m->secondSlowestTime = took;
    m->secondSlowestFrame = frame;
  }
}

int FrameWait(MovieHandle* m) {
  if (!m) return 0;
  if ((m->decodedCount == 0 && !m->paused) || m->stopped) return 0;
  uint32_t now = RuntimeNow();
  StartMovieClock(m, now);
  FeedSoundChannels(m);
  AccountBlitTime(m, now);
  NoteSlowestFrame(m, now);
  bool tracks = m->channelCount.load() > 0;
  if (!m->paused && !(tracks && !m->soundOn)) {
    if (m->playNumerator == 0) return 0;
    uint32_t lateness;
    if (MovieLateness(m, now, &lateness)) {
      if (lateness > m->twoFrameThreshold) {
        if (!tracks) {
          // Without sound a movie that fell behind starts its clock again rather than race.
          m->clockStart = now;
          m->countAtClockStart = m->decodedCount - 1;
        } else {
          // With sound all of it is forgiven at once and taken back one step per due frame.
          m->skew = lateness;
          m->skewStep = (uint32_t)((uint64_t)lateness * m->playDenominator / m->playNumerator);
        }
      }
      m->skew = m->skew < m->skewStep ? 0 : m->skew - m->skewStep;
      return 0;
    }
  }
  if (!m->preloaded && !m->fromMemory && m->reader.open) {
    if (ServiceNodeTryLock(&m->readingNode, RuntimeReadingThread())) {
      MovieReaderStep(&m->reader);
      ServiceNodeUnlock(&m->readingNode, RuntimeReadingThread());
    }
  }
  return 1;
}

int PauseMovie(MovieHandle* m, int pause) {
  if (!m) return 0;
  uint32_t now = RuntimeNow();
  AccountBlitTime(m, now);
  NoteSlowestFrame(m, now);
  if (!pause && m->paused) {
    m->clockStart = 0;
    m->skew = 0;
  }
  m->paused = pause != 0;
  // The sound thread may be feeding the same channels.
  uint32_t count = m->channelCount.load();
  if (count) {
    ServiceNodeLock(&m->soundNode, RuntimeSoundThread());
    for (uint32_t i = 0; i < m->channelCount.load(); i++)
      m->channels[i].ops->pause(&m->channels[i], m->paused ? 1 : 0);
    ServiceNodeUnlock(&m->soundNode, RuntimeSoundThread());
  }
  if (m->decodedCount) FeedSoundChannels(m);
  return m->paused ? 1 : 0;
}
