// Assembling a plane bitstream from what its blocks produce: the values each block hands to the
// nine bundles and the bits it reads directly. Blocks are put row by row; the writer collects the
// values into portions that end at row ends (closed at the first row end with 512 or more values),
// and at the end writes the code tables, then for every row the portions the decoder will ask for
// and the row's block data.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "codec/video/bundles.h"
#include "encoder/video/bitwriter.h"

struct BundleCollector {
  int16_t* values;         // every value of the plane, in order
  uint32_t count, capacity;
  uint32_t* portionEnds;   // value count at the end of each closed portion
  uint32_t portions;
  uint32_t portionStart;   // first value of the portion being collected
  uint32_t countBits;
};

struct PlaneWriter {
  uint32_t width, height, rows, row;
  BundleCollector collector[kBundleCount];
  uint32_t* rowEnds;       // per row, each bundle's value count at the row's end (rows x 9)
  uint64_t* rowBits;       // block-data bit position at the start of each row (rows + 1)
  BitWriter blocks;        // the block data of all rows, back to back
  bool invalid;            // more values than the plane's blocks can take
  uint64_t bundleBits[kBundleCount];  // after PlaneWriterFinish: bits of each bundle's portions
};

// Work memory PlaneWriterStart needs for a plane (width and height multiples of 8).
size_t PlaneWriterWorkBytes(uint32_t width, uint32_t height);

// Starts a plane; work holds PlaneWriterWorkBytes (8-byte aligned), blockData the block data.
void PlaneWriterStart(PlaneWriter* p, uint32_t width, uint32_t height, uint8_t* work,
                      uint8_t* blockData, size_t blockDataBytes);

// One value for a bundle, from the block being put.
inline void PlaneWriterValue(PlaneWriter* p, uint32_t id, int32_t value) {
  BundleCollector& c = p->collector[id];
  if (c.count == c.capacity) {
    p->invalid = true;
    return;
  }
  c.values[c.count++] = (int16_t)value;
}

// True when the bundle's next value will open a portion (its first value is coded on its own).
inline bool PlaneWriterStartsPortion(const PlaneWriter* p, uint32_t id) {
  return p->collector[id].count == p->collector[id].portionStart;
}

// Where the block being put writes the bits it reads directly from the plane bitstream.
inline BitWriter& PlaneWriterBlockData(PlaneWriter* p) { return p->blocks; }

// Ends the current block row.
void PlaneWriterEndRow(PlaneWriter* p);

// Writes the plane bitstream into out (zero-padded to a whole word); returns its bytes, or 0 when
// it does not fit or a value could not be coded.
size_t PlaneWriterFinish(PlaneWriter* p, uint8_t* out, size_t capacity);
