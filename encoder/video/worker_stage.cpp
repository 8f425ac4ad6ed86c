// Threads live for one stage: started, then joined. A thread that cannot be started is left out;
// the shared counter lets the others (the calling thread at least) take its items.
#include "encoder/video/worker_stage.h"

#include <system_error>
#include <thread>

#include "platform/plat.h"

namespace {

enum { kMaxThreads = 32 };

std::atomic<uint32_t> g_threadCount{1};
std::atomic<bool> g_taken{false};

void Work(WorkerStage* stage) {
  for (;;) {
    uint32_t k = stage->next.fetch_add(1, std::memory_order_relaxed);
    if (k >= stage->items) return;
    stage->process(stage->params, k);
  }
}

}  // namespace

uint32_t EncoderThreadCount() { return g_threadCount.load(std::memory_order_relaxed); }

void SetEncoderThreadCount(uint32_t count) {
  g_taken.store(true);
  if (count >= 1 && count <= kMaxThreads) g_threadCount.store(count);
}

bool TakeSystemThreadCount() {
  if (g_taken.exchange(true)) return false;
  int n = PlatProcessorCount();
  g_threadCount.store(n < 1 ? 1u : n > (int)kMaxThreads ? (uint32_t)kMaxThreads : (uint32_t)n);
  return true;
}

void RunStage(void (*process)(const void* params, uint32_t item), const void* params,
              uint32_t items) {
  WorkerStage stage;
  stage.items = items;
  stage.next.store(0);
  stage.process = process;
  stage.params = params;
  // Read once: the count may be changed meanwhile, and the threads started are the ones waited for.
  uint32_t count = EncoderThreadCount();
  if (count > items) count = items > 0 ? items : 1;
  std::thread threads[kMaxThreads];
  uint32_t started = 0;
  for (uint32_t i = 1; i < count; i++) {
    try {
      threads[started] = std::thread(Work, &stage);
      started++;
    } catch (const std::system_error&) {
      break;
    }
  }
  Work(&stage);
  for (uint32_t i = 0; i < started; i++) threads[i].join();
}
