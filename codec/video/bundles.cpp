// Bundle sizes and the per-row portion readers. A portion's count is checked against what a
// writer can produce for this plane (and against the buffer); fills and repeat codes never store
// past the count. Anything else impossible marks the reader damaged and leaves the bundle empty.
#include "codec/video/bundles.h"

#include <string.h>

namespace {

// Values per block of each bundle; SubBlockTypes has one per 16 pixels of width instead.
const uint32_t kValuesPerBlock[kBundleCount] = {1, 1, 64, 8, 1, 1, 1, 1, 48};

const uint32_t kRepeats[4] = {4, 8, 12, 32};  // what the block-type symbols 12 to 15 repeat

bool IsDcBundle(uint32_t id) { return id == BundleIntraDC || id == BundleInterDC; }

// The count that opens a portion; 0 when the bundle is now exhausted (also for a count no writer
// can produce, which marks the stream damaged).
uint32_t StartPortion(Bundle& b, BitReader& r) {
  uint32_t count = BitRead(r, b.countBits);
  b.position = 0;
  b.end = 0;
  if (count == 0 || count > b.limit) {
    if (count != 0) r.damaged = true;
    b.exhausted = true;
    return 0;
  }
  b.end = count;
  return count;
}

inline bool PortionUsedUp(const Bundle& b) { return !b.exhausted && b.position == b.end; }

// The start of a portion that may be a fill of one 4-bit value: the values left to read, 0 when
// there is nothing to read (the portion is in use, the bundle ended, or the fill is done).
uint32_t StartFillablePortion(Bundle& b, BitReader& r) {
  if (!PortionUsedUp(b)) return 0;
  uint32_t count = StartPortion(b, r);
  if (count == 0) return 0;
  if (BitRead1(r)) {
    memset(b.buffer, (int)BitRead(r, 4), count);
    return 0;
  }
  return count;
}

uint32_t ReadMagnitudeAndSign(BitReader& r, uint32_t magnitude) {
  return magnitude != 0 && BitRead1(r) ? (uint32_t)-(int32_t)magnitude : magnitude;
}

void ReadColourPortion(Bundle& b, ColourContexts& contexts, BitReader& r, bool old) {
  if (!PortionUsedUp(b)) return;
  uint32_t count = StartPortion(b, r);
  if (count == 0) return;
  bool fill = BitRead1(r) != 0;
  uint32_t coded = fill ? 1 : count;
  uint32_t high = contexts.previousHigh;
  for (uint32_t i = 0; i < coded; i++) {
    high = ReadSymbol(r, contexts.context[high]);
    uint32_t code = (high << 4) | ReadSymbol(r, b.code);
    if (old) {
      // Sign and magnitude around 128: codes 0 and 128 both give 128.
      uint32_t s = code & 127;
      code = (code & 128) ? 128 - s : 128 + s;
    }
    b.buffer[i] = (uint8_t)code;
  }
  contexts.previousHigh = high;
  if (fill) memset(b.buffer, b.buffer[0], count);
}

}  // namespace

uint32_t BundleValuesPerRow(uint32_t id, uint32_t planeWidth) {
  if (id == BundleSubBlockTypes) return planeWidth / 16;
  return kValuesPerBlock[id] * (planeWidth / 8);
}

uint32_t BundleCountBits(uint32_t valuesPerRow) {
  uint32_t v = valuesPerRow + 511, bits = 0;
  while (v) {
    bits++;
    v >>= 1;
  }
  return bits > 15 ? 15 : bits;
}

void SetBundleSizes(uint32_t lumaWidth, uint32_t bytes[kBundleCount]) {
  for (uint32_t id = 0; id < kBundleCount; id++) {
    uint32_t values = BundleValuesPerRow(id, lumaWidth) + 512;
    uint32_t size = IsDcBundle(id) ? 2 * values : values;
    bytes[id] = (size + 3) & ~3u;
  }
}

uint32_t BundleBuffersBytes(uint32_t lumaWidth) {
  uint32_t bytes[kBundleCount], total = 0;
  SetBundleSizes(lumaWidth, bytes);
  for (uint32_t b : bytes) total += b;
  return total;
}

void BundleBuffersPlace(uint8_t* block, uint32_t lumaWidth, BundleBuffers* buffers) {
  SetBundleSizes(lumaWidth, buffers->bytes);
  for (uint32_t id = 0; id < kBundleCount; id++) {
    buffers->buffer[id] = block;
    block += buffers->bytes[id];
  }
}

void SetUpBundles(PlaneBundles* p, uint32_t planeWidth, const BundleBuffers& buffers,
                  bool oldColours) {
  for (uint32_t id = 0; id < kBundleCount; id++) {
    Bundle& b = p->bundle[id];
    uint32_t perRow = BundleValuesPerRow(id, planeWidth);
    uint32_t capacity = IsDcBundle(id) ? buffers.bytes[id] / 2 : buffers.bytes[id];
    b.buffer = buffers.buffer[id];
    b.position = 0;
    b.end = 0;
    // A writer closes a portion at the first row end with 512 or more values.
    b.limit = perRow + 511 < capacity ? perRow + 511 : capacity;
    b.countBits = BundleCountBits(perRow);
    b.exhausted = false;
  }
  p->colours.previousHigh = 0;
  p->oldColours = oldColours;
}

