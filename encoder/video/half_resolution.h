// Half-resolution areas: a 16x16 area coded as one ScaledBlock, halved to 8x8, coded with one of
// the sub-types run, intra, fill, pattern or raw and doubled again by the decoder. The high-plane
// analysis lists each area's half-resolution candidates; after the 8x8 allocation the merge
// decides which areas are coded that way instead of as their four 8x8 blocks.
#pragma once
#include <stdint.h>

#include "encoder/video/bandwidth.h"
#include "encoder/video/block_candidates.h"

enum { kAreaHullPoints = 31 };

// Each output value is the mean, rounded down, of the two middle values of its 2x2 pixels.
void Downscale2x(const uint8_t area[256], uint8_t half[64]);
// Each value fills the 2x2 pixels it stands for.
void Upscale2x(const uint8_t half[64], uint8_t area[256]);
// The error of a half-resolution block against the 16x16 pixels it stands for.
uint32_t UpscaledSad(const uint8_t half[64], const uint8_t area[256]);
// Of an area against one value everywhere.
uint32_t SadConstant16(const uint8_t area[256], uint32_t value);
// The mean, rounded down, of the two middle values of an area (its fill).
uint32_t AreaMedian(const uint8_t area[256]);

// The candidates of every whole 16x16 area of a plane (rows width bytes apart), stored with two
// TypeCost and one SubTypeCost added. On a keyframe the reference is null.
void AnalyzeHighPlane(const PlaneModel& m, bool keyframe, const uint8_t* reference,
                      BlockRecord* areas, const uint8_t* source, uint32_t width, uint32_t height,
                      const CandidateMask& mask);

// The same for area k alone (areas are independent of one another and of the 8x8 analysis).
void AnalyzeArea(const PlaneModel& m, bool keyframe, const uint8_t* reference, BlockRecord* areas,
                 const uint8_t* source, uint32_t width, const CandidateMask& mask, uint32_t k);

// The planes of one frame as the merge sees them: each plane's size and its block and area records.
struct MergePlane {
  uint32_t width, height;
  BlockRecord* blocks;
  BlockRecord* areas;
  bool areasTakePart;  // false for the alpha plane, which is always coded in 8x8 blocks
};

// Appends to every area's hull the point that keeps its four blocks as allocated, allocates the
// budget (less what the blocks outside the areas take) over the areas of the planes that take
// part, and marks the block records of every area chosen at half resolution: the top-left block
// gets ScaledBlock with the area's parameter, bits and error, the top-right the sub-type, the two
// lower ones ScaledBlock. The area records of the planes taking part lie back to back from
// planes[0].areas; the scratch holds what AllocateBandwidthBySlope needs for their count.
void MergeMultiResPlanes(const MergePlane* planes, uint32_t planeCount, uint32_t budget,
                         const CandidateMask& mask, const AllocationScratch& scratch);
