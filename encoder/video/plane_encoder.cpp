// Pass 1 walks each block row in the decoder's order, hands each block's values to the row's part
// of the bundles and its direct bits to the row's block data, and reconstructs it by the decoder's
// rules; the rows are independent of one another until they are put together in order. Pass 2
// (the plane writer) writes the code tables, the rows' portions and the block data.
#include "encoder/video/plane_encoder.h"

#include <string.h>

#include "codec/video/idct.h"
#include "codec/video/plane_decoder.h"
#include "codec/video/tables.h"
#include "encoder/video/block_ops.h"
#include "encoder/video/coefficient_writer.h"
#include "encoder/video/forward_dct.h"
#include "encoder/video/half_resolution.h"
#include "encoder/video/run_fill.h"

namespace {

// Bits a block can take at most: a DCT block whose 63 coefficients are all significant, each
// with 15 magnitude bits (the most the code has), with every list bit of 15 planes, its DC, the
// offsets and the quantiser. The other types need less (a raw block 903 bits, a residue 1750).
const size_t kBlockBytesBound = 288;
// Per block row, the portion headers of nine bundles; per plane, the code tables and padding.
const size_t kRowBytesBound = 48, kPlaneBytesBound = 512;
// The first InterDC value of a portion is a 10-bit magnitude and a sign.
const int16_t kFirstInterDcLimit = 1023;

size_t Align8(size_t v) { return (v + 7) & ~(size_t)7; }

size_t BlockDataBytes(uint32_t width, uint32_t height) {
  return (size_t)(width / 8) * (height / 8) * kBlockBytesBound;
}

// One block row being coded: its values and its block data go into the row's own slots of the
// plane's arrays, so that rows can be coded side by side.
struct Encoder {
  const PlaneBuffers* plane;
  int16_t* values[kBundleCount];
  uint32_t count[kBundleCount], capacity[kBundleCount];
  BitWriter bits;
  bool limitFirstInterDc;  // the row's first InterDC value opens a portion
  bool overflow;

