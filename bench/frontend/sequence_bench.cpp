// Time to detect the series that one selected frame belongs to, for 10,000 numbered stills:
// against the file system (each candidate opened and closed, as the chooser's detection does)
// and against a set of names in memory.  Both detectors, the chooser's and the list editor's.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "frontend/sequence.h"

namespace {

constexpr int kFrames = 10000;

std::string Folder() {
  static std::string folder;
  if (!folder.empty()) return folder;
  char pattern[] = "/tmp/qelseq.XXXXXX";
  folder = mkdtemp(pattern);
  // Names relative to the folder, as the selection has them (the list editor's form varies the
  // first run of digits, which a temporary folder's name may hold).
  if (chdir(folder.c_str()) != 0) abort();
  for (int i = 1; i <= kFrames; i++) {
    char name[64];
    snprintf(name, sizeof name, "img%05d.bmp", i);
    FILE* f = fopen(name, "wb");
    if (f) fclose(f);
  }
  return folder;
}

bool Opens(const std::string& name) {
  FILE* f = fopen(name.c_str(), "rb");
  if (!f) return false;
  fclose(f);
  return true;
}

void BM_DetectOnDisk(benchmark::State& state) {
  Folder();
  std::string name = "img05000.bmp";
  for (auto _ : state) {
    SequenceFound found;
    if (!DetectSequence(name, Opens, &found)) state.SkipWithError("no series");
    benchmark::DoNotOptimize(found);
  }
  state.counters["candidates/s"] = benchmark::Counter(kFrames + 1.0, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DetectListOnDisk(benchmark::State& state) {
  Folder();
  std::string name = "img05000.bmp";
  for (auto _ : state) {
    SequenceFound found;
    std::vector<size_t> members;
    if (!DetectListSequence(name, Opens, {}, &found, &members)) state.SkipWithError("no series");
    benchmark::DoNotOptimize(found);
  }
}

void BM_DetectInMemory(benchmark::State& state) {
  std::set<std::string> names;
  for (int i = 1; i <= kFrames; i++) {
    char name[64];
    snprintf(name, sizeof name, "img%05d.bmp", i);
    names.insert(name);
  }
  FileExists exists = [&](const std::string& n) { return names.count(n) > 0; };
  for (auto _ : state) {
    SequenceFound found;
    if (!DetectSequence("img05000.bmp", exists, &found)) state.SkipWithError("no series");
    benchmark::DoNotOptimize(found);
  }
}

BENCHMARK(BM_DetectOnDisk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectListOnDisk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectInMemory)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::string cleanup = "rm -rf '" + Folder() + "'";
  return system(cleanup.c_str());
}
