// Block layouts of the three qelmalloc builds. Every block is 32-byte aligned; the bytes just
// before the returned address say how to find the raw block again.
#pragma once
#include <stdint.h>
#include <string.h>

// qelutil layout: 32 spare bytes; p[-1] holds the offset o (1 to 32) back to the raw block.
enum { kSpareShort = 32, kSpareLong = 64 };

inline uint8_t* PlaceShortBlock(void* raw) {
  uintptr_t start = (uintptr_t)raw;
  uint32_t o = 32 - (uint32_t)(start % 32);
  uint8_t* p = (uint8_t*)raw + o;
  p[-1] = (uint8_t)o;
  return p;
}

inline void* ShortBlockStart(void* block) {
  uint8_t* p = (uint8_t*)block;
  return p - p[-1];
}

// zivomake and player layout: 64 spare bytes; o = 64 - (start mod 32) is 33 to 64, which leaves
// room below p for the offset (p[-1]), the source (p[-2]) and, for blocks from the host's
// allocator, the free routine captured when the block was made. The routine is kept as a
// pointer-sized field right below p - 8, so 64-bit test builds have room for it too.
enum { kSourceOwn = 0, kSourceHost = 3 };

inline uint8_t* PlaceLongBlock(void* raw, uint8_t source) {
  uintptr_t start = (uintptr_t)raw;
  uint32_t o = 64 - (uint32_t)(start % 32);
  uint8_t* p = (uint8_t*)raw + o;
  p[-1] = (uint8_t)o;
  p[-2] = source;
  return p;
}

inline void* LongBlockStart(void* block) {
  uint8_t* p = (uint8_t*)block;
  return p - p[-1];
}

inline uint8_t LongBlockSource(void* block) { return ((uint8_t*)block)[-2]; }

// The field sits at p - 8 on 32-bit builds (as the block layout says) and at p - 16 on 64-bit
// builds, where a pointer does not fit in the four bytes from p - 8.
inline uint8_t* LongBlockHookField(void* block) {
  return (uint8_t*)block - (sizeof(void*) == 4 ? 8 : 16);
}

template <typename Fn>
inline void StoreHook(void* block, Fn fn) {
  memcpy(LongBlockHookField(block), &fn, sizeof fn);
}

template <typename Fn>
inline Fn LoadHook(void* block) {
  Fn fn;
  memcpy(&fn, LongBlockHookField(block), sizeof fn);
  return fn;
}

// A size whose spare bytes would wrap 32-bit arithmetic is refused like 0 and -1.
inline bool AllocSizeRefused(uint32_t size, uint32_t spare) {
  return size == 0 || size == 0xFFFFFFFFu || size > 0xFFFFFFFFu - spare;
}
