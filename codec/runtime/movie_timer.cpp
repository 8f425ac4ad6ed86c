// QelTimerRead: the platform's steady clock over the runtime's clock (the platform's, or a scripted
// one in tests). The state is one record behind a mutex: the reader's timing, the sound feed and
// the caller's thread all read the clock.
#include "codec/runtime/movie_timer.h"

#include <atomic>
#include <mutex>

#include "platform/plat.h"

namespace {

const RuntimeClock kPlatformClock = {PlatHiresCounter, PlatHiresFrequency, PlatMillis, PlatSleep,
                                     PlatYield};

std::mutex g_timerLock;
PlatSteadyClock g_timer;
std::atomic<const RuntimeClock*> g_clock{&kPlatformClock};

const RuntimeClock& Clock() { return *g_clock.load(std::memory_order_acquire); }

std::atomic<int> g_mmx{-1};  // -1 unknown, else what the processor reports
std::atomic<bool> g_useMmx{false};

}  // namespace

extern "C" uint32_t QELAPI QelTimerRead(void) {
  const RuntimeClock& c = Clock();
  std::lock_guard<std::mutex> l(g_timerLock);
  return PlatSteadyRead(&g_timer, c.counter, c.frequency, c.millis);
}

void SetRuntimeClock(const RuntimeClock* clock) {
  std::lock_guard<std::mutex> l(g_timerLock);
  g_clock.store(clock ? clock : &kPlatformClock, std::memory_order_release);
  g_timer = PlatSteadyClock();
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
