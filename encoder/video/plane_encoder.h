// The plane encoder: turns the chosen coding of every block of a plane (the hull points the
// allocation picked, with the half-resolution areas the merge marked) into the plane bitstream
// the decoder reads, and builds the reconstruction exactly as the decoder will see it: the
// reference of the next frame.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "encoder/video/block_candidates.h"
#include "encoder/video/plane_model.h"

// The most bytes a plane bitstream of this size can take, whatever its blocks (width and height
// multiples of 8).
size_t PlaneOutputBound(uint32_t width, uint32_t height);
// Scratch EncodePlane needs for a plane of this size.
size_t EncodePlaneWorkBytes(uint32_t width, uint32_t height);

struct PlaneBuffers {
  uint8_t* reconstruction;   // written: the plane as the decoder will show it
  const uint8_t* reference;  // the previous reconstruction; null on a keyframe
  const uint8_t* source;
  uint32_t width, height;    // multiples of 8; every plane's rows are width bytes apart
};

// Writes the plane bitstream into output (zero-padded to a whole word) and takes the value
// streams' bits into the model's statistics. Returns the bytes written, or 0 when a record asks
// for something that cannot be coded or the output or work area (8-byte aligned) is too small.
uint32_t EncodePlane(const PlaneBuffers& plane, const BlockRecord* records, uint8_t* output,
                     size_t outputCapacity, uint8_t* work, size_t workBytes, PlaneModel* model);
