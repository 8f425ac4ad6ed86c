// The writing side of the bit-plane codes walks the same entry list as the readers
// (codec/video/coefficient_lists.h) and answers each of its questions from the block's magnitudes.
#include "encoder/video/coefficient_writer.h"

#include "codec/video/coefficient_lists.h"
#include "codec/video/coefficients.h"
#include "codec/video/tables.h"
#include "encoder/video/block_ops.h"
#include "encoder/video/residue_walk.h"

static_assert(kCoefficientGroups[0] == CodeGroup(4, GroupPair) &&
                  kCoefficientGroups[1] == CodeGroup(24, GroupPair) &&
                  kCoefficientGroups[2] == CodeGroup(44, GroupPair) &&
                  kResidueGroups[0] == CodeGroup(4, GroupPair) &&
                  kResidueGroups[1] == CodeGroup(24, GroupPair) &&
                  kResidueGroups[2] == CodeGroup(44, GroupPair),
              "the pair groups start at quads 1, 6 and 11, their sixteens at 2, 7 and 12");

namespace {

// For v below 2^31, which every magnitude here is: 2v + 1 has its top bit one place above v's,
// and 1 for 0, so no branch guards the count of leading zeros.
inline uint32_t BitLength(uint32_t v) { return 31 - (uint32_t)__builtin_clz(2 * v + 1); }

// The square of the block that each quad of code positions covers.
struct QuadSquares {
  uint8_t square[16];
};

QuadSquares MakeQuadSquares() {
  QuadSquares s;
  for (uint32_t q = 0; q < 16; q++) {
    uint32_t p = CoefficientOrder[4 * q];
    s.square[q] = (uint8_t)(4 * (p / 16) + (p % 8) / 2);
  }
  return s;
}

// The magnitude and the top bit (-1 for 0) of each signed byte, by its bits as unsigned.
struct ByteMagnitudes {
  uint8_t magnitude[256];
  int8_t top[256];
};

constexpr ByteMagnitudes MakeByteMagnitudes() {
  ByteMagnitudes t{};
  for (uint32_t b = 0; b < 256; b++) {
    uint32_t m = b < 128 ? b : 256 - b;
    int32_t top = -1;
    while (top < 31 && (m >> (top + 1)) != 0) top++;
    t.magnitude[b] = (uint8_t)m;
    t.top[b] = (int8_t)top;
  }
  return t;
}

constexpr ByteMagnitudes kByteMagnitudes = MakeByteMagnitudes();
static_assert(kByteMagnitudes.magnitude[128] == 128 && kByteMagnitudes.top[128] == 7 &&
                  kByteMagnitudes.top[255] == 0 && kByteMagnitudes.top[0] == -1,
              "-128 is 128 in magnitude, -1 is 1, 0 has no top bit");

// Magnitudes, signs and top bits by code position, and the answers the walk asks for. The
// largest top bit of every group is found once per block, so that a group's question is one
// comparison. Groups larger than a quad are made of whole quads: the three pair groups of five
// from quads 1, 6 and 11, and their sixteens of four from quads 2, 7 and 12 (group g / 20 for a
// group's first position g).
template <typename Sink>
struct CodeGroupWriter {
  // The tables are left as they are: Load fills every entry the walk can ask about.
  CodeGroupWriter(Sink& sink) : w(sink), plane(0) {}
  Sink& w;
  uint32_t magnitude[64];
  bool negative[64];
  int32_t top[64];      // the magnitude's highest set bit, -1 for 0
  int32_t quadTop[16];  // the largest of each quad's four
  int32_t pairTop[3], sixteenTop[3];
  // The same by list entry (CodeGroup(first, kind)), so that a group's question is one look-up;
  // only the entries the walk can make are filled.
  int8_t groupTop[256];
  int32_t plane;

