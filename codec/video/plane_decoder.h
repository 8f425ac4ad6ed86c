// What the block decoders share while one plane is decoded.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "codec/video/bitreader.h"
#include "codec/video/bundles.h"
#include "codec/video/plane.h"

struct PlaneDecoder {
  BitReader bits;
  PlaneBundles bundles;
  uint8_t* dst;
  const uint8_t* ref;
  uint32_t width, height;
  size_t pitch;
  DirtyMap* dirty;
  uint32_t dirtyShift;  // block coordinates to map coordinates: 1 (luminance, alpha) or 0 (chroma)
};

// The block types and the ScaledBlock's sub-types.
enum BlockType : uint32_t {
  SkipBlock = 0,
  ScaledBlock = 1,
  MotionBlock = 2,
  RunBlock = 3,
  ResidueBlock = 4,
  IntraBlock = 5,
  FillBlock = 6,
  InterBlock = 7,
  PatternBlock = 8,
  RawBlock = 9,
};

// Decodes the block row whose top pixel row is y from the left, the block types taken from their
// bundle; a ScaledBlock covers 16 pixels of width, any other block 8.
void DecodeBlockRow(PlaneDecoder& d, uint32_t y);
