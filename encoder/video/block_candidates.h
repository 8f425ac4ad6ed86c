// Every block's coding options: each candidate block type priced with the plane's cost model and
// measured against the source, reduced to the lower convex hull of bits against error and thinned
// to at most 32 points. The bandwidth allocation walks these hulls to spend a frame's budget.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "encoder/video/candidate_hull.h"
#include "encoder/video/plane_model.h"

enum { kHullPoints = 32 };

// A hull point's price and error side by side: the allocation reads both for every step.
struct HullPoint {
  int32_t bits;  // TypeCost included
  uint32_t error;
};

// One per 8x8 block, and one per 16x16 area (half-resolution options). Most hulls have one or a
// few points, so what every pass reads (the header, the chosen values, the first points with
// their types and parameters) sits in the record's first 128 bytes: two cache lines, where the
// separate arrays of before spread a one-point hull over four.
struct BlockRecord {
  uint32_t bitsToNext;  // bits from the current hull point to the next (allocation)
  uint8_t position;     // the hull point chosen so far
  uint8_t count;        // hull points, 0 to 32
  int8_t motionX, motionY;
  uint32_t chosenParameter, chosenBits, chosenError, chosenType;
  int16_t parameters[kHullPoints];
  uint8_t types[kHullPoints];
  HullPoint points[kHullPoints];
  uint32_t spare[2];
};
static_assert(sizeof(BlockRecord) == 384, "block records are 384 bytes");
static_assert(offsetof(BlockRecord, chosenType) == 20 && offsetof(BlockRecord, parameters) == 24 &&
                  offsetof(BlockRecord, types) == 88 && offsetof(BlockRecord, points) == 120,
              "the header, the chosen values and the first hull point in the first 128 bytes");

// Which block types (bit t for type t) and which half-resolution options (bits 3, 5, 6, 8 and 9
// for the sub-types, bit 15 for keeping an area's four blocks) the analysis may offer. Every
// option is allowed in a movie; tests narrow the choice to force a type. A block left with no
// option keeps Raw.
struct CandidateMask {
  uint32_t blockTypes;
  uint32_t areaTypes;
};
enum : uint32_t {
  kAllBlockTypes = 0x3FF,
  kKeepBlocksPoint = 15,
  kAllAreaTypes = (1u << 3) | (1u << 5) | (1u << 6) | (1u << 8) | (1u << 9) | (1u << 15),
};

// What the analysis of one 8x8 block starts from. On a keyframe only the source is used.
struct BlockInputs {
  const uint8_t* source;      // 64 bytes
  const uint8_t* prediction;  // the reference at the block's motion vector
  const uint8_t* residue;     // source - prediction, modulo 256
  const uint8_t* colocated;   // the reference at the block's own place
  bool keyframe;
};

// All candidates of a block, reduced to their lower hull; returns the count. A candidate with
// more bits than one of error 0 cannot be on the hull, so it is left out before its error is
// measured.
uint32_t BuildBlockCandidates(BlockCandidate* list, const BlockInputs& in, const PlaneModel& m,
                              const CandidateMask& mask);
// The same from every candidate, each measured: the plain twin.
uint32_t PlainBuildBlockCandidates(BlockCandidate* list, const BlockInputs& in, const PlaneModel& m,
                                   const CandidateMask& mask);
// BuildBlockCandidates, thinned to 32 and stored with TypeCost added; returns the hull count.
uint32_t FillBlockRecord(BlockRecord* record, const BlockInputs& in, const PlaneModel& m,
                         const CandidateMask& mask);

// Stores a list as a record's hull, adding extraBits to every point.
void StoreHull(BlockRecord* record, const BlockCandidate* list, uint32_t n, int32_t extraBits);

// ---- Pieces shared with the half-resolution areas and the plane encoder ----------------------

// The two colours of a pattern, from the 64 values sorted; false when all are equal (the
// variant in use: EncoderDsp::patternColours).
bool PatternColours(const uint8_t sorted[64], uint32_t* lo, uint32_t* hi);
// The same by a walk over the splits with the medians' places known: the plain variant's.
bool WalkPatternColours(const uint8_t sorted[64], uint32_t* lo, uint32_t* hi);
// The same, each median's place among the values found by a binary search: the plain twin.
bool PlainPatternColours(const uint8_t sorted[64], uint32_t* lo, uint32_t* hi);
// Each pixel takes lo when it is strictly nearer to lo than to hi, else hi.
void PaintPattern(const uint8_t block[64], uint32_t lo, uint32_t hi, uint8_t out[64]);

// How a candidate's reconstruction (raster order) is measured against what it stands for: the
// source block itself, or for a half-resolution area the 16x16 pixels the block is doubled onto.
typedef uint32_t (*BlockMeasure)(const uint8_t block[64], const void* context);

// The candidate families that exist at both resolutions. Each appends to list and returns how
// many it appended.
// Pattern: at most one, from the block's 64 values sorted.
uint32_t PatternCandidate(BlockCandidate* list, const uint8_t block[64], const uint8_t sorted[64],
                          const PlaneModel& m, BlockMeasure measure, const void* context);
// Run: the chosen scan, every tolerance that changes the fill, reduced to the Pareto front,
// measured against the block itself, or with an area against the 16x16 pixels (256 bytes) the
// block is doubled onto.
uint32_t RunCandidates(BlockCandidate* list, const uint8_t block[64], const PlaneModel& m,
                       const uint8_t* area);
// Intra DCT: quantisers 0 to 15 while some AC value survives. A null measure measures against
// the block itself.
uint32_t IntraCandidates(BlockCandidate* list, const uint8_t block[64], const PlaneModel& m,
                         BlockMeasure measure, const void* context);

// Residue: one candidate after every event of the block's residue code (a refinement bit of 1, or
// a value becoming significant with its sign) as the decoder would read it, until the error
// reaches 0 or the events their limit of 128.
uint32_t ResidueCandidates(BlockCandidate* list, const BlockInputs& in, const PlaneModel& m);
// The same by writing the code and reading it back: the plain twin.
uint32_t PlainResidueCandidates(BlockCandidate* list, const BlockInputs& in, const PlaneModel& m);

// The filled block of a run candidate's parameter (scan x 256 + tolerance), in raster order.
void RunCandidateBlock(const uint8_t block[64], uint32_t parameter, uint8_t out[64]);