  void Value(uint32_t id, int32_t v) {
    if (count[id] == capacity[id]) {
      overflow = true;
      return;
    }
    values[id][count[id]++] = (int16_t)v;
  }
  // n copies of one value.
  void Values(uint32_t id, int32_t v, uint32_t n) {
    if (n > capacity[id] - count[id]) {
      overflow = true;
      return;
    }
    int16_t* to = values[id] + count[id];
    for (uint32_t k = 0; k < n; k++) to[k] = (int16_t)v;
    count[id] += n;
  }
  BitWriter& Bits() { return bits; }
  const uint8_t* Ref(int32_t x, int32_t y) const {
    return plane->reference + (size_t)y * plane->width + x;
  }
  uint8_t* Out(uint32_t x, uint32_t y) const {
    return plane->reconstruction + (size_t)y * plane->width + x;
  }
};

// A prediction's offsets, checked to keep the source inside the reference.
bool Offsets(Encoder& e, uint32_t x, uint32_t y, const BlockRecord& r, const uint8_t** prediction) {
  int32_t sx = (int32_t)x + r.motionX, sy = (int32_t)y + r.motionY;
  if (!e.plane->reference || sx < 0 || sy < 0 || sx + 8 > (int32_t)e.plane->width ||
      sy + 8 > (int32_t)e.plane->height)
    return false;
  e.Value(BundleXOffsets, r.motionX);
  e.Value(BundleYOffsets, r.motionY);
  *prediction = e.Ref(sx, sy);
  return true;
}

// Runs of a block read in a scan: the scan, a run bit per run, the run lengths and the colours.
// With room for a block's runs, and for its colours and a run's 16 more, one pass over the runs
// gathers the run bits (put together after it) and writes each run's length and 16 colours,
// counting the colours it has (one for a repeat): no branch asks which kind a run is or how long.
void PutRuns(Encoder& e, const uint8_t block[64], uint32_t parameter, uint8_t out[64]) {
  uint32_t scan = (parameter >> 8) & 15;
  uint8_t scanned[64], filled[80];
  ScanBlock(block, scan, scanned);
  // At tolerance 0 every run is of equal values, each its own median: the fill is the block as
  // it is (most run blocks chosen are lossless ones), and so is what the decoder shows.
  if ((parameter & 255) == 0) {
    memcpy(filled, scanned, 64);
    memcpy(out, block, 64);
  } else {
    MedianRunFill(scanned, parameter & 255, filled);
    UnscanBlock(filled, scan, out);
  }
  memset(filled + 64, 0, 16);
  RunSplit split;
  SplitRuns(filled, &split);
  uint32_t &runs = e.count[BundleRuns], &colours = e.count[BundleColours];
  if (split.count > e.capacity[BundleRuns] - runs ||
      e.capacity[BundleColours] - colours < 64 + 16) {
    PutBits(e.Bits(), scan, 4);
    for (uint32_t k = 0; k < split.count; k++) {
      PutBits(e.Bits(), split.repeat[k] ? 1 : 0, 1);
      e.Value(BundleRuns, split.length[k] - 1);
      uint32_t n = split.repeat[k] ? 1 : split.length[k];
      for (uint32_t j = 0; j < n; j++) e.Value(BundleColours, filled[split.start[k] + j]);
    }
    if (split.lastSingle) e.Value(BundleColours, filled[63]);
    return;
  }
  int16_t *lengths = e.values[BundleRuns] + runs, *to = e.values[BundleColours] + colours;
  uint64_t repeats = 0;
  uint32_t n = 0;
  for (uint32_t k = 0; k < split.count; k++) {
    repeats |= (uint64_t)split.repeat[k] << k;
    lengths[k] = (int16_t)(split.length[k] - 1);
    uint8_t from[16];
    int16_t wide[16];
    memcpy(from, filled + split.start[k], 16);
    for (uint32_t j = 0; j < 16; j++) wide[j] = from[j];
    memcpy(to + n, wide, sizeof wide);
    n += split.repeat[k] ? 1 : split.length[k];
  }
  to[n] = filled[63];
  runs += split.count;
  colours += n + (split.lastSingle ? 1 : 0);
  uint32_t first = split.count < 32 ? split.count : 32;
  PutBits(e.Bits(), scan, 4);
  PutBits(e.Bits(), (uint32_t)repeats, first);
  PutBits(e.Bits(), (uint32_t)(repeats >> first), split.count - first);
}

// Two colours; the second always marks at most 32 pixels.
void PutPattern(Encoder& e, const uint8_t block[64], uint32_t parameter, uint8_t out[64]) {
  uint32_t lo = parameter & 255, hi = (parameter >> 8) & 255;
  PaintPattern(block, lo, hi, out);
  bool tookLo[64];
  uint32_t loCount = 0;
  for (int i = 0; i < 64; i++) {
    int32_t dl = (int32_t)block[i] - (int32_t)lo, dh = (int32_t)block[i] - (int32_t)hi;
    tookLo[i] = (dl < 0 ? -dl : dl) < (dh < 0 ? -dh : dh);
    loCount += tookLo[i];
  }
  bool markHi = loCount > 31;
  e.Value(BundleColours, markHi ? lo : hi);
  e.Value(BundleColours, markHi ? hi : lo);
  for (int v = 0; v < 8; v++) {
    uint32_t row = 0;
    for (int u = 0; u < 8; u++) row |= (uint32_t)(tookLo[8 * v + u] != markHi) << u;
    e.Value(BundlePatterns, (int32_t)row);
  }
}

// An intra block's DC, coefficients and quantiser; false when they cannot be coded.
bool PutIntra(Encoder& e, const uint8_t block[64], uint32_t q, int16_t c[64]) {
  int32_t t[64];
  ForwardDctPixels(block, t);
  QuantiseIntra(q, t, c);
  e.Value(BundleIntraDC, c[0]);
  if (!WriteCoefficients(c, e.Bits())) return false;
  PutBits(e.Bits(), q, 4);
  return true;
}

// The prediction as a block, and the block's difference from it.
void Predict(const uint8_t block[64], const uint8_t* prediction, size_t pitch,
             uint8_t predicted[64], uint8_t difference[64]) {
  GetBlock8x8(prediction, pitch, predicted);
  DiffBlock8x8(block, predicted, difference);
}

bool PutResidue(Encoder& e, const uint8_t block[64], const uint8_t* prediction, size_t pitch,
                uint32_t limit, uint8_t out[64]) {
  uint8_t predicted[64], difference[64];
  Predict(block, prediction, pitch, predicted, difference);
  // The code only as far as the decoder reads it with this limit, and what it sees.
  PutBits(e.Bits(), limit, 7);
  int8_t seen[64];
  WriteCutResidue((const int8_t*)difference, limit, e.Bits(), seen);
  for (int i = 0; i < 64; i++) out[i] = (uint8_t)(predicted[i] + (uint8_t)seen[i]);
  return true;
}

bool PutInter(Encoder& e, const uint8_t block[64], const uint8_t* prediction, size_t pitch,
              uint32_t q, uint8_t out[64]) {
  uint8_t predicted[64], difference[64];
  Predict(block, prediction, pitch, predicted, difference);
  int32_t t[64];
  ForwardDctResidue((const int8_t*)difference, t);
  int16_t c[64];
  QuantiseInter(q, t, c);
  // A flat residue of -128 quantises to -1024, which a portion's first value cannot carry: it
  // is coded as -1023 and reconstructed from that.
  if (e.limitFirstInterDc && e.count[BundleInterDC] == 0 && c[0] < -kFirstInterDcLimit)
    c[0] = -kFirstInterDcLimit;
  e.Value(BundleInterDC, c[0]);
  if (!WriteCoefficients(c, e.Bits())) return false;
  PutBits(e.Bits(), q, 4);
  InverseDctAdd(c, q, out, 8, predicted, 8);
  return true;
}

// The types that exist at both resolutions and code their 8x8 pixels alone: run, fill, pattern
// and raw. False for any other type.
bool PutPixels(Encoder& e, uint32_t type, const uint8_t block[64], uint32_t parameter,
               uint8_t out[64]) {
  switch (type) {
    case RunBlock:
      PutRuns(e, block, parameter, out);
      return true;
    case FillBlock:
      e.Value(BundleColours, (int32_t)(parameter & 255));
      memset(out, (int)(parameter & 255), 64);
      return true;
    case PatternBlock:
      PutPattern(e, block, parameter, out);
      return true;
    case RawBlock:
      for (int i = 0; i < 64; i++) e.Value(BundleColours, block[i]);
      memcpy(out, block, 64);
      return true;
    default:
      return false;
  }
}

// The top-left block of a 16x16 area coded at half resolution; writes the whole area.
bool PutScaled(Encoder& e, uint32_t x, uint32_t y, uint32_t subType, uint32_t parameter) {
  const PlaneBuffers& p = *e.plane;
  uint8_t area[256], half[64], rebuilt[64], doubled[256];
  for (int r = 0; r < 16; r++) memcpy(area + 16 * r, p.source + (size_t)(y + r) * p.width + x, 16);
  Downscale2x(area, half);
  e.Value(BundleSubBlockTypes, (int32_t)subType);
  if (subType == IntraBlock) {
    int16_t c[64];
    if (!PutIntra(e, half, parameter & 15, c)) return false;
    InverseDctDoubled(c, parameter & 15, e.Out(x, y), p.width);
    return true;
  }
  if (!PutPixels(e, subType, half, parameter, rebuilt)) return false;
  Upscale2x(rebuilt, doubled);
  for (int r = 0; r < 16; r++) memcpy(e.Out(x, y + r), doubled + 16 * r, 16);
  return true;
}

// Skipped blocks bx to bx + n - 1 of block row by: their pixels of the reference. A few blocks
// are copied a block at a time, in copies of a known size; a longer stretch a pixel row at a
// time, where a call pays for itself.
void CopySkipped(const PlaneBuffers& p, uint32_t bx, uint32_t by, uint32_t n) {
  size_t at = (size_t)8 * by * p.width + 8 * bx, pitch = p.width;
  const uint8_t* from = p.reference + at;
  uint8_t* to = p.reconstruction + at;
  if (n < 4) {
    for (uint32_t k = 0; k < n; k++)
      for (uint32_t row = 0; row < 8; row++)
        memcpy(to + row * pitch + 8 * k, from + row * pitch + 8 * k, 8);
    return;
  }
  for (uint32_t row = 0; row < 8; row++) memcpy(to + row * pitch, from + row * pitch, 8 * (size_t)n);
}

// One 8x8 block of a type other than SkipBlock and ScaledBlock.
bool PutBlock(Encoder& e, uint32_t x, uint32_t y, const BlockRecord& r) {
  const PlaneBuffers& p = *e.plane;
  uint32_t parameter = r.chosenParameter;
  const uint8_t* prediction = nullptr;
  e.Value(BundleBlockTypes, (int32_t)r.chosenType);
  // A copy of the reference needs neither the source block nor a block in between (skipped
  // blocks are copied by the caller, a stretch of them at a time).
  if (r.chosenType == MotionBlock) {
    if (!Offsets(e, x, y, r, &prediction)) return false;
    uint8_t* to = e.Out(x, y);
    for (int row = 0; row < 8; row++) memcpy(to + row * p.width, prediction + row * p.width, 8);
    return true;
  }
  uint8_t block[64], out[64];
  GetBlock8x8(p.source + (size_t)y * p.width + x, p.width, block);
  switch (r.chosenType) {
    case ResidueBlock:
      if (!Offsets(e, x, y, r, &prediction) ||
          !PutResidue(e, block, prediction, p.width, parameter & 127, out))
        return false;
      break;
    case IntraBlock: {
      int16_t c[64];
      if (!PutIntra(e, block, parameter & 15, c)) return false;
      InverseDctWrite(c, parameter & 15, out, 8);
      break;
    }
    case InterBlock:
      if (!Offsets(e, x, y, r, &prediction) ||
          !PutInter(e, block, prediction, p.width, parameter & 15, out))
        return false;
      break;
    default:
      if (!PutPixels(e, r.chosenType, block, parameter, out)) return false;  // 10 to 15 never are
      break;
  }
  PutBlock8x8(out, e.Out(x, y), p.width);
  return true;
}

}  // namespace

