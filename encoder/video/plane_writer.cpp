// The plane writer's second half: symbol counts and code tables from the collected portions, then
// the rows with the portions emitted whenever the decoder will have used up the previous one.
#include "encoder/video/plane_writer.h"

#include <string.h>

#include "codec/video/code_tables.h"
#include "encoder/video/code_table_writer.h"
#include "encoder/video/portion_writer.h"

namespace {

// Rounding every piece up to 8 keeps each array in the work area aligned for its type, provided
// the area itself starts aligned: 13 bytes take 16.
size_t Align8(size_t v) { return (v + 7) & ~(size_t)7; }

uint32_t PlaneValues(uint32_t id, uint32_t width, uint32_t rows) {
  return BundleValuesPerRow(id, width) * rows;
}

// Code tables in the format's order: BlockTypes, SubBlockTypes, the 16 Colours contexts and the
// Colours low table, Patterns, XOffsets, YOffsets, Runs.
void WritePlaneCodeTables(BitWriter& w, uint32_t (*histograms)[kPortionTables][16],
                          SymbolCodeWrite (*codes)[kPortionTables]) {
  WriteCodeTable(w, histograms[BundleBlockTypes][0], &codes[BundleBlockTypes][0]);
  WriteCodeTable(w, histograms[BundleSubBlockTypes][0], &codes[BundleSubBlockTypes][0]);
  for (uint32_t t = 0; t < kPortionTables; t++)
    WriteCodeTable(w, histograms[BundleColours][t], &codes[BundleColours][t]);
  // IntraDC and InterDC get no code table, so their entries in codes stay unset.
  const uint32_t rest[4] = {BundlePatterns, BundleXOffsets, BundleYOffsets, BundleRuns};
  for (uint32_t id : rest) WriteCodeTable(w, histograms[id][0], &codes[id][0]);
}

}  // namespace

// Must add up the same pieces with the same rounding as PlaneWriterStart carves out, because that
// function has no size to check against. A row closes at most one portion per bundle and finishing
// at most one more, so rows + 1 portion ends are enough.
size_t PlaneWriterWorkBytes(uint32_t width, uint32_t height) {
  uint32_t rows = height / 8;
  size_t bytes = 0;
  for (uint32_t id = 0; id < kBundleCount; id++) {
    bytes += Align8(sizeof(int16_t) * (size_t)PlaneValues(id, width, rows));
    bytes += Align8(sizeof(uint32_t) * ((size_t)rows + 1));
  }
  bytes += Align8(sizeof(uint32_t) * (size_t)rows * kBundleCount);
  bytes += Align8(sizeof(uint64_t) * ((size_t)rows + 1));
  return bytes;
}

// The writer keeps pointers into work and blockData, so both must stay in place until
// PlaneWriterFinish is done.
void PlaneWriterStart(PlaneWriter* p, uint32_t width, uint32_t height, uint8_t* work,
                      uint8_t* blockData, size_t blockDataBytes) {
  p->width = width;
  p->height = height;
  p->rows = height / 8;
  p->row = 0;
  p->invalid = false;
  for (uint32_t id = 0; id < kBundleCount; id++) {
    BundleCollector& c = p->collector[id];
    c.capacity = PlaneValues(id, width, p->rows);
    c.values = (int16_t*)(void*)work;
    work += Align8(sizeof(int16_t) * (size_t)c.capacity);
    c.portionEnds = (uint32_t*)(void*)work;
    work += Align8(sizeof(uint32_t) * ((size_t)p->rows + 1));
    c.count = 0;
    c.portions = 0;
    c.portionStart = 0;
    c.countBits = BundleCountBits(BundleValuesPerRow(id, width));
  }
  p->rowEnds = (uint32_t*)(void*)work;
  work += Align8(sizeof(uint32_t) * (size_t)p->rows * kBundleCount);
  p->rowBits = (uint64_t*)(void*)work;
  // With this leading zero, row r's block data is the bits from rowBits[r] to rowBits[r + 1].
  p->rowBits[0] = 0;
  BitWriterInit(&p->blocks, blockData, blockDataBytes);
}

