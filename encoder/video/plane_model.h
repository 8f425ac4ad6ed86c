// The per-plane cost model: what the analysis charges, in 1/256 bit, for each kind of value a
// block puts into the plane bitstream. Seven costs are learned from the bits the plane encoder
// really spent over the last four frames; the colour cost is estimated afresh for every frame
// from the plane's entropy and corrected by what the previous frame's colours really cost.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "codec/video/bundles.h"

// One learned cost's history: bounds, then the four newest frames' bit totals and value counts
// (newest first).
struct CostHistory {
  uint32_t minimum, maximum;
  uint32_t bits[4];
  uint32_t counts[4];
};

// The colour estimate's state: bounds and the correction carried from frame to frame.
struct ColourEstimate {
  uint32_t minimum, maximum;
  uint32_t correction;  // signed in effect: the measured cost of a colour less the estimate
  uint32_t applied;     // the correction this frame's ColourCost carries
  uint32_t count;
};

struct PlaneModel {
  uint32_t TypeCost;     // a block-type symbol, charged to every 8x8 block
  uint32_t SubTypeCost;  // a sub-type symbol of a half-resolution area
  uint32_t ColourCost;   // one 8-bit colour value
  uint32_t PatternCost;  // the eight pattern bytes of a two-colour block
  uint32_t MotionCost;   // one motion vector
  uint32_t IntraDcCost;
  uint32_t InterDcCost;
  uint32_t RunCost;      // one run length of a run block
  CostHistory typeHistory, subTypeHistory;
  ColourEstimate colour;
  CostHistory patternHistory, motionHistory, intraDcHistory, interDcHistory, runHistory;
};
static_assert(sizeof(PlaneModel) == 83 * 4, "the model is 83 u32 fields");

enum PlaneModelKind { ModelLuma, ModelChroma, ModelAlpha };

// The defaults a new movie starts from; the eight costs are 0 until UpdatePlaneModel.
void PlaneModelDefaults(PlaneModel* m, PlaneModelKind kind);

// Recomputes the seven learned costs from their histories, then ages the histories by a frame
// (the newest place keeps its values until the next plane's statistics overwrite it).
void UpdatePlaneModel(PlaneModel* m);

// Bytes that an ideal entropy coder needs for the histogram's values (each symbol costing at most
// 32 bits), rounded to the nearest byte with ties to even.
uint32_t EntropyBytes(const uint32_t histogram[256], uint32_t total);

// log2 with nothing but exact IEEE operations, so that every build and library gets the same
// bits (the colour cost, and with it the output, depends on them). x must be positive.
double EncoderLog2(double x);

// Sets ColourCost for this frame from the bytes of the plane that a colour would have to carry:
// those that differ from the byte before and, when a reference is given (not a keyframe), also
// from the reference byte at the same place by more than 1.
void EstimateColourCost(const uint8_t* plane, PlaneModel* m, const uint8_t* reference,
                        uint32_t width, uint32_t height);
// The same in two steps, so that a plane can be counted in stretches side by side: the bytes of
// plane[from, to) that count (the byte before from being the one it follows), added to histogram,
// and their number; then the cost from the histogram of the whole plane.
uint32_t CountCostedColours(const uint8_t* plane, const uint8_t* reference, size_t from, size_t to,
                            uint32_t histogram[256]);
void SetColourCost(PlaneModel* m, const uint32_t histogram[256], uint32_t counted);

// What the plane encoder measured for one plane: each value stream's values and bits.
struct PlaneStreamStats {
  uint32_t values[kBundleCount];
  uint64_t bits[kBundleCount];
};

// Takes one plane's measurements into the newest place of the histories (streams with too few
// values leave the previous frame's there) and the colour stream's into the colour correction.
void PlaneModelTakeStatistics(PlaneModel* m, const PlaneStreamStats& stats);

// After the frame: turns the colour stream's measured bits into the correction for the next frame.
void FinishColourCorrection(PlaneModel* m);
