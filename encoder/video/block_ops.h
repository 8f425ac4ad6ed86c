// Small block routines of the analysis: copies between planes and 64-byte blocks, differences,
// sums of absolute differences and the byte sort. The sums of absolute differences are the hot
// path of the whole encoder; they come in variants (plain C, SSE2, AVX2) behind one table that is
// filled once, and every variant gives the same result for the same input.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string.h>

// An 8x8 block of a plane (rows pitch bytes apart) to 64 contiguous bytes, and back; inline,
// as eight moves of 8 bytes cost less than the call.
inline void GetBlock8x8(const uint8_t* plane, size_t pitch, uint8_t block[64]) {
  for (int r = 0; r < 8; r++) memcpy(block + 8 * r, plane + r * pitch, 8);
}
inline void PutBlock8x8(const uint8_t block[64], uint8_t* plane, size_t pitch) {
  for (int r = 0; r < 8; r++) memcpy(plane + r * pitch, block + 8 * r, 8);
}
// a - b, byte by byte, modulo 256.
void DiffBlock8x8(const uint8_t a[64], const uint8_t b[64], uint8_t out[64]);

// Sum of absolute differences of 8 bytes.
uint32_t Sad8(const uint8_t* a, const uint8_t* b);
// Of n bytes (a block's 64, an area's 256 or any other count) against one value everywhere.
uint32_t SadToValue(const uint8_t* p, uint32_t n, uint32_t value);
uint32_t SadConstant(const uint8_t block[64], uint32_t value);
// Ascending sort of a short array.
void SortBytes(uint8_t* values, uint32_t n);

// A block's transform values laid out once for the quantiser, which then runs on them at the
// quantisers in increasing order (see QuantiseStart).
struct QuantiseInput {
  const int32_t* t;
  // Rows whose quotients were all 0 at the last call (they stay 0 at every coarser quantiser).
  uint32_t zeroRows;
  // Whether every |t| is below 2^30, so that the lanes hold everything four times over and each
  // quotient is the high half of its 64-bit sum.
  uint32_t scaled;
  // Whether the last call's quotients were all below 2^15 (the next ones are then too, and
  // saturating packs keep them whole).
  uint32_t small;
  // Per four values: |t| of the first two and of the last two in the even 32-bit lanes, and
  // the rounding terms (2^29 - 1, plus 1 for a negative t) of the first two and of the last two
  // as 64-bit lanes (each times 4 when scaled).
  alignas(16) uint32_t lanes[16][4][4];
  alignas(16) int16_t sign[64];  // 1, or -1 for a negative t
};

struct NarrowDequant;
struct DctTarget;

struct EncoderDsp {
  const char* name;
  // Of two 64-byte blocks.
  uint32_t (*sad8x8)(const uint8_t* a, const uint8_t* b);
  // Of two 256-byte (16x16) areas.
  uint32_t (*sad16x16)(const uint8_t* a, const uint8_t* b);
  // Of the 8x8 block of a plane against 64 contiguous bytes, as far as it can still matter:
  // the sum when it is at most bound, else bound + 1.
  uint32_t (*sadBounded)(const uint8_t* plane, size_t pitch, const uint8_t* block,
                         uint32_t bound);
  // The run block scan along which a block changes least (see ChooseRunScan).
  uint32_t (*chooseRunScan)(const uint8_t block[64]);
  // Transform values times 2^30 reciprocals, rounded as the quantiser rounds (see Quantise).
  void (*quantise)(const uint32_t* reciprocal, const int32_t t[64], int16_t out[64]);
  // Sums of absolute differences of an 8x8 block against the 8x8 areas of a plane at count
  // neighbouring positions of one row, starting at plane (the motion search's inner loop).
  void (*sadRow)(const uint8_t* plane, size_t pitch, const uint8_t* block, uint32_t count,
                 uint32_t* sums);
  // Of a half-resolution 8x8 block, each value doubled to the 2x2 pixels it stands for, against
  // a 256-byte (16x16) area.
  uint32_t (*sadUpscaled)(const uint8_t half[64], const uint8_t area[256]);
  // Bit i set where values[i] == values[i + 1], for i from 0 to 62 (bit 63 clear).
  uint64_t (*equalNeighbours)(const uint8_t values[64]);
  // Per 2x2 square of a transform block (square 4 (y / 2) + x / 2), the largest bit length of its
  // values' magnitudes (16 for -32768) and how many of them are not 0, the DC value left out.
  void (*coefficientSquares)(const int16_t block[64], uint8_t largest[16], uint8_t count[16]);

