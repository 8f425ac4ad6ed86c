// The nine value streams (bundles) of a plane: their sizes, their code tables and the portions
// that are read at the start of a block row whenever the previous portion has been used up.
#pragma once
#include <stdint.h>

#include "codec/video/bitreader.h"
#include "codec/video/code_tables.h"

enum BundleId : uint32_t {
  BundleBlockTypes,
  BundleSubBlockTypes,
  BundleColours,
  BundlePatterns,
  BundleXOffsets,
  BundleYOffsets,
  BundleIntraDC,
  BundleInterDC,
  BundleRuns,
  kBundleCount
};

// Storage for the nine bundles, shared by every plane of a movie (sized by SetBundleSizes from
// the luminance width). The DC bundles hold 16-bit values and need 2-byte alignment.
struct BundleBuffers {
  uint8_t* buffer[kBundleCount];
  uint32_t bytes[kBundleCount];
};

// Values of one bundle per block row of a plane of the given width (a multiple of 8).
uint32_t BundleValuesPerRow(uint32_t id, uint32_t planeWidth);
// Width of the count field that opens a portion: the bit length of (values per row + 511), at
// most 15.
uint32_t BundleCountBits(uint32_t valuesPerRow);
// Buffer bytes of the nine bundles for a movie's luminance width: room for a row's values plus
// 512, rounded up to a multiple of 4.
void SetBundleSizes(uint32_t lumaWidth, uint32_t bytes[kBundleCount]);
// The nine buffers back to back in one block (4-byte aligned, as the DC buffers need when the
// block is): its size, and the buffers' places in it.
uint32_t BundleBuffersBytes(uint32_t lumaWidth);
void BundleBuffersPlace(uint8_t* block, uint32_t lumaWidth, BundleBuffers* buffers);

struct Bundle {
  uint8_t* buffer;     // one portion's values; int16_t for the DC bundles
  uint32_t position;   // next value handed out
  uint32_t end;        // end of the current portion; used up when position = end
  uint32_t limit;      // most values a portion may hold in this plane
  uint32_t countBits;
  bool exhausted;      // a count of 0 was read: no more values in this plane
  SymbolCode code;
};

struct PlaneBundles {
  Bundle bundle[kBundleCount];
  ColourContexts colours;  // the high-nibble tables; the low nibble uses bundle[BundleColours].code
  bool oldColours;     // the older Colours coding of revisions "f" to "h"
};

// Empty portions (so the first row reads a first portion of each), count widths for the plane.
void SetUpBundles(PlaneBundles* p, uint32_t planeWidth, const BundleBuffers& buffers,
                  bool oldColours);
// The code tables at the start of a plane, in the format's order.
void ReadPlaneCodeTables(BitReader& r, PlaneBundles* p);
// At the start of a block row: a new portion for every bundle whose portion is used up.
void ReadRowPortions(BitReader& r, PlaneBundles* p);

// The portion readers, one per bundle kind; each reads only when the bundle's portion is used up.
void ReadBlockTypes(Bundle& b, BitReader& r);
void ReadColours(Bundle& b, ColourContexts& contexts, BitReader& r);
void ReadColoursOld(Bundle& b, ColourContexts& contexts, BitReader& r);
void ReadPatterns(Bundle& b, BitReader& r);
void ReadMotionOffsets(Bundle& b, BitReader& r);
void ReadDcValues(Bundle& b, BitReader& r, bool signedFirst);
void ReadRuns(Bundle& b, BitReader& r);

inline uint32_t BundleLeft(const Bundle& b) { return b.end - b.position; }
