// Spreading an analysis stage over worker threads. A stage is a number of independent items
// (blocks or areas); the calling thread and thread count - 1 further threads take runs of
// consecutive item numbers from one atomic counter until none is left, and the stage ends when
// all of them have returned.
// Each item writes only its own record, so the results do not depend on which thread did what.
#pragma once
#include <stdint.h>

#include <atomic>

// The process-wide thread count of every stage, 1 to 32; 1 until it is set.
uint32_t EncoderThreadCount();
// Sets it when count is 1 to 32 (other values leave it).
void SetEncoderThreadCount(uint32_t count);
// Takes the processor count (clamped to 1 to 32) the first time it is called; true when it did.
// Setting a count marks it taken too, so the system's count never overrides a caller's choice.
bool TakeSystemThreadCount();

struct WorkerStage {
  uint32_t items;
  uint32_t grain;  // items a thread takes at a time (neighbours share what they read)
  std::atomic<uint32_t> next;
  void (*process)(const void* params, uint32_t item);
  const void* params;
};

// Runs process(params, k) for every k below items, on the calling thread and the others.
void RunStage(void (*process)(const void* params, uint32_t item), const void* params,
              uint32_t items);