size_t PlaneOutputBound(uint32_t width, uint32_t height) {
  return BlockDataBytes(width, height) + (size_t)(height / 8) * kRowBytesBound + kPlaneBytesBound;
}

size_t EncodePlaneWorkBytes(uint32_t width, uint32_t height) {
  // The writer's arrays, the plane's block data, the rows' block data, the rows' results.
  return Align8(PlaneWriterWorkBytes(width, height)) + 2 * BlockDataBytes(width, height) +
         sizeof(PlaneRowResult) * (height / 8);
}

bool StartPlaneEncoding(PlaneEncoding* e, const PlaneBuffers& plane, const BlockRecord* records,
                        uint8_t* work, size_t workBytes) {
  uint32_t width = plane.width, height = plane.height;
  if (width % 8 || height % 8 || width == 0 || height == 0 ||
      workBytes < EncodePlaneWorkBytes(width, height) || ((uintptr_t)work & 7))
    return false;
  e->plane = plane;
  e->records = records;
  size_t collectorBytes = Align8(PlaneWriterWorkBytes(width, height));
  size_t blockBytes = BlockDataBytes(width, height);
  PlaneWriterStart(&e->writer, width, height, work, work + collectorBytes, blockBytes);
  e->rowData = work + collectorBytes + blockBytes;
  e->rows = (PlaneRowResult*)(void*)(e->rowData + blockBytes);
  for (uint32_t id = 0; id < kBundleCount; id++) e->perRow[id] = BundleValuesPerRow(id, width);
  return true;
}

