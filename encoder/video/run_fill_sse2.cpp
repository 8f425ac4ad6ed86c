// The run fill series' step with SSE2: a run's length is the count of its column's ranges within
// the tolerance (they rise with the length, so those within come first), found by one compare of
// the sixteen; the sort of a run's values and the next tolerance's search run inline.
#include <emmintrin.h>

#include "encoder/video/run_fill_step.h"
#include "encoder/video/run_kernels_sse2.h"

namespace {

struct Sse2RunOps {
  __m128i tolerance;  // in every byte
  const EncoderDsp* dsp;
  uint64_t EqualNeighbours(const uint8_t v[64]) const { return dsp->equalNeighbours(v); }
  uint32_t Length(const uint8_t column[16], uint32_t limitBit) const {
    return Sse2RunLength(column, tolerance, limitBit);
  }
  // The series' values have 16 bytes behind every start. A run's values are sorted afresh by
  // the network, work that hardly depends on the run: keeping sorted values from one fill to
  // the next took branches on how many were kept and how many came.
  void Fill(uint8_t* out, const uint8_t* values, uint32_t n) const {
    FillSixteen(out, Sse2RunMedian(values, n));
  }
  uint64_t Least(const uint8_t cuts[64], uint64_t starts, uint32_t* least) const {
    return Sse2LeastAtStarts(cuts, starts, least);
  }
};

}  // namespace

uint32_t Sse2RunFillStep(RunFillSeries* f) {
  return RefillWith(f, Sse2RunOps{_mm_set1_epi8((char)f->tolerance), f->dsp});
}