void PlaneWriterEndRow(PlaneWriter* p) {
  // An extra row would write beyond rowEnds, so it is refused and PlaneWriterFinish then returns
  // 0.
  if (p->row >= p->rows) {
    p->invalid = true;
    return;
  }
  uint32_t* ends = p->rowEnds + (size_t)p->row * kBundleCount;
  for (uint32_t id = 0; id < kBundleCount; id++) {
    BundleCollector& c = p->collector[id];
    ends[id] = c.count;
    // Portions close only at a row's end, which the equality test in PlaneWriterFinish depends on.
    // With 200 values a row, 200 and 400 stay open and the third row closes a portion of 600.
    if (c.count - c.portionStart >= 512) {
      c.portionEnds[c.portions++] = c.count;
      c.portionStart = c.count;
    }
  }
  p->row++;
  p->rowBits[p->row] = BitWriterBits(p->blocks);
}

// The code tables come first in the output but depend on all the values, so the portions are
// counted in one pass and written in a second. Returns 0 unless exactly the planned number of rows
// was ended.
size_t PlaneWriterFinish(PlaneWriter* p, uint8_t* out, size_t capacity) {
  if (p->invalid || p->row != p->rows) return 0;
  for (uint32_t id = 0; id < kBundleCount; id++) {
    BundleCollector& c = p->collector[id];
    // The values left over form a shorter last portion; a bundle without values gets no portion at
    // all.
    if (c.count > c.portionStart) {
      c.portionEnds[c.portions++] = c.count;
      c.portionStart = c.count;
    }
  }

  // Symbol counts of the portions exactly as they will be coded.
  // Only Colours has more than its first table.
  uint32_t histograms[kBundleCount][kPortionTables][16];
  for (uint32_t id = 0; id < kBundleCount; id++)
    memset(histograms[id], 0, sizeof histograms[id][0] * (id == BundleColours ? kPortionTables : 1));
  for (uint32_t id = 0; id < kBundleCount; id++) {
    const BundleCollector& c = p->collector[id];
    // previousHigh carries over from one portion to the next, so the portions are counted in the
    // order they are written.
    uint32_t previousHigh = 0, start = 0;
    for (uint32_t k = 0; k < c.portions; k++) {
      CountPortion(id, c.values + start, c.portionEnds[k] - start, histograms[id], &previousHigh);
      start = c.portionEnds[k];
    }
  }

  BitWriter w;
  BitWriterInit(&w, out, capacity);
  SymbolCodeWrite codes[kBundleCount][kPortionTables];
  WritePlaneCodeTables(w, histograms, codes);

  // The block data is flushed before it is read back below.
  BitWriterFinish(p->blocks);
  if (p->blocks.overflow) return 0;
  BitReader blockBits;
  BitReaderInit(&blockBits, p->blocks.start, p->blocks.start + p->blocks.stored);

  uint32_t emittedEnd[kBundleCount] = {}, next[kBundleCount] = {};
  bool exhausted[kBundleCount] = {};
  uint32_t previousHigh = 0;
  bool codable = true;
  for (uint32_t id = 0; id < kBundleCount; id++) p->bundleBits[id] = 0;
  for (uint32_t r = 0; r < p->rows; r++) {
    for (uint32_t id = 0; id < kBundleCount; id++) {
      const BundleCollector& c = p->collector[id];
      // What the decoder has taken from the bundle when it starts this row.
      uint32_t consumed = r == 0 ? 0 : p->rowEnds[(size_t)(r - 1) * kBundleCount + id];
      // Continuing the 200-a-row example, row 0 writes the portion of 600, rows 1 and 2 find 200
      // and 400 consumed and skip, and row 3 finds 600 and writes the next one.
      if (exhausted[id] || consumed != emittedEnd[id]) continue;  // the portion is still in use
      uint64_t before = BitWriterBits(w);
      // One empty portion marks the end of a bundle. Without the exhausted flag it would be
      // repeated at every later row, since consumed no longer moves.
      if (next[id] == c.portions) {
        WriteEmptyPortion(w, c.countBits);
        exhausted[id] = true;
      } else {
        uint32_t start = emittedEnd[id], end = c.portionEnds[next[id]++];
        codable &= WritePortion(w, id, c.values + start, end - start, c.countBits, codes[id],
                                &previousHigh);
        emittedEnd[id] = end;
      }
      p->bundleBits[id] += BitWriterBits(w) - before;
    }
    // A row's block data follows the portions written for it, so its values are there before its
    // blocks need them.
    CopyBits(w, blockBits, p->rowBits[r + 1] - p->rowBits[r]);
  }
  size_t bytes = BitWriterFinish(w);
  return codable && !w.overflow ? bytes : 0;
}
