// The Kestrix file layout: the 104-byte header, the bits of its words, and the small helpers every
// stage shares (little-endian loads, the frame time). Everything in the file is little-endian.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct KestrHeader {
  char magic[4];            // "KSX2" or "KSX4"
  uint32_t width;           // pixels
  uint32_t height;          // stored rows (the handle's copy holds output lines)
  uint32_t frames;          // frames of one pass, without the ring frame
  int32_t frameTime;        // > 0 ms per frame, < 0 minus the time in 1/100000 s, 0 none
  uint32_t fileFlags;       // KestrFlag*
  uint32_t trackInfo[7];    // not read
  uint32_t treesSize;       // bytes of the trees blob
  uint32_t nodeSizes[4];    // bytes reserved for the pattern, colour, pixel and type trees
  uint32_t trackWords[7];   // KestrTrack*; 0 = no such track
  uint32_t spare;
};

static_assert(sizeof(KestrHeader) == 104, "the header is 104 bytes");
static_assert(offsetof(KestrHeader, width) == 4, "header layout");
static_assert(offsetof(KestrHeader, frameTime) == 16, "header layout");
static_assert(offsetof(KestrHeader, fileFlags) == 20, "header layout");
static_assert(offsetof(KestrHeader, treesSize) == 52, "header layout");
static_assert(offsetof(KestrHeader, nodeSizes) == 56, "header layout");
static_assert(offsetof(KestrHeader, trackWords) == 72, "header layout");
static_assert(offsetof(KestrHeader, spare) == 100, "header layout");

enum {
  KestrFlagRing = 1,        // one extra frame leads from the last picture back to the first
  KestrFlagInterlaced = 2,  // stored row r on output line 2r
  KestrFlagDoubled = 4      // stored row r on output lines 2r and 2r + 1
};

enum : uint32_t {
  KestrTrackRateMask = 0x00FFFFFFu,
  KestrTrackDct = 1u << 26,
  KestrTrackFft = 1u << 27,
  KestrTrackStereo = 1u << 28,
  KestrTrackSixteen = 1u << 29,
  KestrTrackHasSound = 1u << 30,
  KestrTrackCompressed = 1u << 31
};

enum { KestrTrackCount = 7, KestrTreeCount = 4 };
enum { KestrPatternTree = 0, KestrColourTree = 1, KestrPixelTree = 2, KestrTypeTree = 3 };

// Bounds that keep every size derived from the header inside 32-bit arithmetic: a picture of at
// most 16384 x 16384 pixels, and no node array larger than a tree can use (131071 nodes, the most
// whose 1-child distances fit the 16-bit field in units of 8 bytes, plus three spare words).
enum : uint32_t {
  KestrMaxSide = 16384,
  KestrMaxTreeNodes = 131071,
  KestrMaxNodeBytes = (KestrMaxTreeNodes + 3) * 4
};

inline uint32_t KestrLoad32(const uint8_t* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

inline bool KestrIsVersion4(const KestrHeader& h) { return h.magic[3] == '4'; }

// Frame time in 1/100000 s: milliseconds times 100 when positive, minus the field when negative.
inline uint64_t KestrFrameTime100k(int32_t field) {
  if (field > 0) return (uint64_t)field * 100;
  return (uint64_t)(-(int64_t)field);
}

// The three ways stored rows reach output lines: bit 1 alone interlaced, bit 2 alone doubled,
// both or neither plain.
inline uint32_t KestrLineMode(uint32_t fileFlags) {
  return fileFlags & (KestrFlagInterlaced | KestrFlagDoubled);
}
