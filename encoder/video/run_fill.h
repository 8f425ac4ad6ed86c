// Run blocks from the encoder's side: the choice of scan, the fill of a scanned block with runs of
// near-equal values (each run taking its median), and the split of the filled values into the
// runs a RunBlock carries. The cost estimate and the plane encoder use the one split, so what is
// priced is what is written.
#pragma once
#include <stdint.h>

// The scan along which the block (raster order) changes least; the earlier scan on a tie.
uint32_t ChooseRunScan(const uint8_t block[64]);
// The block read in a scan order, and put back from it.
void ScanBlock(const uint8_t block[64], uint32_t scan, uint8_t scanned[64]);
void UnscanBlock(const uint8_t scanned[64], uint32_t scan, uint8_t block[64]);
// Of a 16x16 area, the four pixels each value of its half-resolution block stands for, in the
// scan's order of those values: quads[4 p + k] is pixel k (top left, top right, bottom left,
// bottom right) of the block's value scanned to p.
void ScanQuads(const uint8_t area[256], uint32_t scan, uint8_t quads[256]);

// Cuts the values into runs of at most 16 whose range stays within the tolerance and fills each
// with its median. Returns the smallest range above the tolerance met at a cut (256 when no run
// was cut by the tolerance): the next tolerance that can change the result.
uint32_t MedianRunFill(const uint8_t values[64], uint32_t tolerance, uint8_t filled[64]);
// The same walked value by value: the plain twin.
uint32_t PlainMedianRunFill(const uint8_t values[64], uint32_t tolerance, uint8_t filled[64]);

// The fills the run candidates make: one block's values at every tolerance that changes the
// fill, in rising order (0 first, then each tolerance the last fill returned), each what
// MedianRunFill gives. A step redoes only the runs the new tolerance lengthens and those after
// them up to the first start of the last fill that stays a start.
struct RunFillSeries {
  alignas(16) uint8_t values[80];  // the block's, and 16 behind them for whole loads
  alignas(16) uint8_t filled[80];  // the fill at tolerance, and 16 behind it for whole stores
  alignas(16) uint8_t cuts[64];    // per start of the fill: its cut less 1 (255: none); stale elsewhere
  uint32_t tolerance;     // of the fill
  uint32_t next;          // the next tolerance that changes it (256: none)
  uint64_t starts;        // bit s: a run of the fill starts at s
  uint64_t due;           // the starts whose runs the next tolerance lengthens
  uint64_t equal;         // bit i: filled[i] == filled[i + 1], for i from 0 to 62
  const struct EncoderDsp* dsp;
  // columns[s][k], the range of the values s to s + k.
  alignas(16) uint8_t columns[64][16];
};
// The fill at tolerance 0; returns the next tolerance. The series runs on the kernels of dsp
// (those in use when null).
uint32_t RunFillSeriesStart(RunFillSeries* series, const uint8_t values[64],
                            const struct EncoderDsp* dsp = nullptr);
// The fill at the tolerance the last call returned (below 256); returns the next one.
uint32_t RunFillSeriesNext(RunFillSeries* series);
// One fill at any tolerance, as MedianRunFill makes it (which calls this), on the kernels of dsp
// (those in use when null).
uint32_t RunFillAt(const uint8_t values[64], uint32_t tolerance, uint8_t filled[64],
                   const struct EncoderDsp* dsp = nullptr);

// The runs of 64 values as a RunBlock codes them: repeat runs (one colour) and literal runs, each
// 1 to 16 long, the runs ending at position 63 or 64; a value left at 63 is coded on its own.
struct RunSplit {
  uint32_t count;
  uint8_t start[64], length[64];
  bool repeat[64];
  bool lastSingle;
};
void SplitRuns(const uint8_t values[64], RunSplit* split);

// Bits (1/256 bit) of the runs' colours and run lengths: colourCost per colour, runCost plus one
// run bit per run (from counts of the masks of groups and singles, run_cost_masks.h, by the
// kernel in use: EncoderDsp::runBlockCosts).
uint32_t RunBlockCost(uint32_t colourCost, const uint8_t values[64], uint32_t runCost);
// The same, counted run by run: the plain twin.
uint32_t PlainRunBlockCost(uint32_t colourCost, const uint8_t values[64], uint32_t runCost);
