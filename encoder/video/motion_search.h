// The analysis of a plane's 8x8 blocks: a motion vector for every block (a full search within
// +/-15 pixels of the reference reconstruction), then every block's candidate hull. Both stages
// run on the worker threads.
#pragma once
#include <stdint.h>

#include "encoder/video/block_candidates.h"

enum { kMotionRange = 15 };

// The reference plane's row sums the search bounds its offsets by: entry x of row y is the sum
// of the values x to x + 7 of row y, rows MotionRowSumsPitch(width) entries apart (entries past
// x = width - 8 are read but stand for no offset, so their values do not matter).
uint32_t MotionRowSumsPitch(uint32_t width);
// Rows 8 strip to 8 strip + 7 of the row sums of a plane (height rows), one item of a stage. A
// block's search reads the rows of the strips up to two from its own, and only a block that is
// not the same in source and reference is searched: when no strip in reach differs, the rows are
// left as they are.
void MotionRowSumsStrip(const uint8_t* reference, const uint8_t* source, uint32_t width,
                        uint32_t height, uint16_t* sums, uint32_t strip);

// The motion vector of block k of a plane (width x height, both multiples of 8, rows width bytes
// apart): the displacement of the reference block nearest to the source block, searched from
// (0, 0) outwards so that ties keep the nearer position. rowSums: the reference's, every strip
// made by MotionRowSumsStrip.
void MotionSearchBlock(const uint8_t* reference, const uint16_t* rowSums, const uint8_t* source,
                       uint32_t width, uint32_t height, uint32_t k, int32_t range, int8_t* mx,
                       int8_t* my);
// The same search summing every offset, the plain twin the fast search is held to (and taken for
// ranges above 15).
void FullMotionSearchBlock(const uint8_t* reference, const uint8_t* source, uint32_t width,
                           uint32_t height, uint32_t k, int32_t range, int8_t* mx, int8_t* my);

// Both steps for block k alone (a block's hull needs only its own vector), for a caller that
// spreads the blocks of several planes over the threads itself (and has made the row sums of
// every reference plane first; null on a keyframe).
void AnalyzeBlock(const uint8_t* reference, const uint16_t* rowSums, uint32_t height,
                  uint32_t width, BlockRecord* records, const uint8_t* source, bool keyframe,
                  const PlaneModel& m, const CandidateMask& mask, uint32_t k);
