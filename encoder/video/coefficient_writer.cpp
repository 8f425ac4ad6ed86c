// The writing side of the bit-plane codes walks the same entry list as the readers
// (codec/video/coefficient_lists.h) and answers each of its questions from the block's magnitudes.
#include "encoder/video/coefficient_writer.h"

#include "codec/video/coefficient_lists.h"
#include "codec/video/coefficients.h"
#include "codec/video/tables.h"

namespace {

inline uint32_t BitLength(uint32_t v) { return v ? 32 - (uint32_t)__builtin_clz(v) : 0; }

// Magnitudes, signs and top bits by code position, and the answers the walk asks for. The
// largest top bit of every quad is found once per block, so that a group's question is a few
// comparisons (groups larger than a quad are made of whole quads).
template <typename Sink>
struct CodeGroupWriter {
  Sink& w;
  uint32_t magnitude[64];
  bool negative[64];
  int32_t top[64];      // the magnitude's highest set bit, -1 for 0
  int32_t quadTop[16];  // the largest of each quad's four
  int32_t plane;

  void Load(const int32_t* values) {
    for (uint32_t k = 0; k < 64; k++) {
      int32_t v = values[CoefficientOrder[k]];
      magnitude[k] = (uint32_t)(v < 0 ? -v : v);
      negative[k] = v < 0;
      top[k] = (int32_t)BitLength(magnitude[k]) - 1;
    }
    for (uint32_t q = 0; q < 16; q++) quadTop[q] = MaxTop(4 * q, 4);
  }
  int32_t MaxTop(uint32_t first, uint32_t count) const {
    int32_t m = -1;
    for (uint32_t k = first; k < first + count; k++) m = top[k] > m ? top[k] : m;
    return m;
  }
  int32_t MaxQuadTop(uint32_t firstQuad, uint32_t quads) const {
    int32_t m = -1;
    for (uint32_t q = firstQuad; q < firstQuad + quads; q++) m = quadTop[q] > m ? quadTop[q] : m;
    return m;
  }
  // A group's positions that are not yet significant have top bits at or below the plane, so the
  // group holds a new one exactly when its largest top bit is the plane.
  bool GroupHasNew(uint32_t entry) {
    static const uint32_t kQuads[3] = {5, 4, 1};  // quads of a pair, a sixteen, a quad
    uint32_t first = entry >> 2, kind = entry & 3;
    int32_t m = kind == GroupSingle ? top[first] : MaxQuadTop(first / 4, kQuads[kind]);
    bool found = m == plane;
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
  CoefficientWriter<Sink> coder{{w, {}, {}, {}, {}, 0}};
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

// The count follows from the code's structure without walking the list. A group entered into the
// list at plane c whose largest top bit is m is asked about once a plane from c down to m (down
// to 0 when it holds only zeros): c - m + 1 bits, or c + 1. A quad opened at plane m costs, per
// position, its bit, then either the value (m magnitude bits and a sign) now, or as a single
// asked from plane m - 1 down to its own top t and then t bits and a sign: m + 2 bits for a
// value that is not 0, m + 1 for a 0. An initial single asked from the first plane likewise
// costs w + 1 bits, or w for a 0.
uint64_t CoefficientBits(const int16_t block[64]) {
  int32_t top[64];
  int32_t w = -1;
  top[0] = -1;
  for (uint32_t k = 1; k < 64; k++) {
    int32_t v = block[CoefficientOrder[k]];
    top[k] = (int32_t)BitLength((uint32_t)(v < 0 ? -v : v)) - 1;
    if (top[k] > w) w = top[k];
  }
  w++;
  if (w > 15) return 0;
  if (w == 0) return 4;
  auto asked = [](int32_t c, int32_t m) -> uint64_t { return (uint64_t)(c - m + (m >= 0 ? 1 : 0)); };
  auto opened = [&](uint32_t first, int32_t m) -> uint64_t {
    uint64_t bits = 4 + 4 * (uint64_t)m;
    for (uint32_t k = first; k < first + 4; k++) bits += top[k] >= 0;
    return bits;
  };
  auto quadTop = [&](uint32_t first) {
    int32_t m = top[first];
    for (uint32_t k = first + 1; k < first + 4; k++) m = top[k] > m ? top[k] : m;
    return m;
  };
  uint64_t bits = 4;
  for (uint32_t k = 1; k < 4; k++) bits += (uint64_t)w + (top[k] >= 0 ? 1 : 0);
  static const uint32_t kPairs[3] = {4, 24, 44};
  for (uint32_t pair : kPairs) {
    int32_t quads[4], sixteen = -1;
    for (uint32_t q = 0; q < 4; q++) {
      quads[q] = quadTop(pair + 4 + 4 * q);
      sixteen = quads[q] > sixteen ? quads[q] : sixteen;
    }
    int32_t own = quadTop(pair), m = own > sixteen ? own : sixteen;
    bits += asked(w - 1, m);
    if (m < 0) continue;
    bits += opened(pair, m) + asked(m, sixteen);
    if (sixteen < 0) continue;
    for (uint32_t q = 0; q < 4; q++) {
      bits += asked(sixteen, quads[q]);
      if (quads[q] >= 0) bits += opened(pair + 4 + 4 * q, quads[q]);
    }
  }
  return bits;
}

int WriteResidue(const int8_t residue[64], BitWriter& w) {
  int32_t values[64];
  for (uint32_t i = 0; i < 64; i++) values[i] = residue[i];
  ResidueWriter coder{{w, {}, {}, {}, {}, 0}, {}, 0};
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
