// The writing side of the bit-plane codes walks the same entry list as the readers
// (codec/coefficient_lists.h) and answers each of its questions from the block's magnitudes.
#include "encoder/coefficient_writer.h"

#include "codec/coefficient_lists.h"
#include "codec/coefficients.h"
#include "codec/tables.h"

namespace {

uint32_t BitLength(uint32_t v) {
  uint32_t n = 0;
  for (; v; v >>= 1) n++;
  return n;
}

// Magnitudes, signs and top bits by code position, and the answers the walk asks for.
template <typename Sink>
struct CodeGroupWriter {
  Sink& w;
  uint32_t magnitude[64];
  bool negative[64];
  int32_t top[64];  // the magnitude's highest set bit, -1 for 0
  int32_t plane;

  void Load(const int32_t* values) {
    for (uint32_t k = 0; k < 64; k++) {
      int32_t v = values[CoefficientOrder[k]];
      magnitude[k] = (uint32_t)(v < 0 ? -v : v);
      negative[k] = v < 0;
      top[k] = (int32_t)BitLength(magnitude[k]) - 1;
    }
  }
  int32_t MaxTop(uint32_t first, uint32_t count) const {
    int32_t m = -1;
    for (uint32_t k = first; k < first + count; k++) m = top[k] > m ? top[k] : m;
    return m;
  }
  // A group's positions that are not yet significant have top bits at or below the plane, so the
  // group holds a new one exactly when its largest top bit is the plane.
  bool GroupHasNew(uint32_t entry) {
    static const uint32_t kSpan[4] = {20, 16, 4, 1};  // positions of a pair, sixteen, quad, single
    bool found = MaxTop(entry >> 2, kSpan[entry & 3]) == plane;
    PutBits(w, found ? 1 : 0, 1);
    return found;
  }
  bool PositionWaits(uint32_t k) {
    bool waits = top[k] != plane;
    PutBits(w, waits ? 1 : 0, 1);
    return waits;
  }
};

template <typename Sink>
struct CoefficientWriter : CodeGroupWriter<Sink> {
  bool Significant(uint32_t k) {
    PutBits(this->w, this->magnitude[k] - (1u << this->plane), (uint32_t)this->plane);
    PutBits(this->w, this->negative[k] ? 1 : 0, 1);
    return true;
  }
};

template <typename Sink>
bool PutCoefficients(const int16_t block[64], Sink& w) {
  int32_t values[64];
  values[0] = 0;
  for (uint32_t i = 1; i < 64; i++) values[i] = block[i];
  CoefficientWriter<Sink> coder{{w, {}, {}, {}, 0}};
  coder.Load(values);
  int32_t planes = coder.MaxTop(1, 63) + 1;
  if (planes > 15) return false;
  PutBits(w, (uint32_t)planes, 4);
  CodeGroupList list;
  CodeGroupListStart(&list, kCoefficientGroups, 6);
  for (coder.plane = planes - 1; coder.plane >= 0; coder.plane--) CodeGroupPass(list, coder);
  return true;
}

struct ResidueWriter : CodeGroupWriter<BitWriter> {
  uint8_t significant[64];  // code positions in the order they became significant
  uint32_t significantCount;
  bool Significant(uint32_t k) {
    PutBits(w, negative[k] ? 1 : 0, 1);  // only the sign: lower bits come as refinements
    significant[significantCount++] = (uint8_t)k;
    return true;
  }
  void Refine() {
    for (uint32_t i = 0; i < significantCount; i++)
      PutBits(w, (magnitude[significant[i]] >> plane) & 1, 1);
  }
};

}  // namespace

bool WriteCoefficients(const int16_t block[64], BitWriter& w) { return PutCoefficients(block, w); }

uint64_t CoefficientBits(const int16_t block[64]) {
  BitCounter counter{0};
  return PutCoefficients(block, counter) ? counter.bits : 0;
}

int WriteResidue(const int8_t residue[64], BitWriter& w) {
  int32_t values[64];
  for (uint32_t i = 0; i < 64; i++) values[i] = residue[i];
  ResidueWriter coder{{w, {}, {}, {}, 0}, {}, 0};
  coder.Load(values);
  int32_t top = coder.MaxTop(0, 64);
  if (top < 0) return 0;
  PutBits(w, (uint32_t)top, 3);
  CodeGroupList list;
  CodeGroupListStart(&list, kResidueGroups, 4);
  for (coder.plane = top; coder.plane >= 0; coder.plane--) {
    coder.Refine();
    CodeGroupPass(list, coder);
  }
  return 1;
}

uint64_t ReadBackResidue(uint32_t limit, BitReader& r, int8_t residue[64]) {
  uint64_t before = BitsConsumed(r);
  ReadResidue(r, residue, limit);
  return BitsConsumed(r) - before;
}
