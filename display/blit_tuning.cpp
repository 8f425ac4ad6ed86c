// The two self-tuning trials of the blit driver, timed with the time-stamp counter.  They choose
// between methods whose output is identical, so only speed depends on their outcome.
//
// Duplicated rows (scale modes 1 and 4): convert each row pair twice straight into the
// destination, or once into the scratch rows and copy.  PairTuningWord: bit 0 decided; undecided:
// bit 1 next sample direct, bits 2-7 trial counter, bits 8-31 the last direct time; decided: bit 1
// staged chosen, bits 2-31 rows converted since.
//
// Row-pair lead: align the destination or the chroma phase with the leading scalar pixels.
// LeadTuningWord: bit 0 decided; undecided: bit 1 next sample chroma-phase, bit 2 a sample is
// timed, bits 3-7 trial counter, bits 8-31 the last alignment time; decided: bit 1 chroma-phase
// chosen, bits 2-31 rows converted since.
#include <string.h>

#include "display/blit_driver.h"
#include "display/timestamp_counter.h"

namespace {

uint32_t* s_pairWord = nullptr;   // the word under trial
bool s_trialDirect = false;       // the method the next timed sample uses
uint64_t s_leadStart = 0;

template <bool kOdd>
RowPairRoutine Inner() {
  return kOdd ? g_blitSelection.innerOdd : g_blitSelection.innerEven;
}

template <bool kOdd>
void DoubleRowsDirect(uint32_t groups) {
  BlitCursors& k = g_cursors;
  const BlitCursors saved = k;
  Inner<kOdd>()(groups);
  const intptr_t advanced = k.out1 - saved.out1;
  k.out0 = saved.out0 + saved.rowStep;
  k.out1 = saved.out1 + saved.rowStep;
  k.luma0 = saved.luma0;
  k.luma1 = saved.luma1;
  k.chromaU = saved.chromaU;
  k.chromaV = saved.chromaV;
  k.alpha0 = saved.alpha0;
  k.alpha1 = saved.alpha1;
  Inner<kOdd>()(groups);
  k.out0 = saved.out0 + advanced;
  k.out1 = saved.out1 + advanced;
}

template <bool kOdd>
void DoubleRowsStaged(uint32_t groups) {
  BlitCursors& k = g_cursors;
  uint8_t* row0 = k.out0;
  uint8_t* row1 = k.out1;
  k.out0 = ScratchRow(0);
  k.out1 = ScratchRow(1);
  Inner<kOdd>()(groups);
  const size_t n = (size_t)(k.out0 - ScratchRow(0));
  memcpy(row0, ScratchRow(0), n);
  memcpy(row0 + k.rowStep, ScratchRow(0), n);
  memcpy(row1, ScratchRow(1), n);
  memcpy(row1 + k.rowStep, ScratchRow(1), n);
  k.out0 = row0 + n;
  k.out1 = row1 + n;
}

void UseMethod(bool staged) {
  g_blitSelection.even = staged ? DoubleRowsStaged<false> : DoubleRowsDirect<false>;
  g_blitSelection.odd = staged ? DoubleRowsStaged<true> : DoubleRowsDirect<true>;
}

template <bool kOdd>
void DoubleRowsTimed(uint32_t groups) {
  const uint64_t start = ReadTimeStampCounter();
  if (s_trialDirect) DoubleRowsDirect<kOdd>(groups);
  else DoubleRowsStaged<kOdd>(groups);
  PairTuningStep((uint32_t)(ReadTimeStampCounter() - start));
}

}  // namespace

void PairTuningSelect(uint32_t* word, uint32_t rows, bool scratchReady) {
  BlitSelection& s = g_blitSelection;
  if (!scratchReady) {
    UseMethod(false);   // no scratch rows: the direct method needs none and gives the same bytes
    return;
  }
  if (g_tscState != kTscAvailable) {
    UseMethod(true);
    return;
  }
  uint32_t w = *word;
  if (!(w & 1) || w > 0x2000) {
    s.even = DoubleRowsTimed<false>;
    s.odd = DoubleRowsTimed<true>;
    s_trialDirect = true;
    *word = 0x82;
    s_pairWord = word;
    s.pairTrial = true;
    return;
  }
  w += 4 * rows;
  *word = w;
  UseMethod((w & 2) != 0);
}

void PairTuningStep(uint32_t t) {
  uint32_t w = *s_pairWord;
  if (w & 2) {
    *s_pairWord = (w & 0xFD) | (t << 8);
    s_trialDirect = false;
    return;
  }
  const uint32_t c = (w >> 2) & 63, d = w >> 8;
  int decided = -1;   // 1 staged, 0 direct
  if (t < d) {
    if (c == 0) {
      w = 3;
      decided = 1;
    } else {
      w = ((c - 1) << 2) | 2;
    }
  } else {
    if (c == 63) {
      w = 1;
      decided = 0;
    } else {
      w = (((c + 1) << 2) & 0xFC) | 2;
    }
  }
  *s_pairWord = w;
  s_trialDirect = true;
  if (decided >= 0) {
    g_blitSelection.pairTrial = false;
    UseMethod(decided == 1);
  }
}

void LeadTuningStart(uint32_t rows) {
  uint32_t& w = *g_blitSelection.leadWord;
  if (w & 1) {
    if (w > 0x2000) w = 0x80;
    else w += 4 * rows;
  }
  if (w == 0) w = 0x80;
}

uint32_t LeadChoose(uint32_t alignLead, uint32_t chromaLead) {
  if (g_blitSelection.pairTrial || alignLead == chromaLead) return alignLead;
  if (g_tscState != kTscAvailable) return alignLead;
  uint32_t& w = *g_blitSelection.leadWord;
  const bool chroma = (w & 2) != 0;
  if (!(w & 1)) {
    w |= 4;
    s_leadStart = ReadTimeStampCounter();
  }
  return chroma ? chromaLead : alignLead;
}

void LeadTuningStep() {
  uint32_t& w = *g_blitSelection.leadWord;
  if ((w & 1) || !(w & 4)) return;
  const uint32_t t = (uint32_t)(ReadTimeStampCounter() - s_leadStart);
  if (!(w & 2)) {
    w = (t << 8) | (w & 0xFD) | 2;
    return;
  }
  const uint32_t c = (w >> 3) & 31, d = w >> 8;
  if (t < d) w = c == 0 ? 3 : ((c - 1) & 31) << 3;
  else w = c == 31 ? 1 : ((c + 1) << 3) & 0xF8;
}
