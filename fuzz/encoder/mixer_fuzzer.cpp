// The sound-track mixer over damaged movies: the input file is the fuzzer's bytes, mixed with one
// track dropped (id 2) and, for one input size in four, one replaced (id 1) and one added (id 9),
// with a delay and sometimes a frame rate of its own, chosen from the input's size. Whatever the
// file holds, the mix either succeeds or reports an error; it never reads or writes out of
// bounds. (Coding sound is most of a run's time, and the sound coder has its own target.)
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "codec/video/movie_format.h"
#include "include/zivomake.h"

namespace {

uint32_t QELAPI Tone(void*, uintptr_t user, void* buffer, uint32_t bytes) {
  uint32_t* phase = (uint32_t*)user;
  int16_t* s = (int16_t*)buffer;
  for (uint32_t i = 0; i < bytes / 2; i++) s[i] = (int16_t)(((*phase)++ * 193) & 0x3FFF);
  return bytes;
}

uint32_t QELAPI Quiet(uint32_t, void*, const char*) { return 0; }

// Seconds of sound a new track would be due: the mix encodes that much, so the run keeps it small.
bool SoundWithinBudget(const uint8_t* data, size_t size, uint32_t num, uint32_t den) {
  if (size < kMovieHeaderBytes) return true;
  uint64_t frames = MovieWord(data + 8);
  if (num == 0 || den == 0) {
    num = MovieWord(data + 28);
    den = MovieWord(data + 32);
  }
  if (frames > 64) return false;
  return num == 0 || frames * den <= 5 * (uint64_t)num;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string input, output;
  if (input.empty()) {
    input = "fuzz-mixer.ziv";
    output = "fuzz-mixer.out.ziv";
    ZivoMakeSetMaxCPUs(1);
  }
  uint32_t num = size % 3 == 0 ? 30 : 0, den = num ? 1 : 0;
  int32_t delay = (int32_t)(size % 7) - 3;
  if (!SoundWithinBudget(data, size, num, den)) return 0;
  FILE* f = fopen(input.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);

  uint32_t phase1 = 0, phase9 = 0;
  ZivoTrackDesc descs[3] = {};
  descs[0] = {1, 2000, 16, 1, 4, (uintptr_t)&phase1, Tone};
  descs[1] = {2, 8000, 16, 1, 4, 0, nullptr};
  descs[2] = {9, 2000, 16, 2, 104, (uintptr_t)&phase9, Tone};
  if (size % 4 != 0) {
    descs[0].read = nullptr;  // track 1 dropped too
    descs[2].read = nullptr;  // nothing added
  }
  ZivoMix(input.c_str(), output.c_str(), 0, num, den, delay, 3, descs, Quiet);
  unlink(output.c_str());
  unlink((output + ".tmp").c_str());
  return 0;
}
