// The analysis of a plane's 8x8 blocks: a motion vector for every block (a full search within
// +/-15 pixels of the reference reconstruction), then every block's candidate hull. Both stages
// run on the worker threads.
#pragma once
#include <stdint.h>

#include "encoder/video/block_candidates.h"

enum { kMotionRange = 15 };

// The motion vector of block k of a plane (width x height, both multiples of 8, rows width bytes
// apart): the displacement of the reference block nearest to the source block, searched from
// (0, 0) outwards so that ties keep the nearer position.
void MotionSearchBlock(const uint8_t* reference, const uint8_t* source, uint32_t width,
                       uint32_t height, uint32_t k, int32_t range, int8_t* mx, int8_t* my);
// The same search summing every offset, the plain twin the fast search is held to (and taken for
// ranges above 15).
void FullMotionSearchBlock(const uint8_t* reference, const uint8_t* source, uint32_t width,
                           uint32_t height, uint32_t k, int32_t range, int8_t* mx, int8_t* my);

// Both steps for block k alone (a block's hull needs only its own vector), for a caller that
// spreads the blocks of several planes over the threads itself.
void AnalyzeBlock(const uint8_t* reference, uint32_t height, uint32_t width, BlockRecord* records,
                  const uint8_t* source, bool keyframe, const PlaneModel& m,
                  const CandidateMask& mask, uint32_t k);
// Both stages over the plane; on a keyframe (reference null) every vector is (0, 0).
void AnalyzePlane(const uint8_t* reference, uint32_t height, uint32_t width, BlockRecord* records,
                  const uint8_t* source, bool keyframe, const PlaneModel& m,
                  const CandidateMask& mask);
