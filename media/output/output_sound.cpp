// How much sound goes with each frame of an AVI: a 3/4-second lead, then the sound due by the
// frame's time, always in whole sample blocks and in 64-bit arithmetic (bytes a second times the
// frame count times the rate's denominator passes 32 bits within a second of video).
#include "media/output/output_internal.h"

bool OutputPlanSound(int32_t sampleRate, int32_t bits, int32_t channels, int32_t frameCount,
                     int32_t rateNum, int32_t rateDen, OutputSoundPlan* plan) {
  if (sampleRate <= 0 || sampleRate > 1000000 || (bits != 8 && bits != 16) || channels < 1 ||
      channels > 8 || rateNum <= 0 || rateDen <= 0 || frameCount < 0) {
    return false;
  }
  OutputSoundPlan p;
  p.blockAlign = (uint32_t)(bits / 8 * channels);
  p.bytesPerSecond = (uint32_t)sampleRate * p.blockAlign;
  p.initialFrames = ((uint32_t)sampleRate * 3 / 4 + 3) & ~3u;
  p.lead = p.initialFrames * p.blockAlign;
  uint64_t total = (uint64_t)frameCount * (uint64_t)rateDen * p.bytesPerSecond / (uint64_t)rateNum;
  p.total = total - total % p.blockAlign;
  *plan = p;
  return true;
}

uint32_t OutputSoundDue(const OutputSoundPlan& plan, int32_t calls, int32_t rateNum, int32_t rateDen,
                        uint64_t submitted, uint64_t left) {
  uint64_t due = (uint64_t)plan.bytesPerSecond * (uint64_t)calls * (uint64_t)rateDen / (uint64_t)rateNum +
                 plan.lead;
  uint64_t amount = submitted >= due ? 0 : due - submitted;
  if (amount > left) amount = left;
  amount -= amount % plan.blockAlign;
  if (amount > 0x7FFFFFFFu) amount = 0x7FFFFFFFu - 0x7FFFFFFFu % plan.blockAlign;
  return (uint32_t)amount;
}