  // The DCT candidate path (block_candidates.cpp).
  // The bits of the coefficient code of a quantised block, as CoefficientBits counts them.
  uint64_t (*coefficientBits)(const int16_t block[64]);
  // The quantiser in two steps: quantiseStart lays out a block's values, then each
  // quantiseNext gives what quantise gives for them, as long as no reciprocal grows from one
  // call to the next, and returns what coefficientBits counts for the quantised block (the
  // reciprocals 16-byte aligned).
  void (*quantiseStart)(const int32_t t[64], QuantiseInput* in);
  uint64_t (*quantiseNext)(const uint32_t* reciprocal, QuantiseInput* in, int16_t out[64]);
  // The forward DCT of a pixel block and of a residue block (see ForwardDctPixels).
  void (*forwardDctPixels)(const uint8_t pixels[64], int32_t out[64]);
  void (*forwardDctResidue)(const int8_t residue[64], int32_t out[64]);
  // The error of a candidate, prediction + the inverse DCT against target, in two steps:
  // dctTarget lays out a block's prediction and target once, then dctError measures each
  // quantiser's block against them (see dct_error.h).
  void (*dctTarget)(const uint8_t prediction[64], const uint8_t target[64], DctTarget* t);
  uint32_t (*dctError)(const int16_t coefficients[64], const NarrowDequant* n, DctTarget* t);
  // The candidate's pixels, the inverse DCT alone.
  void (*dctPixels)(const int16_t coefficients[64], const NarrowDequant* n, uint8_t out[64]);
  // The motion search's lower bounds. rowSums: out[i] = p[i] + ... + p[i + 7] for i < count,
  // reading p[0, count + 7), out with room for count rounded up to 32 (the entries from count
  // on left undefined). motionBounds, for each y < lines: bounds[y][i] = the sum over r < 8 of
  // |sums[(y + r) pitch + i] - rows[r]| for i < 32 (sums of at most 2040 each), least[y] the
  // smallest of the first count (1 to 32, below 2^15 as every bound is); returns the first y whose least[y] is the least of
  // all (lines at least 1; least has room for lines rounded up to eight, the entries past the
  // last line left undefined). boundsBelow: bit i set where bounds[i] < limit, for i < 32
  // (bounds of at most 16320, as motionBounds makes them).
  void (*rowSums)(const uint8_t* p, uint32_t count, uint16_t* out);
  uint32_t (*motionBounds)(const uint16_t* sums, size_t pitch, const uint16_t rows[8],
                           uint32_t count, uint32_t lines, uint16_t (*bounds)[32], uint16_t* least);
  uint32_t (*boundsBelow)(const uint16_t bounds[32], uint32_t limit);
  // The offsets i of a row (bit i of open, from first (below 32) up, then from 0 up to first - 1)
  // whose bound is below the best sum so far are summed (the 8x8 block of the plane at row + i
  // against block); each sum below it becomes the best, with *at = i, and a sum of 0 ends the
  // walk. Returns the best sum.
  uint32_t (*sadOpen)(const uint8_t* row, size_t pitch, const uint8_t* block,
                      const uint16_t bounds[32], uint32_t open, uint32_t first, uint32_t best,
                      uint32_t* at);
  // The least of 64 bytes, and bit i set where v[i] is that least (the run fills' next cut).
  uint64_t (*leastBytes)(const uint8_t v[64], uint32_t* least);
  // out[s][k] = the largest less the smallest of v[s] to v[s + k], for k < 16 and s < 64 (v
  // holds 80 bytes).
  void (*rangeColumns)(const uint8_t v[80], uint8_t out[64][16]);
  // The sum over i < 64 of |values[i] - quads[4 i + k]| for k < 4.
  uint32_t (*sadQuads)(const uint8_t values[64], const uint8_t quads[256]);
  // Ascending sort of 64 values (a block's).
  void (*sort64)(uint8_t values[64]);
  // A 16x16 area halved (see Downscale2x).
  void (*downscale2x)(const uint8_t area[256], uint8_t half[64]);

  // The half-resolution areas' fill (area_median*.cpp): the mean, rounded down, of the values of
  // rank 127 and 128 of an area's 256.
  uint32_t (*areaMedian)(const uint8_t area[256]);

  // The per-frame passes (frame_ops.h). lumaRow and alphaRow: Y and alpha of w BGRA pixels.
  // chromaRow: Cr and Cb of the (w + 1) / 2 groups of two rows of w BGRA pixels. countChanged:
  // adds to histogram the bytes of p[0, n) that differ from previous by more than threshold and
  // returns how many.
  void (*lumaRow)(const uint8_t* bgra, uint32_t w, uint8_t* y);
  void (*alphaRow)(const uint8_t* bgra, uint32_t w, uint8_t* alpha);
  void (*chromaRow)(const uint8_t* top, const uint8_t* bottom, uint32_t w, uint8_t* cr,
                    uint8_t* cb);
  uint32_t (*countChanged)(const uint8_t* p, const uint8_t* previous, size_t n,
                           uint32_t threshold, uint32_t histogram[256]);
  // The run fill series' step (see RunFillSeriesNext and run_fill_step.h).
  uint32_t (*runFillStep)(struct RunFillSeries* series);

  // The pattern candidates' colours (block_candidates.h: PatternColours), from 64 sorted values.
  bool (*patternColours)(const uint8_t sorted[64], uint32_t* lo, uint32_t* hi);