void ReadPlaneCodeTables(BitReader& r, PlaneBundles* p) {
  ReadCodeTable(r, &p->bundle[BundleBlockTypes].code);
  ReadCodeTable(r, &p->bundle[BundleSubBlockTypes].code);
  ReadColourCodeTables(r, &p->bundle[BundleColours].code, &p->colours);
  ReadCodeTable(r, &p->bundle[BundlePatterns].code);
  ReadCodeTable(r, &p->bundle[BundleXOffsets].code);
  ReadCodeTable(r, &p->bundle[BundleYOffsets].code);
  ReadCodeTable(r, &p->bundle[BundleRuns].code);
}

void ReadRowPortions(BitReader& r, PlaneBundles* p) {
  Bundle* b = p->bundle;
  ReadBlockTypes(b[BundleBlockTypes], r);
  ReadBlockTypes(b[BundleSubBlockTypes], r);
  if (p->oldColours) {
    ReadColoursOld(b[BundleColours], p->colours, r);
  } else {
    ReadColours(b[BundleColours], p->colours, r);
  }
  ReadPatterns(b[BundlePatterns], r);
  ReadMotionOffsets(b[BundleXOffsets], r);
  ReadMotionOffsets(b[BundleYOffsets], r);
  ReadDcValues(b[BundleIntraDC], r, false);
  ReadDcValues(b[BundleInterDC], r, true);
  ReadRuns(b[BundleRuns], r);
}

void ReadBlockTypes(Bundle& b, BitReader& r) {
  uint32_t count = StartFillablePortion(b, r);
  if (count == 0) return;
  SymbolTable table;
  SymbolTableFor(b.code, &table);
  uint32_t previous = 0, n = 0;
  while (n < count) {
    uint32_t s = ReadTableSymbol(r, table);
    if (s < 12) {
      b.buffer[n++] = (uint8_t)s;
      previous = s;
      continue;
    }
    uint32_t repeat = kRepeats[s - 12];
    if (repeat > count - n) {
      r.damaged = true;
      repeat = count - n;
    }
    memset(b.buffer + n, (int)previous, repeat);
    n += repeat;
  }
}

void ReadColours(Bundle& b, ColourContexts& contexts, BitReader& r) {
  ReadColourPortion(b, contexts, r, false);
}

void ReadColoursOld(Bundle& b, ColourContexts& contexts, BitReader& r) {
  ReadColourPortion(b, contexts, r, true);
}

void ReadPatterns(Bundle& b, BitReader& r) {
  if (!PortionUsedUp(b)) return;
  uint32_t count = StartPortion(b, r);
  if (count == 0) return;
  SymbolTable table;
  SymbolTableFor(b.code, &table);
  for (uint32_t i = 0; i < count; i++) {
    uint32_t low = ReadTableSymbol(r, table);
    b.buffer[i] = (uint8_t)(low | (ReadTableSymbol(r, table) << 4));
  }
}

void ReadMotionOffsets(Bundle& b, BitReader& r) {
  if (!PortionUsedUp(b)) return;
  uint32_t count = StartPortion(b, r);
  if (count == 0) return;
  if (BitRead1(r)) {
    uint32_t v = ReadMagnitudeAndSign(r, BitRead(r, 4));
    memset(b.buffer, (int)(uint8_t)v, count);
    return;
  }
  // Long portions read each offset with its sign bit in one look-up: entry i of the table holds,
  // for the next maxLength + 1 stream bits i, the bits the offset takes (<< 8) and its value.
  const SymbolCode& code = b.code;
  uint32_t bits = code.maxLength + 1, size = 1u << bits;
  if (count < size) {
    for (uint32_t i = 0; i < count; i++)
      b.buffer[i] = (uint8_t)ReadMagnitudeAndSign(r, ReadSymbol(r, code));
    return;
  }
  uint16_t table[2 * kCodeLookupSize];
  for (uint32_t i = 0; i < size; i++) {
    uint32_t entry = code.lookup[i & (size / 2 - 1)];
    uint32_t length = entry >> 4, magnitude = code.order[entry & 15], value = magnitude;
    if (magnitude != 0) {
      if ((i >> length) & 1) value = (uint32_t)-(int32_t)magnitude;
      length++;
    }
    table[i] = (uint16_t)((length << 8) | (value & 255));
  }
  for (uint32_t i = 0; i < count; i++) {
    uint32_t entry = table[BitPeek(r, bits)];
    BitSkip(r, entry >> 8);
    b.buffer[i] = (uint8_t)entry;
  }
}

void ReadDcValues(Bundle& b, BitReader& r, bool signedFirst) {
  if (!PortionUsedUp(b)) return;
  uint32_t count = StartPortion(b, r);
  if (count == 0) return;
  int16_t* values = (int16_t*)(void*)b.buffer;
  uint32_t previous = signedFirst ? ReadMagnitudeAndSign(r, BitRead(r, 10)) : BitRead(r, 11);
  values[0] = (int16_t)(uint16_t)previous;
  for (uint32_t i = 1; i < count;) {
    uint32_t group = count - i < 8 ? count - i : 8;
    uint32_t width = BitRead(r, 4);
    for (uint32_t j = 0; j < group; j++, i++) {
      if (width != 0) previous += ReadMagnitudeAndSign(r, BitRead(r, width));
      values[i] = (int16_t)(uint16_t)previous;  // 16-bit numbers: the sum wraps
    }
  }
}

void ReadRuns(Bundle& b, BitReader& r) {
  uint32_t count = StartFillablePortion(b, r);
  if (count == 0) return;
  SymbolTable table;
  SymbolTableFor(b.code, &table);
  for (uint32_t i = 0; i < count; i++) b.buffer[i] = (uint8_t)ReadTableSymbol(r, table);
}
