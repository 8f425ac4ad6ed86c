// The blit driver: walks a rectangle of decoded planes row pair by row pair, whole or by changed
// 16x16 blocks, in every scale mode, and feeds a BlitFormat's routines through the BlitCursors.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "display/blit_format.h"

// CopyFlags bits the driver reads.
enum : uint32_t {
  kCopyTypeMask = 0xF,
  kCopyChromaSwap = 0x10000,
  kCopyGrey = 0x20000,
  kCopyNoMmx = 0x40000,
  kCopyNeverSkip = 0x80000,
  kCopyScaleShift = 28,
  kCopyScaleMask = 0x70000000,
  kCopyWholeFrame = 0x80000000u,
};
inline uint32_t CopyScaleMode(uint32_t flags) { return (flags >> kCopyScaleShift) & 7; }

// Destination x and y are in destination pixels; x, y, w, h in source pixels of planes with
// stride S and height H.  The pitch may be negative (rows advance by it).
void BlitDriverWholeArea(uint8_t* dst, uint32_t dx, uint32_t dy, intptr_t pitch, const uint8_t* luma,
                         uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t stride,
                         uint32_t planeHeight, uint32_t flags, const uint8_t* alpha, BlitFormat* f);

// Converts the changed blocks of the dirty map (one byte per 16x16 luminance block, blocksAcross
// per row, nonzero = changed) and always the partial blocks at the right and bottom edges.
void BlitDriverChangedBlocks(uint8_t* dst, uint32_t dx, uint32_t dy, intptr_t pitch,
                             const uint8_t* dirtyMap, uint32_t blocksAcross, const uint8_t* luma,
                             uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t stride,
                             uint32_t planeHeight, uint32_t flags, const uint8_t* alpha,
                             BlitFormat* f);

// Picks the routines for the scale mode and the grey and MMX choices; doubles *pitch for the
// duplicated-row modes; returns the bytes from the end of a converted output row to the start of
// the next row of the same kind.
intptr_t BlitSetup(BlitFormat* f, uint32_t flags, intptr_t* pitch, uint32_t width, uint32_t rows);

// The routines BlitSetup chose (process-wide, valid until the end of its loop).
struct BlitSelection {
  RowPairRoutine even, odd;            // called by the loops
  RowPairRoutine innerEven, innerOdd;  // called by the row-doubling methods
  OneRowRoutine oneRow;
  EdgeRoutine edge;
  uint32_t groupMask;
  uint32_t* leadWord;
  bool pairTrial;
  bool mmx;
};
extern BlitSelection g_blitSelection;

// Whether this conversion uses the MMX arithmetic: the processor has MMX and CopyNoMmx is clear.
bool ConvertUsesMmx(uint32_t flags);
// Tests decide whether the processor counts as having MMX (-1: ask the processor again).
void SetMmxPresentForTest(int present);

// The row-pair routines of the MMX arithmetic (blit_variants.cpp): EnsureRowPairVariant fills a
// format's mmxRoutines, once, from its SSE2 set when the processor has SSE2, else from its MMX
// set; RowPairsUseSse2 tells which set the processor gets.
void EnsureRowPairVariant(BlitFormat* f);
bool RowPairsUseSse2();
// Tests and benchmarks decide whether the processor counts as having SSE2 (-1: ask it again);
// each format's next conversion fills its table again.
void SetSse2PresentForTest(int present);

// ScratchRows: two rows of one size in one block whose capacity only grows; false when the
// block could not be had (the caller then converts duplicated rows directly).
bool EnsureScratchRows(uint32_t rowBytes);
void FreeScratchRows();
void RefuseScratchRowsForTest(bool refuse);   // tests: every scratch request fails
uint8_t* ScratchRow(int index);

// The self-tuning (blit_tuning.cpp).
void PairTuningSelect(uint32_t* word, uint32_t rows, bool scratchReady);
void PairTuningStep(uint32_t ticks);
uint32_t LeadChoose(uint32_t alignLead, uint32_t chromaLead);
void LeadTuningStep();
void LeadTuningStart(uint32_t rows);