  // The per-frame passes (frame_ops.h): the colour cost's count over plane[from, to). A byte
  // counts where it differs from the byte before it (plane[from - 1]; the plane's first byte
  // always differs) and, with a reference, from the reference's byte by more than 1. Adds the
  // counted bytes to histogram; returns how many.
  uint32_t (*countColours)(const uint8_t* plane, const uint8_t* reference, size_t from, size_t to,
                           uint32_t histogram[256]);
  // The run candidates' scans (run_fill.h: ScanBlock, UnscanBlock, ScanQuads), scan below 16.
  void (*scanBlock)(const uint8_t block[64], uint32_t scan, uint8_t scanned[64]);
  void (*unscanBlock)(const uint8_t scanned[64], uint32_t scan, uint8_t block[64]);
  void (*scanQuads)(const uint8_t area[256], uint32_t scan, uint8_t quads[256]);
  // The run block costs (run_fill.h: RunBlockCost) of count fills, from each one's equal
  // neighbours (as equalNeighbours gives them); equal and costs hold count rounded up to a
  // multiple of 4.
  void (*runBlockCosts)(const uint64_t* equal, uint32_t count, uint32_t colourCost, uint32_t runCost,
                        uint32_t* costs);
  // The run fill series' first fill (see RunFillSeriesStart, which sets the series' table).
  uint32_t (*runFillStart)(struct RunFillSeries* series, const uint8_t values[64]);
};

// The plain scan choice, quantiser, sums and bit lengths, which every variant must equal.
uint32_t PlainChooseRunScan(const uint8_t block[64]);
void PlainQuantise(const uint32_t* reciprocal, const int32_t t[64], int16_t out[64]);
void PlainCoefficientSquares(const int16_t block[64], uint8_t largest[16], uint8_t count[16]);
uint32_t PlainSadUpscaled(const uint8_t half[64], const uint8_t area[256]);
uint64_t PlainEqualNeighbours(const uint8_t values[64]);
void PlainSadRow(const uint8_t* plane, size_t pitch, const uint8_t* block, uint32_t count,
                 uint32_t* sums);
void PlainRowSums(const uint8_t* p, uint32_t count, uint16_t* out);
uint32_t PlainMotionBounds(const uint16_t* sums, size_t pitch, const uint16_t rows[8],
                           uint32_t count, uint32_t lines, uint16_t (*bounds)[32], uint16_t* least);
uint32_t PlainBoundsBelow(const uint16_t bounds[32], uint32_t limit);
uint32_t PlainSadOpen(const uint8_t* row, size_t pitch, const uint8_t* block,
                      const uint16_t bounds[32], uint32_t open, uint32_t first, uint32_t best,
                      uint32_t* at);
uint64_t PlainLeastBytes(const uint8_t v[64], uint32_t* least);
void PlainRangeColumns(const uint8_t v[80], uint8_t out[64][16]);
uint32_t PlainSadQuads(const uint8_t values[64], const uint8_t quads[256]);
void PlainSort64(uint8_t values[64]);
void PlainDownscale2x(const uint8_t area[256], uint8_t half[64]);
uint32_t PlainRunFillStep(struct RunFillSeries* series);
// On the kernels of the series' table (the plain and the SSE2 tables' first fill).
uint32_t PlainRunFillStart(struct RunFillSeries* series, const uint8_t values[64]);
uint32_t PlainAreaMedian(const uint8_t area[256]);
void PlainScanBlock(const uint8_t block[64], uint32_t scan, uint8_t scanned[64]);
void PlainUnscanBlock(const uint8_t scanned[64], uint32_t scan, uint8_t block[64]);
void PlainScanQuads(const uint8_t area[256], uint32_t scan, uint8_t quads[256]);
void CountRunBlockCosts(const uint64_t* equal, uint32_t count, uint32_t colourCost, uint32_t runCost,
                        uint32_t* costs);

// The DCT candidate path's plain kernels.
uint64_t PlainCoefficientBits(const int16_t block[64]);
void PlainQuantiseStart(const int32_t t[64], QuantiseInput* in);
uint64_t PlainQuantiseNext(const uint32_t* reciprocal, QuantiseInput* in, int16_t out[64]);
void PlainForwardDctPixels(const uint8_t pixels[64], int32_t out[64]);
void PlainForwardDctResidue(const int8_t residue[64], int32_t out[64]);

// The variant this processor runs: the plain one until start-up has looked at the processor
// (every variant gives the same results), read without a call on every use.
extern const EncoderDsp* EncoderDspInUse;
inline const EncoderDsp& Dsp() { return *EncoderDspInUse; }
// Every variant this build holds (for the test that compares them).
uint32_t EncoderDspVariants(const EncoderDsp** variants);

inline uint32_t Sad8x8(const uint8_t a[64], const uint8_t b[64]) { return Dsp().sad8x8(a, b); }