void EncodePlaneRow(PlaneEncoding* pe, uint32_t by, bool limitFirstInterDc) {
  const PlaneBuffers& plane = pe->plane;
  const BlockRecord* records = pe->records;
  uint32_t columns = plane.width / 8, rows = plane.height / 8;
  Encoder e;
  e.plane = &plane;
  for (uint32_t id = 0; id < kBundleCount; id++) {
    e.capacity[id] = pe->perRow[id];
    e.values[id] = pe->writer.collector[id].values + (size_t)by * e.capacity[id];
    e.count[id] = 0;
  }
  size_t rowBytes = (size_t)columns * kBlockBytesBound;
  BitWriterInit(&e.bits, pe->rowData + by * rowBytes, rowBytes);
  e.limitFirstInterDc = limitFirstInterDc;
  e.overflow = false;
  bool failed = false;
  uint32_t y = 8 * by;
  const BlockRecord* row = records + (size_t)by * columns;
  for (uint32_t bx = 0; bx < columns && !failed;) {
    const BlockRecord& r = row[bx];
    if (r.chosenType == SkipBlock) {
      // A stretch of skipped blocks, taken together.
      uint32_t end = bx + 1;
      while (end < columns && row[end].chosenType == SkipBlock) end++;
      if (!plane.reference) {
        failed = true;
        break;
      }
      e.Values(BundleBlockTypes, SkipBlock, end - bx);
      CopySkipped(plane, bx, by, end - bx);
      bx = end;
      continue;
    }
    if (r.chosenType != ScaledBlock) {
      failed = !PutBlock(e, 8 * bx, y, r);
      bx++;
      continue;
    }
    // A marked area: ScaledBlock on both block rows, one value per 16 pixels of width.
    if (bx + 1 >= columns || (by % 2 == 0 && by + 1 >= rows)) {
      failed = true;
      break;
    }
    e.Value(BundleBlockTypes, ScaledBlock);
    if (by % 2 == 0) failed = !PutScaled(e, 8 * bx, y, row[bx + 1].chosenType, r.chosenParameter);
    bx += 2;
  }
  PlaneRowResult& result = pe->rows[by];
  memcpy(result.count, e.count, sizeof result.count);
  result.bits = BitWriterBits(e.bits);
  BitWriterFinish(e.bits);
  result.failed = failed || e.overflow || e.bits.overflow;
}

