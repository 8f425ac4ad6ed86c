// Helpers of the runtime tests: opening a fixture movie in each of the ways the decoder allows,
// and playing it through, collecting its frames and what the (fake) sound device received.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "codec/runtime/movie_runtime.h"
#include "tests/codec/runtime/runtime_fixture.h"

enum OpenMode { ByName, Preloaded, ByHandle, FromMemory, SmallRingThreaded, NoReadingThread, SlowDevice };

struct OpenedMovie {
  MovieHandle* movie = nullptr;
  PlatFile handle = PLAT_NO_FILE;
  std::vector<uint8_t> image;  // the memory image, kept alive for the movie
  ~OpenedMovie();
};

// A file of the bytes under a fresh temporary folder; returns its name.
std::string WriteTempMovie(const std::vector<uint8_t>& bytes, const char* name);

// Opens the movie's file (written under a temporary folder) in the given mode, with these extra
// OpenFlags; track ids to play in `tracks` (none: no track list).
bool OpenInMode(const RuntimeMovie& movie, OpenMode mode, uint32_t flags,
                const std::vector<uint32_t>& tracks, OpenedMovie* out);

// The coded-size luminance plane of the newest decoded frame.
std::vector<uint8_t> NewestLuma(const MovieHandle* m);
bool LumaEquals(const MovieHandle* m, const FixturePlane& expected);

// Decodes every frame once (DecodeFrame, AdvanceFrame), without waiting for the clock.
struct Played {
  std::vector<std::vector<uint8_t>> luma;
  int stoppedAt = 0;  // frame where DecodeFrame answered 1
};
Played PlayThrough(MovieHandle* m);
