// QelTimerRead: the performance counter for resolution, the multimedia clock for stability. The
// state is one record behind a mutex: the reader's timing, the sound feed and the caller's thread
// all read the clock, and a torn update would let it step backwards.
#include "codec/runtime/movie_timer.h"

#include <atomic>
#include <mutex>

#include "platform/plat.h"

namespace {

const RuntimeClock kPlatformClock = {PlatHiresCounter, PlatHiresFrequency, PlatMillis, PlatSleep,
                                     PlatYield};

struct TimerState {
  bool started = false;
  uint64_t frequency = 0;  // 0: follow the multimedia clock alone
  uint64_t firstCounter = 0;
  uint32_t correction = 0;
  uint32_t last = 0;       // the previous result
  uint32_t lastMillis = 0;
};

std::mutex g_timerLock;
TimerState g_timer;
std::atomic<const RuntimeClock*> g_clock{&kPlatformClock};

const RuntimeClock& Clock() { return *g_clock.load(std::memory_order_acquire); }

std::atomic<int> g_mmx{-1};  // -1 unknown, else what the processor reports
std::atomic<bool> g_useMmx{false};

}  // namespace

extern "C" uint32_t QELAPI QelTimerRead(void) {
  const RuntimeClock& c = Clock();
  std::lock_guard<std::mutex> l(g_timerLock);
  TimerState& s = g_timer;
  if (!s.started) {
    s.started = true;
    s.frequency = c.frequency();
    if (s.frequency == 0) return c.millis();
    s.firstCounter = c.counter();
    s.last = 0;
    s.lastMillis = c.millis();
    return 0;
  }
  if (s.frequency == 0) return c.millis();
  uint64_t ticks = c.counter() - s.firstCounter;
  uint32_t millis = c.millis();
  // 64-bit quotient: the counter runs at MHz rates, its product with 1000 would wrap 32 bits.
  uint32_t now = (uint32_t)((ticks / s.frequency) * 1000 + (ticks % s.frequency) * 1000 / s.frequency) +
                 s.correction;
  int64_t counterMoved = (int32_t)(now - s.last);
  int64_t millisMoved = (int32_t)(millis - s.lastMillis);
  int64_t drift = millisMoved - counterMoved;
  if (drift > 200 || drift < -200) {
    s.correction += (uint32_t)drift;
    now += (uint32_t)drift;
  }
  if (now - s.last > 0xC0000000u) return s.last;
  s.last = now;
  s.lastMillis = millis;
  return now;
}

void SetRuntimeClock(const RuntimeClock* clock) {
  std::lock_guard<std::mutex> l(g_timerLock);
  g_clock.store(clock ? clock : &kPlatformClock, std::memory_order_release);
  g_timer = TimerState();
}

uint32_t RuntimeNow() {
  uint32_t t = QelTimerRead();
  return t ? t : 1;
}

void RuntimeSleep(uint32_t ms) { Clock().sleep(ms); }

void RuntimeYield() { Clock().yield(); }

void DetectMmx(uint32_t openFlags) {
  int mmx = g_mmx.load();
  if (mmx < 0) {
    mmx = (PlatCpuFeatures() & PlatCpuMmx) ? 1 : 0;
    g_mmx.store(mmx);
  }
  g_useMmx.store(mmx && !(openFlags & 0x40000));
}

bool UseMmx() { return g_useMmx.load(); }
