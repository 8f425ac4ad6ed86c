// The plain versions of the block routines, and the choice of variant.
#include "encoder/video/block_ops.h"

#include <string.h>

#include "encoder/video/block_candidates.h"
#if defined(ENCODER_VIDEO_AVX2)
#include "encoder/video/block_ops_avx2.h"
#endif
#include "encoder/video/dct_error.h"
#include "encoder/video/frame_ops.h"
#include "platform/plat.h"

// The SSE2 variant (block_ops_sse2.cpp).
extern const EncoderDsp kDspSse2;

namespace {

inline uint32_t Abs(int32_t v) { return (uint32_t)(v < 0 ? -v : v); }

uint32_t PlainSad8x8(const uint8_t* a, const uint8_t* b) {
  uint32_t sum = 0;
  for (int i = 0; i < 64; i++) sum += Abs((int32_t)a[i] - b[i]);
  return sum;
}

uint32_t PlainSad16x16(const uint8_t* a, const uint8_t* b) {
  uint32_t sum = 0;
  for (int i = 0; i < 256; i++) sum += Abs((int32_t)a[i] - b[i]);
  return sum;
}

// Row by row, given up as soon as the partial sum passes the bound.
uint32_t PlainSadBounded(const uint8_t* plane, size_t pitch, const uint8_t* block,
                         uint32_t bound) {
  uint32_t sum = 0;
  for (int r = 0; r < 8; r++) {
    sum += Sad8(plane + r * pitch, block + 8 * r);
    if (sum > bound) return bound + 1;
  }
  return sum;
}

}  // namespace

uint32_t PlainSadUpscaled(const uint8_t half[64], const uint8_t area[256]) {
  uint32_t sum = 0;
  for (int i = 0; i < 16; i++)
    for (int j = 0; j < 16; j++) sum += Abs((int32_t)half[8 * (i / 2) + j / 2] - area[16 * i + j]);
  return sum;
}

uint64_t PlainEqualNeighbours(const uint8_t values[64]) {
  uint64_t bits = 0;
  for (uint32_t i = 0; i < 63; i++) bits |= (uint64_t)(values[i] == values[i + 1]) << i;
  return bits;
}

void PlainSadRow(const uint8_t* plane, size_t pitch, const uint8_t* block, uint32_t count,
                 uint32_t* sums) {
  for (uint32_t x = 0; x < count; x++) {
    uint32_t sum = 0;
    for (int r = 0; r < 8; r++) sum += Sad8(plane + x + r * pitch, block + 8 * r);
    sums[x] = sum;
  }
}

void PlainRowSums(const uint8_t* p, uint32_t count, uint16_t* out) {
  for (uint32_t i = 0; i < count; i++) {
    uint32_t sum = 0;
    for (uint32_t k = 0; k < 8; k++) sum += p[i + k];
    out[i] = (uint16_t)sum;
  }
}

uint32_t PlainMotionBounds(const uint16_t* sums, size_t pitch, const uint16_t rows[8],
                           uint32_t count, uint32_t lines, uint16_t (*bounds)[32], uint16_t* least) {
  uint32_t first = 0;
  for (uint32_t y = 0; y < lines; y++) {
    least[y] = UINT16_MAX;
    for (uint32_t i = 0; i < 32; i++) {
      uint32_t bound = 0;
      for (uint32_t r = 0; r < 8; r++) bound += Abs((int32_t)sums[(y + r) * pitch + i] - rows[r]);
      bounds[y][i] = (uint16_t)bound;
      if (i < count && bound < least[y]) least[y] = (uint16_t)bound;
    }
    if (least[y] < least[first]) first = y;
  }
  return first;
}

uint32_t PlainBoundsBelow(const uint16_t bounds[32], uint32_t limit) {
  uint32_t mask = 0;
  for (uint32_t i = 0; i < 32; i++) mask |= (uint32_t)(bounds[i] < limit) << i;
  return mask;
}

uint32_t PlainSadOpen(const uint8_t* row, size_t pitch, const uint8_t* block,
                      const uint16_t bounds[32], uint32_t open, uint32_t first, uint32_t best,
                      uint32_t* at) {
  for (uint32_t j = 0; j < 32 && best != 0; j++) {
    uint32_t i = (j + first) & 31;
    if (!(open >> i & 1) || bounds[i] >= best) continue;
    uint32_t sum = 0;
    for (int r = 0; r < 8; r++) sum += Sad8(row + i + r * pitch, block + 8 * r);
    if (sum < best) {
      best = sum;
      *at = i;
    }
  }
  return best;
}

