/*
 * Opens a fixture movie by each route the decoder offers and collects the pictures it decodes.
 * OpenInMode writes the movie to disk, fills in the settings for the coming OpenMovie call and
 * keeps what must outlive that call in the OpenedMovie, whose destructor releases it. PlayThrough
 * then steps through the open movie, and NewestLuma copies each plane without row padding, the
 * layout LumaEquals relies on.
 */
#include "tests/codec/runtime/runtime_test_util.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// The movie goes first, as it may still use the handle; `image` outlasts both, since members are
// destroyed after this body.
OpenedMovie::~OpenedMovie() {
  CloseMovie(movie);
  if (handle != PLAT_NO_FILE) PlatFileClose(handle);
}

bool OpenInMode(const RuntimeMovie& movie, OpenMode mode, uint32_t flags,
                const std::vector<uint32_t>& tracks, OpenedMovie* out) {
  NextOpenSettings* next = GetNextOpenSettings();
  if (!tracks.empty()) {
    flags |= OpenTrackList;
    next->trackCount = (uint32_t)tracks.size();
    for (size_t i = 0; i < tracks.size() && i < kMaxOpenTracks; i++) next->trackIds[i] = tracks[i];
  }
  std::string name = WriteTempMovie(movie.file, "movie.ziv");
  switch (mode) {
    case ByName:
      out->movie = OpenMovie(name.c_str(), flags);
      break;
    case Preloaded:
      out->movie = OpenMovie(name.c_str(), flags | OpenPreload);
      break;
    case ByHandle: {
      // The movie behind 200000 bytes of something else, as in a self-playing program.
      std::vector<uint8_t> outer(200000, 0x5A);
      outer.insert(outer.end(), movie.file.begin(), movie.file.end());
      std::string outerName = WriteTempMovie(outer, "outer.bin");
      out->handle = PlatFileOpen(outerName.c_str(), PlatOpenRead);
      uint64_t at;
      // The seek leaves the handle at the movie's first byte. On failure the handle stays in `out`
      // for the destructor to close.
      if (out->handle == PLAT_NO_FILE || !PlatFileSeek(out->handle, 200000, &at)) return false;
      out->movie = OpenMovie((const void*)(intptr_t)out->handle, flags | OpenFileHandle);
      break;
    }
    case FromMemory:
      out->image = movie.file;
      out->movie = OpenMovie(out->image.data(), flags | OpenFromMemory);
      break;
    case SmallRingThreaded:
      next->readBufferSize = 8192;
      out->movie = OpenMovie(name.c_str(), flags | OpenReadBufferSize);
      break;
    case NoReadingThread:
      next->readBufferSize = 16384;
      out->movie = OpenMovie(name.c_str(), flags | OpenReadBufferSize | OpenNoReadingThread);
      break;
    case SlowDevice:
      next->readBufferSize = 16384;
      next->simulatedSpeed = 4000000;
      out->movie = OpenMovie(name.c_str(), flags | OpenReadBufferSize | OpenSimulatedSpeed);
      break;
  }
  return out->movie != nullptr;
}

std::vector<uint8_t> NewestLuma(const MovieHandle* m) {
  std::vector<uint8_t> out;
  const uint8_t* plane = m->set[m->newest].luma;
  for (uint32_t y = 0; y < m->geometry.codedHeight; y++)
    out.insert(out.end(), plane + (size_t)y * m->lumaWidth,
               plane + (size_t)y * m->lumaWidth + m->geometry.codedWidth);
  return out;
}

// The copied rows are codedWidth apart, so the expected plane must have that width and no more
// than codedHeight rows.
bool LumaEquals(const MovieHandle* m, const FixturePlane& e) {
  std::vector<uint8_t> got = NewestLuma(m);
  for (uint32_t y = 0; y < e.height; y++)
    if (memcmp(got.data() + (size_t)y * e.width, e.At(0, y), e.width)) return false;
  return true;
}

// If frame 4 fails, stoppedAt is 4 and three planes are kept; 0 means every frame decoded.
Played PlayThrough(MovieHandle* m) {
  Played p;
  for (uint32_t k = 1; k <= m->frames; k++) {
    if (DecodeFrame(m)) {
      p.stoppedAt = (int)k;
      break;
    }
    p.luma.push_back(NewestLuma(m));
    if (k < m->frames) AdvanceFrame(m);
  }
  return p;
}

// The folder is made once per process, so writing the same name again replaces the earlier file.
std::string WriteTempMovie(const std::vector<uint8_t>& bytes, const char* name) {
  static std::string dir;
  if (dir.empty()) {
    char pattern[] = "/tmp/qel-runtime-XXXXXX";
    const char* made = mkdtemp(pattern);
    dir = made ? made : "/tmp";
  }
  std::string path = dir + "/" + name;
  FILE* f = fopen(path.c_str(), "wb");
  if (f) {
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  return path;
}
