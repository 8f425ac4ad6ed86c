// The plane encoder: turns the chosen coding of every block of a plane (the hull points the
// allocation picked, with the half-resolution areas the merge marked) into the plane bitstream
// the decoder reads, and builds the reconstruction exactly as the decoder will see it: the
// reference of the next frame.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "encoder/video/block_candidates.h"
#include "encoder/video/plane_model.h"
#include "encoder/video/plane_writer.h"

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

// The same in three steps, so that the block rows of a plane can be coded side by side: start
// (false where EncodePlane gives 0 for the sizes or the work area), code every row (in any order,
// on any threads: a row writes only its own slots and its own pixels, a half-resolution area's
// lower half included), then finish on one thread, which puts the rows together in order and
// gives what EncodePlane gives. A row whose first InterDC value turns out to open a portion is
// coded again there, with the limit that value needs.
struct PlaneRowResult {
  uint32_t count[kBundleCount];  // values put into each bundle
  uint64_t bits;                 // block data bits
  bool failed;
};

struct PlaneEncoding {
  PlaneBuffers plane;
  const BlockRecord* records;
  PlaneWriter writer;  // its value arrays hold row r's values from r x (values a row) on
  uint8_t* rowData;    // each row's block data, a row's bound apart
  PlaneRowResult* rows;
  uint32_t perRow[kBundleCount];  // each bundle's values a block row at most
};

bool StartPlaneEncoding(PlaneEncoding* e, const PlaneBuffers& plane, const BlockRecord* records,
                        uint8_t* work, size_t workBytes);
// limitFirstInterDc: false, except when finishing codes a row again.
void EncodePlaneRow(PlaneEncoding* e, uint32_t row, bool limitFirstInterDc);
uint32_t FinishPlaneEncoding(PlaneEncoding* e, uint8_t* output, size_t outputCapacity,
                             PlaneModel* model);