uint64_t PlainLeastBytes(const uint8_t v[64], uint32_t* least) {
  uint32_t m = 255;
  for (uint32_t i = 0; i < 64; i++) m = v[i] < m ? v[i] : m;
  uint64_t mask = 0;
  for (uint32_t i = 0; i < 64; i++) mask |= (uint64_t)(v[i] == m) << i;
  *least = m;
  return mask;
}

void PlainRangeColumns(const uint8_t v[80], uint8_t out[64][16]) {
  for (uint32_t s = 0; s < 64; s++) {
    uint32_t low = v[s], high = v[s];
    for (uint32_t k = 0; k < 16; k++) {
      low = v[s + k] < low ? v[s + k] : low;
      high = v[s + k] > high ? v[s + k] : high;
      out[s][k] = (uint8_t)(high - low);
    }
  }
}

uint32_t PlainSadQuads(const uint8_t values[64], const uint8_t quads[256]) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < 256; i++) sum += Abs((int32_t)values[i / 4] - quads[i]);
  return sum;
}

namespace {

const EncoderDsp kDspPlain = {"plain", PlainSad8x8, PlainSad16x16, PlainSadBounded,
                               PlainChooseRunScan, PlainQuantise, PlainSadRow, PlainSadUpscaled,
                               PlainEqualNeighbours, PlainCoefficientSquares,
                               // the DCT candidate path
                               PlainCoefficientBits, PlainQuantiseStart, PlainQuantiseNext,
                               PlainForwardDctPixels, PlainForwardDctResidue, PlainDctTarget,
                               PlainDctError,
                               PlainDctPixels,
                               // the motion search's bounds and the run fills
                               PlainRowSums, PlainMotionBounds, PlainBoundsBelow,
                               PlainSadOpen, PlainLeastBytes, PlainRangeColumns, PlainSadQuads,
                               PlainSort64, PlainDownscale2x,
                               // the half-resolution areas' fill
                               PlainAreaMedian,
                               // the per-frame passes
                               PlainLumaRow, PlainAlphaRow, PlainChromaRow, PlainCountChanged,
                               // the run fill series
                               PlainRunFillStep,
                               // the pattern candidates' colours
                               WalkPatternColours,
                               // the per-frame passes' colour count
                               PlainCountColours,
                               // the run candidates' scans
                               PlainScanBlock, PlainUnscanBlock, PlainScanQuads,
                               CountRunBlockCosts, PlainRunFillStart};

// Short arrays (the runs of a run block) by insertion; longer ones (a block's or an area's
// values) by counting, which costs one pass and a walk over the 256 values.
void InsertionSort(uint8_t* v, uint32_t n) {
  for (uint32_t i = 1; i < n; i++) {
    uint8_t x = v[i];
    uint32_t j = i;
    for (; j > 0 && v[j - 1] > x; j--) v[j] = v[j - 1];
    v[j] = x;
  }
}

// Two stable passes over the low and the high four bits: sixteen counters a pass, where a count
// per value clears and walks 256 of them (the better choice only for long arrays).
void RadixSort(uint8_t* v, uint32_t n) {
  uint8_t tmp[256];
  uint32_t low[16] = {}, high[16] = {};
  for (uint32_t i = 0; i < n; i++) {
    low[v[i] & 15]++;
    high[v[i] >> 4]++;
  }
  uint32_t lowAt[16], highAt[16], a = 0, b = 0;
  for (uint32_t d = 0; d < 16; d++) {
    lowAt[d] = a;
    a += low[d];
    highAt[d] = b;
    b += high[d];
  }
  for (uint32_t i = 0; i < n; i++) tmp[lowAt[v[i] & 15]++] = v[i];
  for (uint32_t i = 0; i < n; i++) v[highAt[tmp[i] >> 4]++] = tmp[i];
}

void CountingSort(uint8_t* v, uint32_t n) {
  uint32_t counts[256] = {};
  for (uint32_t i = 0; i < n; i++) counts[v[i]]++;
  uint8_t* out = v;
  for (uint32_t x = 0; x < 256; x++) {
    memset(out, (int)x, counts[x]);
    out += counts[x];
  }
}

}  // namespace

void DiffBlock8x8(const uint8_t a[64], const uint8_t b[64], uint8_t out[64]) {
  for (int i = 0; i < 64; i++) out[i] = (uint8_t)(a[i] - b[i]);
}

uint32_t Sad8(const uint8_t* a, const uint8_t* b) {
  uint32_t sum = 0;
  for (int i = 0; i < 8; i++) sum += Abs((int32_t)a[i] - b[i]);
  return sum;
}