  void Load(const int32_t* values) {
    for (uint32_t k = 0; k < 64; k++) {
      int32_t v = values[CoefficientOrder[k]];
      magnitude[k] = (uint32_t)(v < 0 ? -v : v);
      negative[k] = v < 0;
      top[k] = (int32_t)BitLength(magnitude[k]) - 1;
      groupTop[CodeGroup(k, GroupSingle)] = (int8_t)top[k];
    }
    LoadGroups();
  }
  // A residue's values are bytes, whose magnitudes and top bits a table holds. Residues are often
  // sparse, so a quad of zeros gets only what the walk can ask of it: its own top, and for the
  // quad of a pair group that holds a value elsewhere (taken without a bit of its own when the
  // pair opens) its positions' tops. The walk never opens any other quad of zeros, so it never
  // asks about their positions.
  void Load(const int8_t* values) {
    for (uint32_t q = 0; q < 16; q++) {
      uint32_t k = 4 * q;
      uint8_t b[4] = {(uint8_t)values[CoefficientOrder[k]], (uint8_t)values[CoefficientOrder[k + 1]],
                      (uint8_t)values[CoefficientOrder[k + 2]], (uint8_t)values[CoefficientOrder[k + 3]]};
      if ((b[0] | b[1] | b[2] | b[3]) == 0) {
        quadTop[q] = -1;
        groupTop[CodeGroup(k, GroupQuad)] = -1;
        continue;
      }
      for (uint32_t j = 0; j < 4; j++) {
        magnitude[k + j] = kByteMagnitudes.magnitude[b[j]];
        negative[k + j] = b[j] >> 7;
        top[k + j] = kByteMagnitudes.top[b[j]];
        groupTop[CodeGroup(k + j, GroupSingle)] = kByteMagnitudes.top[b[j]];
      }
      quadTop[q] = MaxTop(k, 4);
      groupTop[CodeGroup(k, GroupQuad)] = (int8_t)quadTop[q];
    }
    LoadLargerGroups();
    for (uint32_t g = 0; g < 3; g++) {
      uint32_t k = 20 * g + 4;
      if (quadTop[5 * g + 1] < 0 && pairTop[g] >= 0)
        for (uint32_t j = k; j < k + 4; j++) top[j] = groupTop[CodeGroup(j, GroupSingle)] = -1;
    }
  }
  void LoadGroups() {
    for (uint32_t q = 0; q < 16; q++) {
      quadTop[q] = MaxTop(4 * q, 4);
      groupTop[CodeGroup(4 * q, GroupQuad)] = (int8_t)quadTop[q];
    }
    LoadLargerGroups();
  }
  void LoadLargerGroups() {
    for (uint32_t g = 0; g < 3; g++) {
      sixteenTop[g] = MaxQuadTop(5 * g + 2, 4);
      pairTop[g] = quadTop[5 * g + 1] > sixteenTop[g] ? quadTop[5 * g + 1] : sixteenTop[g];
      groupTop[CodeGroup(20 * g + 8, GroupSixteen)] = (int8_t)sixteenTop[g];
      groupTop[CodeGroup(20 * g + 4, GroupPair)] = (int8_t)pairTop[g];
    }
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
    bool found = groupTop[entry] == plane;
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
  CoefficientWriter<Sink> coder{{w}};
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
  explicit ResidueWriter(BitWriter& sink) : CodeGroupWriter<BitWriter>(sink), significantCount(0) {}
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

// The residue code's walk with its bits counted, not written: each event is what a reader of
// the code sees at the same point (the same bits taken), so no stream need be written and read
// back to find them.
struct ResidueEventWriter : CodeGroupWriter<BitCounter> {
  ResidueEventWriter(BitCounter& sink, ResidueEvents* events, uint32_t eventLimit)
      : CodeGroupWriter<BitCounter>(sink), significantCount(0), out(events), limit(eventLimit) {}
  uint8_t significant[64];
  uint32_t significantCount;
  ResidueEvents* out;
  uint32_t limit;

  bool Event(uint32_t k) {
    uint32_t e = out->count++;
    out->bits[e] = (uint32_t)w.bits;
    out->entry[e] = CoefficientOrder[k];
    out->plane[e] = (uint8_t)plane;
    return out->count < limit;
  }
  bool Significant(uint32_t k) {
    PutBits(w, negative[k] ? 1 : 0, 1);
    significant[significantCount++] = (uint8_t)k;
    return Event(k);
  }
  bool Refine() {
    for (uint32_t i = 0; i < significantCount; i++) {
      uint32_t k = significant[i];
      uint32_t bit = (magnitude[k] >> plane) & 1;
      PutBits(w, bit, 1);
      if (!bit) continue;
      if (!Event(k)) return false;
    }
    return true;
  }
};

}  // namespace

bool WriteCoefficients(const int16_t block[64], BitWriter& w) { return PutCoefficients(block, w); }

void PlainCoefficientSquares(const int16_t block[64], uint8_t largest[16], uint8_t count[16]) {
  for (uint32_t q = 0; q < 16; q++) largest[q] = count[q] = 0;
  for (uint32_t i = 1; i < 64; i++) {
    int32_t v = block[i];
    uint32_t n = BitLength((uint32_t)(v < 0 ? -v : v)), q = 4 * (i / 16) + (i % 8) / 2;
    largest[q] = (uint8_t)(n > largest[q] ? n : largest[q]);
    count[q] += n != 0;
  }
}

// The count follows from the code's structure without walking the list. A group entered into the
// list at plane c whose largest top bit is m is asked about once a plane from c down to m (down
// to 0 when it holds only zeros): c - m + 1 bits, or c + 1. A quad opened at plane m costs, per
// position, its bit, then either the value (m magnitude bits and a sign) now, or as a single
// asked from plane m - 1 down to its own top t and then t bits and a sign: m + 2 bits for a
// value that is not 0, m + 1 for a 0. An initial single asked from the first plane likewise
// costs w + 1 bits, or w for a 0.
//
// Counted in bit lengths (a top bit plus one, 0 for a zero). Every quad of code positions is a
// 2x2 square of the block, so the largest length of each quad and its count of values that are
// not 0 come per square, and the code's order only picks the squares.
uint64_t PlainCoefficientBits(const int16_t block[64]) {
  static const QuadSquares squares = MakeQuadSquares();
  alignas(16) uint8_t largest[16], count[16];
  PlainCoefficientSquares(block, largest, count);
  uint32_t w = 0;
  for (uint32_t q = 0; q < 16; q++) w = largest[q] > w ? largest[q] : w;
  if (w > 15) return 0;
  if (w == 0) return 4;
  // Quads of code positions 4 to 63; the first quad's square holds the three initial singles.
  uint32_t quadLength[15], quadCount[15];
  for (uint32_t q = 0; q < 15; q++) {
    quadLength[q] = largest[squares.square[q + 1]];
    quadCount[q] = count[squares.square[q + 1]];
  }
  // A group entered at length c whose largest length is m is asked about c - m + 1 times, or c
  // times when it holds only zeros; a quad opened at length m costs 4m bits and one a value.
  auto asked = [](uint32_t c, uint32_t m) -> uint64_t { return (uint64_t)(c - m + (m != 0)); };
  uint64_t bits = 4 + 3 * (uint64_t)w + count[squares.square[0]];
  for (uint32_t pair = 0; pair < 15; pair += 5) {  // a quad and the sixteen behind it
    const uint32_t* quads = quadLength + pair + 1;
    uint32_t ab = quads[0] > quads[1] ? quads[0] : quads[1];
    uint32_t cd = quads[2] > quads[3] ? quads[2] : quads[3];
    uint32_t sixteen = ab > cd ? ab : cd, own = quadLength[pair];
    uint32_t m = own > sixteen ? own : sixteen;
    bits += asked(w, m);
    if (m == 0) continue;
    bits += 4 * (uint64_t)m + quadCount[pair] + asked(m, sixteen);
    if (sixteen == 0) continue;
    for (uint32_t q = 0; q < 4; q++) {
      bits += asked(sixteen, quads[q]);
      if (quads[q]) bits += 4 * (uint64_t)quads[q] + quadCount[pair + 1 + q];
    }
  }
  return bits;
}

uint64_t CoefficientBits(const int16_t block[64]) { return Dsp().coefficientBits(block); }

int WriteResidue(const int8_t residue[64], BitWriter& w) {
  ResidueWriter coder(w);
  coder.Load(residue);
  int32_t top = coder.MaxQuadTop(0, 16);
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

uint32_t PlainResidueCodeEvents(const int8_t residue[64], uint32_t limit, ResidueEvents* events) {
  BitCounter counter{0};
  ResidueEventWriter coder(counter, events, limit);
  coder.Load(residue);
  events->count = 0;
  int32_t top = coder.MaxQuadTop(0, 16);
  if (top < 0 || limit == 0) return 0;
  PutBits(counter, (uint32_t)top, 3);
  CodeGroupList list;
  CodeGroupListStart(&list, kResidueGroups, 4);
  for (coder.plane = top; coder.plane >= 0; coder.plane--)
    if (!coder.Refine() || !CodeGroupPass(list, coder)) break;
  return events->count;
}

namespace {

// The code cut where a reader given the block's limit stops (after limit + 1 events, or at the
// code's end). A value's last event says what the reader holds for it: its magnitude's bits down
// to that event's plane.
struct CutSink {
  BitWriter& w;
  uint32_t eventsLeft;
  uint8_t lastPlane[64];  // by pixel, set for every value the cut code makes significant
  void Put(uint32_t value, uint32_t n) { PutBits(w, value, n); }
  void PutLong(uint64_t value, uint32_t n) {
    uint32_t first = n < 32 ? n : 32;
    PutBits(w, (uint32_t)value, first);
    PutBits(w, (uint32_t)(value >> 32), n - first);
  }
  uint32_t Room() const { return eventsLeft; }
  bool Event(uint32_t pixel, uint32_t plane, uint32_t happened) {
    lastPlane[pixel] = (uint8_t)plane;
    eventsLeft -= happened;
    return eventsLeft != 0;
  }
};

}  // namespace

void WriteCutResidue(const int8_t residue[64], uint32_t limit, BitWriter& w, int8_t seen[64]) {
  ResidueMagnitudes m;
  LoadResidueMagnitudes(residue, &m);
  // A block of zeros has no code of its own; the reader takes a top plane of 0 and the answers
  // of an empty plane, which are what this writes for it.
  int32_t top = ResidueTop(m.all);
  if (top < 0) top = 0;
  PutBits(w, (uint32_t)top, 3);
  CutSink sink{w, limit + 1, {}};
  ResidueWalk<CutSink> walk(m, sink);
  walk.Run((uint32_t)top);
  // Every other value stays 0.
  memset(seen, 0, 64);
  for (uint32_t s = 0; s < walk.significantCount; s++) {
    uint32_t pixel = walk.significant[s];
    seen[pixel] = (int8_t)ResidueValuesAtPlane.value[sink.lastPlane[pixel]][(uint8_t)residue[pixel]];
  }
}
