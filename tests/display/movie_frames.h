// Movies for the conversion entry's tests: a keyframe of random intra blocks, then frames in
// which only chosen 16x16 areas change (the rest is skipped blocks), so that the decoder's
// changed-block map has unchanged blocks; and the numpy model's case for a decoded frame.
#pragma once
#include <stdint.h>

#include <vector>

#include "codec/runtime/movie_runtime.h"
#include "tests/display/reference_cases.h"
#include "tests/encoder/video/video_fixture.h"

struct AreaMovieSpec {
  uint32_t width = 72, height = 40;   // partial blocks at the right and bottom edges
  uint32_t frames = 3;
  bool alpha = false;
  uint64_t seed = 5;
  // One sound track whose packets hold no sound; frame damagedSound's runs past the packet.
  bool sound = false;
  uint32_t damagedSound = 0;
  // A frame whose planes change nothing (every block skipped); the others are coded as without.
  uint32_t stillFrame = 0;
  // Frame k (from 1) changes area (ax, ay) when (ax + 2 * ay + k) % 3 == 0.
};

struct AreaMovie {
  std::vector<uint8_t> file;
  VideoGeometry g;
  // What each frame shows: Y and alpha (luminance plane size), Cr and Cb.
  std::vector<FixturePlane> y, cr, cb, alpha;
};

AreaMovie MakeAreaMovie(const AreaMovieSpec& spec);
bool AreaChanges(uint32_t frame, uint32_t ax, uint32_t ay);

// The movie opened from memory; null when it cannot be.
MovieHandle* OpenAreaMovie(const AreaMovie& movie, uint32_t flags);

// The model's case for frame k (from 1) of the movie: planes of the luminance plane's size,
// the coded rectangle, the destination (guard bytes of 64 on each side) and its flags.
struct CaseGeometry {
  uint32_t type, flags;             // the effective CopyFlags
  uint32_t x, y, w, h;              // coded rectangle
  uint32_t dx, dy;
  bool bottomUp;
  bool blocks;                      // the changed-block path, with the map given
  const uint8_t* map;
  uint32_t mapBytes;                // block count
};
ConversionCase AreaMovieCase(const AreaMovie& movie, uint32_t frame, bool withAlpha,
                             const CaseGeometry& c);

// A buffer of the case's size filled with its sentinel, 64-byte aligned; Destination() is where
// the case's destination starts.
struct CaseBuffer {
  std::vector<uint8_t> store;
  uint8_t* base;
  uint32_t size, offset;
  explicit CaseBuffer(const ConversionCase& c);
  uint8_t* Destination() { return base + offset; }
  std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(base, base + size); }
};

// Index of the first differing byte, or -1.
long FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
