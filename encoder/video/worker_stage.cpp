#include "encoder/video/worker_stage.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/plat.h"

namespace {

enum { kMaxThreads = 32 };

std::atomic<uint32_t> g_threadCount{1};
std::atomic<bool> g_taken{false};

void Work(WorkerStage* stage) {
  for (;;) {
    uint32_t k = stage->next.fetch_add(stage->grain, std::memory_order_relaxed);
    if (k >= stage->items) return;
    uint32_t end = stage->items - k > stage->grain ? k + stage->grain : stage->items;
    for (; k < end; k++) stage->process(stage->params, k);
  }
}

// The crew: threads started once and kept, asleep between stages, so that a frame's many short
// stages do not each pay for starting and joining threads. One caller at a time leads it; a stage
// whose caller finds it led (another movie encoded at the same time) starts threads of its own.
struct Crew {
  std::mutex lead;   // held by the caller whose stages the crew runs
  std::mutex state;  // guards the fields below
  std::condition_variable wake, idle;
  uint64_t generation = 0;  // counts the stages handed out
  WorkerStage* stage = nullptr;
  uint32_t seats = 0;  // workers that may still join the current stage
  uint32_t busy = 0;   // workers inside it
  uint32_t started = 0;
};

// seen: the stage count when the member was started, so that it takes part in the next stage.
void CrewMember(Crew* crew, uint64_t seen) {
  std::unique_lock<std::mutex> hold(crew->state);
  for (;;) {
    crew->wake.wait(hold, [&] { return crew->generation != seen; });
    seen = crew->generation;
    if (crew->seats == 0) continue;
    crew->seats--;
    crew->busy++;
    WorkerStage* stage = crew->stage;
    hold.unlock();
    Work(stage);
    hold.lock();
    if (--crew->busy == 0) crew->idle.notify_one();
  }
}

// Made on first use and never destroyed: the members sleep in it until the process ends (a
// destructor at exit would pull the lock from under them).
Crew* TheCrew() {
  static Crew* crew = new (std::nothrow) Crew;
  return crew;
}

// Stage threads of the caller's own, started for the stage and joined after it.
void RunWithOwnThreads(WorkerStage* stage, uint32_t count) {
  std::thread threads[kMaxThreads];
  uint32_t started = 0;
  for (uint32_t i = 1; i < count; i++) {
    try {
      threads[started] = std::thread(Work, stage);
      started++;
    } catch (const std::system_error&) {
      break;
    }
  }
  Work(stage);
  for (uint32_t i = 0; i < started; i++) threads[i].join();
}

void RunWithCrew(Crew* crew, WorkerStage* stage, uint32_t count) {
  std::unique_lock<std::mutex> hold(crew->state);
  while (crew->started + 1 < count) {
    try {
      std::thread(CrewMember, crew, crew->generation).detach();
      crew->started++;
    } catch (const std::system_error&) {
      break;
    }
  }
  crew->stage = stage;
  crew->seats = count - 1 < crew->started ? count - 1 : crew->started;
  crew->generation++;
  hold.unlock();
  crew->wake.notify_all();
  Work(stage);
  // Every item is taken by now: a member still to wake finds no seat, and the stage (on the
  // caller's stack) outlives every member inside it.
  hold.lock();
  crew->seats = 0;
  crew->idle.wait(hold, [&] { return crew->busy == 0; });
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
  // Read once: the count may be changed meanwhile, and the threads asked are the ones waited for.
  uint32_t count = EncoderThreadCount();
  if (count > items) count = items > 0 ? items : 1;
  // Runs of up to 8 items, short enough that the threads still end together: some 32 runs a
  // thread.
  uint32_t grain = items / (32 * count);
  stage.grain = grain < 1 ? 1 : grain > 8 ? 8 : grain;
  if (count <= 1) {
    Work(&stage);
    return;
  }
  Crew* crew = TheCrew();
  if (crew && crew->lead.try_lock()) {
    RunWithCrew(crew, &stage, count);
    crew->lead.unlock();
  } else {
    RunWithOwnThreads(&stage, count);
  }
}
