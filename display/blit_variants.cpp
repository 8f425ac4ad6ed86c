// Which instructions carry the MMX arithmetic: the SSE2 row-pair routines where the processor
// has SSE2, else the MMX ones.  Both give the same bytes, so the choice is made once per format,
// at its first MMX conversion, and callers keep reading mmxRoutines.  Each format keeps its own
// note of the choice, so a program links only the formats it converts to.
#include "display/blit_driver.h"
#include "platform/plat.h"

static int s_sse2Present = -1;   // -1: ask the processor

bool RowPairsUseSse2() {
  if (s_sse2Present < 0) s_sse2Present = (PlatCpuFeatures() & PlatCpuSse2) ? 1 : 0;
  return s_sse2Present != 0;
}

void EnsureRowPairVariant(BlitFormat* f) {
  const uint32_t want = RowPairsUseSse2() ? kVariantSse2 : kVariantMmx;
  if (f->rowPairVariant == want) return;
  for (int i = 0; i < kRowPairSlots; i++) {
    const bool sse2 = want == kVariantSse2 && f->sse2Routines[i].routine != nullptr;
    f->mmxRoutines[i] = sse2 ? f->sse2Routines[i] : f->mmxOnlyRoutines[i];
  }
  f->rowPairVariant = want;
}

void SetSse2PresentForTest(int present) { s_sse2Present = present; }