uint32_t FinishPlaneEncoding(PlaneEncoding* pe, uint8_t* output, size_t outputCapacity,
                             PlaneModel* model) {
  PlaneWriter& w = pe->writer;
  uint32_t columns = pe->plane.width / 8;
  size_t rowBytes = (size_t)columns * kBlockBytesBound;
  for (uint32_t by = 0; by < w.rows; by++) {
    const PlaneRowResult& row = pe->rows[by];
    if (row.failed) return 0;
    // A row whose first InterDC value opens a portion is coded again with that value limited
    // (it reconstructs from the value coded), unless the value was within the limit anyway.
    const BundleCollector& dc = w.collector[BundleInterDC];
    if (row.count[BundleInterDC] > 0 && dc.count == dc.portionStart &&
        dc.values[(size_t)by * pe->perRow[BundleInterDC]] < -kFirstInterDcLimit) {
      EncodePlaneRow(pe, by, true);
      if (row.failed) return 0;
    }
    // The row's values move down to follow the rows before (never past their own slot).
    for (uint32_t id = 0; id < kBundleCount; id++) {
      BundleCollector& c = w.collector[id];
      const int16_t* slot = c.values + (size_t)by * pe->perRow[id];
      memmove(c.values + c.count, slot, sizeof(int16_t) * row.count[id]);
      c.count += row.count[id];
    }
    BitReader bits;
    const uint8_t* data = pe->rowData + by * rowBytes;
    BitReaderInit(&bits, data, data + ((row.bits + 31) / 32) * 4);
    CopyBits(w.blocks, bits, row.bits);
    PlaneWriterEndRow(&w);
  }
  size_t bytes = PlaneWriterFinish(&w, output, outputCapacity);
  if (bytes == 0) return 0;
  PlaneStreamStats stats;
  for (uint32_t id = 0; id < kBundleCount; id++) {
    stats.values[id] = w.collector[id].count;
    stats.bits[id] = w.bundleBits[id];
  }
  PlaneModelTakeStatistics(model, stats);
  return (uint32_t)bytes;
}

uint32_t EncodePlane(const PlaneBuffers& plane, const BlockRecord* records, uint8_t* output,
                     size_t outputCapacity, uint8_t* work, size_t workBytes, PlaneModel* model) {
  PlaneEncoding e;
  if (!StartPlaneEncoding(&e, plane, records, work, workBytes)) return 0;
  for (uint32_t by = 0; by < plane.height / 8; by++) EncodePlaneRow(&e, by, false);
  return FinishPlaneEncoding(&e, output, outputCapacity, model);
}