// Against the one value, by the table's sums when the value is a byte.
uint32_t SadToValue(const uint8_t* p, uint32_t n, uint32_t value) {
  if (value > 255 || (n != 64 && n != 256)) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < n; i++) sum += Abs((int32_t)p[i] - (int32_t)value);
    return sum;
  }
  uint8_t flat[256];
  memset(flat, (int)value, n);
  return n == 64 ? Dsp().sad8x8(p, flat) : Dsp().sad16x16(p, flat);
}

uint32_t SadConstant(const uint8_t block[64], uint32_t value) { return SadToValue(block, 64, value); }

void PlainSort64(uint8_t values[64]) { RadixSort(values, 64); }

void PlainDownscale2x(const uint8_t area[256], uint8_t half[64]) {
  for (int i = 0; i < 8; i++)
    for (int j = 0; j < 8; j++) {
      const uint8_t* p = area + 32 * i + 2 * j;
      uint32_t a = p[0], b = p[1], c = p[16], d = p[17];
      uint32_t lowAD = a < d ? a : d, highAD = a < d ? d : a;
      uint32_t lowBC = b < c ? b : c, highBC = b < c ? c : b;
      uint32_t second = lowAD > lowBC ? lowAD : lowBC, third = highAD < highBC ? highAD : highBC;
      half[8 * i + j] = (uint8_t)((second + third) >> 1);
    }
}

void SortBytes(uint8_t* values, uint32_t n) {
  if (n == 64) {
    Dsp().sort64(values);
  } else if (n <= 24) {
    InsertionSort(values, n);
  } else if (n <= 256) {
    RadixSort(values, n);
  } else {
    CountingSort(values, n);
  }
}

const EncoderDsp* EncoderDspInUse = &kDspPlain;

namespace {

#if defined(ENCODER_VIDEO_AVX2)
// The AVX2 variant: the SSE2 table with the kernels that have an AVX2 form. Made here, from a
// table that needs no start-up code, before the choice below (both in this file, in order).
EncoderDsp MakeDspAvx2() {
  EncoderDsp d = kDspSse2;
  d.name = "avx2";
  d.quantiseStart = Avx2QuantiseStart;
  d.quantiseNext = Avx2QuantiseNext;
  d.coefficientBits = Avx2CoefficientBits;
  d.dctError = Avx2DctError;
  d.dctPixels = Avx2DctPixels;
  d.motionBounds = Avx2MotionBounds;
  d.rowSums = Avx2RowSums;
  d.forwardDctPixels = Avx2ForwardDctPixels;
  d.forwardDctResidue = Avx2ForwardDctResidue;
  // The per-frame passes (frame_ops_avx2.cpp).
  d.lumaRow = Avx2LumaRow;
  d.alphaRow = Avx2AlphaRow;
  d.chromaRow = Avx2ChromaRow;
  d.countChanged = Avx2CountChanged;
  d.countColours = Avx2CountColours;
  // the run candidates
  d.chooseRunScan = Avx2ChooseRunScan;
  d.rangeColumns = Avx2RangeColumns;
  d.sort64 = Avx2Sort64;
  d.scanBlock = Avx2ScanBlock;
  d.unscanBlock = Avx2UnscanBlock;
  d.scanQuads = Avx2ScanQuads;
  d.runBlockCosts = Avx2RunBlockCosts;
  d.equalNeighbours = Avx2EqualNeighbours;
  d.sadQuads = Avx2SadQuads;
  d.areaMedian = Avx2AreaMedian;
  d.runFillStep = Avx2RunFillStep;
  d.runFillStart = Avx2RunFillStart;
  return d;
}
const EncoderDsp kDspAvx2 = MakeDspAvx2();
#endif

bool ChooseDsp() {
  uint32_t features = PlatCpuFeatures();
  if (features & PlatCpuSse2) EncoderDspInUse = &kDspSse2;
#if defined(ENCODER_VIDEO_AVX2)
  if (features & PlatCpuAvx2) EncoderDspInUse = &kDspAvx2;
#endif
  return true;
}

// Start-up's one look at the processor.
const bool s_chosen = ChooseDsp();

}  // namespace

uint32_t EncoderDspVariants(const EncoderDsp** variants) {
  variants[0] = &kDspPlain;
  variants[1] = &kDspSse2;
  uint32_t n = 2;
#if defined(ENCODER_VIDEO_AVX2)
  // Only where its kernels can run.
  if (PlatCpuFeatures() & PlatCpuAvx2) variants[n++] = &kDspAvx2;
#endif
  return n;
}
