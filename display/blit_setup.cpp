// BlitSetup: the routine selection of one conversion, and the scratch rows of the staged
// row-doubling method.
#include <stdlib.h>

#include "display/blit_driver.h"
#include "display/yuv_tables.h"
#include "include/qelutil.h"
#include "platform/plat.h"

BlitCursors g_cursors = {};
BlitSelection g_blitSelection = {};

// -1 means the processor has not been asked; the first query stores 0 or 1, and a test may set the
// value beforehand.
static int s_mmxPresent = -1;

void SetMmxPresentForTest(int present) { s_mmxPresent = present; }

bool ConvertUsesMmx(uint32_t flags) {
  if (s_mmxPresent < 0) s_mmxPresent = (PlatCpuFeatures() & PlatCpuMmx) ? 1 : 0;
  return s_mmxPresent && !(flags & kCopyNoMmx);
}

static uint8_t* s_scratch = nullptr;
static uint32_t s_scratchCapacity = 0;
static uint32_t s_scratchRowSize = 0;

static bool s_refuseScratch = false;
void RefuseScratchRowsForTest(bool refuse) { s_refuseScratch = refuse; }

// Makes room for two rows, each rounded up to 32 bytes: 1000 bytes become 1024, so 2048 in all.
// The block only grows, and growing discards the old contents. On false the caller must use a
// method without scratch rows.
bool EnsureScratchRows(uint32_t rowBytes) {
  if (s_refuseScratch) return false;
  uint64_t size = ((uint64_t)rowBytes + 31) & ~(uint64_t)31;
  if (2 * size > 0x7FFFFFFF) return false;
  if (2 * size > s_scratchCapacity) {
    qelfree(s_scratch);
    // The capacity is noted only when the block was had, so a failure never leaves a stale size.
    s_scratch = (uint8_t*)qelmalloc((uint32_t)(2 * size));
    s_scratchCapacity = s_scratch ? (uint32_t)(2 * size) : 0;
    if (!s_scratch) return false;
  }
  // Set even when the block is reused, because ScratchRow finds the second row by this size.
  s_scratchRowSize = (uint32_t)size;
  return true;
}

void FreeScratchRows() {
  qelfree(s_scratch);
  s_scratch = nullptr;
  // A zero capacity makes the next EnsureScratchRows allocate again.
  s_scratchCapacity = 0;
}

uint8_t* ScratchRow(int index) { return s_scratch + (index ? s_scratchRowSize : 0); }

intptr_t BlitSetup(BlitFormat* f, uint32_t flags, intptr_t* pitch, uint32_t width, uint32_t rows) {
  BlitSelection& s = g_blitSelection;
  // Must be read before the row-doubling branch doubles *pitch: the duplicate row lies one
  // original pitch below.
  g_cursors.rowStep = *pitch;
  s.pairTrial = false;
  YuvSelectChromaSet((flags & kCopyChromaSwap) != 0);
  s.mmx = ConvertUsesMmx(flags);
  // Fills mmxRoutines, so it has to run before rp reads entries from that table.
  if (s.mmx) EnsureRowPairVariant(f);
  const bool grey = (flags & kCopyGrey) != 0;
  const RowPairEntry* rp = s.mmx ? f->mmxRoutines : f->intRoutines;
  const ScalarPair* sc = s.mmx ? f->mmxScalar : f->intScalar;
  const intptr_t bpp = f->bytesPerPixel;
  const uint32_t mode = CopyScaleMode(flags);
  const bool wide = mode == 3 || mode == 4 || mode == 5;
  // Grey has a single slot for both phases, so even and odd are then the same routine.
  RowPairEntry even = rp[grey ? (wide ? kPair2xGrey : kPair1xGrey) : (wide ? kPair2xEven : kPair1xEven)];
  RowPairEntry odd = rp[grey ? (wide ? kPair2xGrey : kPair1xGrey) : (wide ? kPair2xOdd : kPair1xOdd)];
  const intptr_t rowBytes = bpp * (intptr_t)width * (wide ? 2 : 1);
  intptr_t adjust;
  ScalarPair scalar;
  // Modes 1 and 4 write each source row twice. The converters go into the inner slots, and
  // PairTuningSelect puts a doubling wrapper in even and odd, the direct one if scratch rows were
  // refused.
  if (mode == 1 || mode == 4) {
    bool scratch = EnsureScratchRows((uint32_t)rowBytes);
    *pitch *= 2;
    // With a doubled pitch of 1024 and 400 bytes per row, 624 bytes lead from the end of one
    // source row's output to the start of the next.
    adjust = *pitch - rowBytes;
    s.innerEven = even.routine;
    s.innerOdd = odd.routine;
    scalar = sc[wide ? (grey ? kScalar2xBothGrey : kScalar2xBoth) : (grey ? kScalar2xHGrey : kScalar2xH)];
    PairTuningSelect(&f->pairTuning[TuningIndex(s.mmx, grey, wide)], rows, scratch);
  } else {
    adjust = *pitch - rowBytes;
    s.even = even.routine;
    s.odd = odd.routine;
    scalar = sc[wide ? (grey ? kScalar2xWGrey : kScalar2xW) : (grey ? kScalar1xGrey : kScalar1x)];
  }
  s.leadWord = &f->leadTuning[TuningIndex(s.mmx, grey, wide)];
  s.oneRow = scalar.oneRow;
  s.edge = scalar.edge;
  // The stricter routine decides, so a group count suits both phases: shifts 2 and 3 give mask 7,
  // multiples of eight pixels.
  uint32_t shift = even.groupShift > odd.groupShift ? even.groupShift : odd.groupShift;
  s.groupMask = (1u << shift) - 1;
  return adjust;
}
