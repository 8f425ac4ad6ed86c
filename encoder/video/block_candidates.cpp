// Building a block's candidates. Each is priced the way the plane encoder will code it and its
// error is that of the reconstruction the decoder will make of it.
#include "encoder/video/block_candidates.h"

#include <string.h>

#include "codec/video/coefficient_lists.h"
#include "codec/video/plane_decoder.h"
#include "codec/video/tables.h"
#include "encoder/video/block_ops.h"
#include "encoder/video/coefficient_writer.h"
#include "encoder/video/dct_error.h"
#include "encoder/video/forward_dct.h"
#include "encoder/video/run_fill.h"

namespace {

const int32_t kQuantiserBits = 1024;  // 4 bits
const int32_t kEventCountBits = 1792;  // 7 bits
const uint32_t kMaxResidueCandidates = 128;
// The coefficient code of a block without AC values is its 4-bit plane count; every other block
// takes more (at least 3 bits a plane), or 0 when it cannot be coded.
const uint64_t kNoAcBits = 4;
// A block with an AC value takes at least 11: the plane count, 3 bits for the initial singles at
// each of the w >= 1 planes, a bit at least for each of the three pair groups and one for the
// value's position; so far as its values fit the code, as here they always do: a quantised AC
// value of a block of bytes is about 16/M times the orthonormal transform's (M at least 16 in
// either matrix), which never reaches 2^11, let alone 2^15.
const uint64_t kLeastAcBits = 11;

inline BlockCandidate Candidate(uint32_t type, int64_t bits, uint32_t error, uint32_t parameter) {
  return BlockCandidate{(int32_t)bits, error, (int16_t)(uint16_t)parameter, (uint8_t)type};
}

uint32_t MeasureAgainst(const uint8_t block[64], const void* source) {
  return Sad8x8(block, (const uint8_t*)source);
}

// Replays a residue code as the decoder reads it and makes a candidate after every event (a
// refinement bit of 1, or a value becoming significant with its sign).
struct ResidueReplay : CodeGroupReader {
  int32_t value[64];  // block-entry order
  uint8_t significant[64];
  uint32_t significantCount;
  uint32_t plane;
  const uint8_t* prediction;
  const uint8_t* source;
  uint32_t error;
  BlockCandidate* list;
  uint32_t count;
  int64_t baseBits;

  uint32_t PixelError(uint32_t e) const {
    int32_t d = (int32_t)(uint8_t)(prediction[e] + (uint8_t)(value[e] & 255)) - source[e];
    return (uint32_t)(d < 0 ? -d : d);
  }
  // False once the replay is to stop: the error reached 0 or the event count its limit.
  bool Event(uint32_t entry, int32_t newValue) {
    error -= PixelError(entry);
    value[entry] = newValue;
    error += PixelError(entry);
    list[count] = Candidate(ResidueBlock, baseBits + 256 * (int64_t)BitsConsumed(r), error, count);
    count++;
    return error != 0 && count < kMaxResidueCandidates;
  }
  bool Significant(uint32_t position) {
    uint32_t entry = CoefficientOrder[position];
    int32_t v = (int32_t)(1u << plane);
    bool negative = BitRead1(r) != 0;
    significant[significantCount++] = (uint8_t)entry;
    return Event(entry, negative ? -v : v);
  }
  bool Refine() {
    for (uint32_t i = 0; i < significantCount; i++) {
      if (!BitRead1(r)) continue;
      uint32_t e = significant[i];
      int32_t step = (int32_t)(1u << plane);
      if (!Event(e, value[e] >= 0 ? value[e] + step : value[e] - step)) return false;
    }
    return true;
  }
};

}  // namespace

uint32_t PlainResidueCandidates(BlockCandidate* list, const BlockInputs& in, const PlaneModel& m) {
  uint8_t scratch[512];
  BitWriter w;
  BitWriterInit(&w, scratch, sizeof scratch);
  if (!WriteResidue((const int8_t*)in.residue, w)) return 0;  // nothing to correct
  size_t bytes = BitWriterFinish(w);
  ResidueReplay replay;
  BitReaderInit(&replay.r, scratch, scratch + bytes);
  memset(replay.value, 0, sizeof replay.value);
  replay.significantCount = 0;
  replay.prediction = in.prediction;
  replay.source = in.source;
  replay.error = Sad8x8(in.prediction, in.source);
  replay.list = list;
  replay.count = 0;
  replay.baseBits = (int64_t)m.MotionCost + kEventCountBits;
  uint32_t top = BitRead(replay.r, 3);
  CodeGroupList groups;
  CodeGroupListStart(&groups, kResidueGroups, 4);
  for (uint32_t p = top + 1; p-- > 0;) {
    replay.plane = p;
    if (!replay.Refine() || !CodeGroupPass(groups, replay)) break;
  }
  return replay.count;
}

namespace {

// No candidate has this many bits: the bound of a list that leaves nothing out.
const int64_t kNoBound = INT64_MAX;

// The most whole bits (256 of the candidates' units each) a candidate of base + 256 x units may
// add within bound; -1 where not even none fits.
inline int64_t WholeBitsWithin(int64_t bound, int64_t base) {
  int64_t room = bound - base;
  return room >= 0 ? room / 256 : -1;
}

// ResidueCandidates up to the last event whose candidate has at most bound bits (their bits rise
// with each event); *cut is set where an event past that was left out.
uint32_t ResidueCandidatesWithin(BlockCandidate* list, const BlockInputs& in, const PlaneModel& m,
                                 int64_t bound, bool* cut) {
  // Each event takes a bit at least, and the first (a value becoming significant, with its sign)
  // ends 5 bits into the code, so event i ends i + 5 bits in or later: only the first most - 4
  // can be within the bound, and the walk need not go past them.
  const int64_t baseBits = (int64_t)m.MotionCost + kEventCountBits;
  const int64_t most = WholeBitsWithin(bound, baseBits);
  uint32_t limit = most - 4 < (int64_t)kMaxResidueCandidates ? (uint32_t)(most < 4 ? 0 : most - 4)
                                                               : kMaxResidueCandidates;
  ResidueEvents events;
  uint32_t n = ResidueCodeEvents((const int8_t*)in.residue, limit, &events);
  if (n == 0) {
    *cut |= limit == 0;  // else nothing to correct
    return 0;
  }
  const uint8_t* prediction = in.prediction;
  const uint8_t* source = in.source;
  // Each pixel's error as the events so far leave it (none yet: the prediction's).
  uint8_t pixelError[64], distance[64];
  uint32_t far = 0;
  for (uint32_t e = 0; e < 64; e++) {
    int32_t d = (int32_t)prediction[e] - source[e];
    pixelError[e] = distance[e] = (uint8_t)(d < 0 ? -d : d);
    far |= distance[e];
  }
  uint32_t error = Sad8x8(prediction, source);
  // The events' bits never fall, so the candidates within the bound come first. The candidates
  // past them, or past a walk that stopped short, are left out unless the error reaches 0 first.
  // It reaches 0 only once every pixel has had its events, at the code's last event, so the
  // replay's stop there is the end of the events.
  uint32_t end = n;
  if ((int64_t)events.bits[n - 1] > most) {
    end = 0;
    for (uint32_t i = 0; i < n; i++) end += (int64_t)events.bits[i] <= most;
  }
  const bool shortOf = end < n || (n == limit && limit < kMaxResidueCandidates);
  if (far < 128) {
    // Every residue byte is the source less the prediction itself, so what the pixel holds
    // after an event at plane p lies between the two, with the magnitude's bits below p missing:
    // they are its error.
    for (uint32_t i = 0; i < end; i++) {
      uint32_t e = events.entry[i];
      uint32_t now = distance[e] & ((1u << events.plane[i]) - 1);
      error = error - pixelError[e] + now;
      pixelError[e] = (uint8_t)now;
      list[i] = Candidate(ResidueBlock, baseBits + 256 * (int64_t)events.bits[i], error, i);
    }
    *cut |= shortOf && error != 0;
    return end;
  }
  const uint8_t* residue = in.residue;
  for (uint32_t i = 0; i < end; i++) {
    uint32_t e = events.entry[i];
    uint8_t value = ResidueValuesAtPlane.value[events.plane[i]][residue[e]];
    int32_t d = (int32_t)(uint8_t)(prediction[e] + value) - source[e];
    uint32_t now = (uint32_t)(d < 0 ? -d : d);
    error = error - pixelError[e] + now;
    pixelError[e] = (uint8_t)now;
    list[i] = Candidate(ResidueBlock, baseBits + 256 * (int64_t)events.bits[i], error, i);
  }
  *cut |= shortOf && error != 0;
  return end;
}

}  // namespace

// The replay's candidates from the code's events, found by walking the code without writing it.
uint32_t ResidueCandidates(BlockCandidate* list, const BlockInputs& in, const PlaneModel& m) {
  bool cut = false;
  return ResidueCandidatesWithin(list, in, m, kNoBound, &cut);
}

namespace {

// Every quantiser's candidate of at most bound bits, or none where even the fewest bits they
// can have pass wholeBound (at most bound); *cut is set where one was left out. Each quantiser's
// bits are known before its error, which only a candidate kept needs.
uint32_t InterCandidates(BlockCandidate* list, const BlockInputs& in, const PlaneModel& m,
                         int64_t wholeBound, int64_t bound, bool* cut) {
  // Every candidate has at least the bits of one without AC values (its values fit the code).
  const int64_t fixed = (int64_t)m.InterDcCost + m.MotionCost + kQuantiserBits;
  if (fixed + 256 * (int64_t)kNoAcBits > wholeBound) {
    *cut = true;
    return 0;
  }
  int32_t t[64];
  ForwardDctResidue((const int8_t*)in.residue, t);
  QuantiseInput prepared;
  QuantiseStart(t, &prepared);
  const EncoderDsp& dsp = Dsp();
  DctTarget target;
  dsp.dctTarget(in.prediction, in.source, &target);
  const int64_t most = WholeBitsWithin(bound, fixed);
  BlockCandidate* out = list;
  uint32_t q = 0;
  for (; q < 16; q++) {
    int16_t c[64];
    uint64_t coefficientBits = dsp.quantiseNext(InterReciprocal.r[q], &prepared, c);
    if ((int64_t)coefficientBits <= most) {
      uint32_t error = dsp.dctError(c, &InterNarrowDequant.q[q], &target);
      *out++ = Candidate(InterBlock, fixed + 256 * (int64_t)coefficientBits, error, q);
    }
    if (coefficientBits == kNoAcBits) {
      q++;
      break;
    }
  }
  uint32_t n = (uint32_t)(out - list);
  *cut |= n < q;
  return n;
}

// The first position in v[from, to) (ascending) whose value is not below x.
inline uint32_t LowerBound(const uint8_t* v, uint32_t from, uint32_t to, uint32_t x) {
  while (from < to) {
    uint32_t mid = (from + to) / 2;
    if (v[mid] < x) {
      from = mid + 1;
    } else {
      to = mid;
    }
  }
  return from;
}

// Sum of |x - v[j]| over the ascending v[from, to), from the prefix sums of v.
inline uint32_t DistanceSum(const uint8_t* v, const uint32_t* prefix, uint32_t from, uint32_t to,
                            uint32_t x) {
  uint32_t c = LowerBound(v, from, to, x);
  return x * (c - from) - (prefix[c] - prefix[from]) + (prefix[to] - prefix[c]) - x * (to - c);
}

}  // namespace

bool PatternColours(const uint8_t sorted[64], uint32_t* lo, uint32_t* hi) {
  return Dsp().patternColours(sorted, lo, hi);
}

// PlainPatternColours without the searches. Each sum splits its values where the differences
// change sign, and values equal to the median add 0 on either side, so any place between the
// last value below the median and the first above it will do. Each median lies between the two
// values it is taken from (or is the one), so the place after the lower of them is such a place:
// the values up to it are not above the median, those after it not below. One pass makes the
// sums of the values before each place.
bool WalkPatternColours(const uint8_t v[64], uint32_t* lo, uint32_t* hi) {
  if (v[63] == v[0]) return false;  // sorted: one value
  uint32_t prefix[65];
  prefix[0] = 0;
  for (uint32_t j = 0; j < 64; j++) prefix[j + 1] = prefix[j] + v[j];
  uint32_t bestError = UINT32_MAX, lastLo = 256, lastHi = 256;
  for (uint32_t i = 1; i < 64; i++) {
    if (v[i] == v[i - 1]) continue;  // splits are where a stretch of equal values starts
    uint32_t a = i / 2, k = i + (63 - i) / 2;
    // l from v[a] (and v[a + 1]), h from v[k] (and v[k + 1]).
    uint32_t l = i & 1 ? ((uint32_t)v[a] + v[a + 1]) >> 1 : v[a];
    uint32_t h = i & 1 ? v[k] : ((uint32_t)v[k] + v[k + 1]) >> 1;
    if (l == lastLo && h == lastHi) continue;
    lastLo = l;
    lastHi = h;
    // l splits [0, i) after a (a + 1 <= i), h splits [i, 64) after k (k >= i): the sum is
    // l (2 (a + 1) - i) + h (2 (k + 1) - i - 64) + 2 (prefix[i] - prefix[a + 1] - prefix[k + 1])
    // + prefix[64], where the two counts are 1 and 1 for an odd i and 2 and 0 for an even one
    // (the terms wrap, the sum does not).
    uint32_t error = (i & 1 ? l + h : 2 * l) + prefix[64] +
                     2 * (prefix[i] - prefix[a + 1] - prefix[k + 1]);
    if (error < bestError) {
      bestError = error;
      *lo = l;
      *hi = h;
      if (error == 0) break;
    }
  }
  return true;
}

bool PlainPatternColours(const uint8_t v[64], uint32_t* lo, uint32_t* hi) {
  uint32_t i = 1;
  while (i < 64 && v[i] == v[0]) i++;
  if (i == 64) return false;
  uint32_t prefix[65];
  prefix[0] = 0;
  for (uint32_t j = 0; j < 64; j++) prefix[j + 1] = prefix[j] + v[j];
  uint32_t bestError = UINT32_MAX, lastLo = 256, lastHi = 256;
  for (;;) {
    uint32_t k = i + (63 - i) / 2;
    uint32_t l = i & 1 ? ((uint32_t)v[i / 2] + v[i / 2 + 1]) >> 1 : v[i / 2];
    uint32_t h = i & 1 ? v[k] : ((uint32_t)v[k] + v[k + 1]) >> 1;
    if (l != lastLo || h != lastHi) {
      uint32_t error = DistanceSum(v, prefix, 0, i, l) + DistanceSum(v, prefix, i, 64, h);
      if (error < bestError) {
        bestError = error;
        *lo = l;
        *hi = h;
        if (error == 0) break;
      }
      lastLo = l;
      lastHi = h;
    }
    if (i >= 63) break;
    uint32_t j = i;
    while (j < 64 && v[j] == v[i]) j++;
    if (j >= 64) break;
    i = j;
  }
  return true;
}

// x is strictly nearer to lo exactly when it is on lo's side of the midpoint: below it for
// lo <= hi (x < (lo + hi + 1) / 2), above it otherwise (x > (lo + hi) / 2). One comparison of
// bytes a pixel, which the compiler does sixteen at a time.
void PaintPattern(const uint8_t block[64], uint32_t lo, uint32_t hi, uint8_t out[64]) {
  const uint8_t l = (uint8_t)lo, h = (uint8_t)hi;
  if (lo <= hi) {
    const uint8_t below = (uint8_t)((lo + hi + 1) >> 1);
    for (int i = 0; i < 64; i++) out[i] = block[i] < below ? l : h;
  } else {
    const uint8_t above = (uint8_t)((lo + hi) >> 1);
    for (int i = 0; i < 64; i++) out[i] = block[i] > above ? l : h;
  }
}

uint32_t PatternCandidate(BlockCandidate* list, const uint8_t block[64], const uint8_t sorted[64],
                          const PlaneModel& m, BlockMeasure measure, const void* context) {
  uint32_t lo, hi;
  if (!PatternColours(sorted, &lo, &hi)) return 0;
  uint8_t painted[64];
  PaintPattern(block, lo, hi, painted);
  int64_t bits = (int64_t)m.PatternCost + 2 * (int64_t)m.ColourCost;
  list[0] = Candidate(PatternBlock, bits, measure(painted, context), lo + 256 * hi);
  return 1;
}

void RunCandidateBlock(const uint8_t block[64], uint32_t parameter, uint8_t out[64]) {
  uint32_t scan = (parameter >> 8) & 15;
  uint8_t scanned[64], filled[64];
  ScanBlock(block, scan, scanned);
  MedianRunFill(scanned, parameter & 255, filled);
  UnscanBlock(filled, scan, out);
}

// An area's error is the sum over the block's values of their differences with the four pixels
// each is doubled onto: with those four put beside each value's place in the scan, each fill is
// measured in scan order, the same sum in another order.
uint32_t RunCandidates(BlockCandidate* list, const uint8_t block[64], const PlaneModel& m,
                       const uint8_t* area) {
  uint32_t scan = ChooseRunScan(block);
  uint8_t scanned[64];
  ScanBlock(block, scan, scanned);
  alignas(16) uint8_t quads[256];
  if (area) ScanQuads(area, scan, quads);
  const EncoderDsp& dsp = Dsp();
  RunFillSeries series;
  ParetoFront front;
  ParetoFrontStart(&front);
  // Each fill's error and equal neighbours as the series makes it (at most 256 fills), then
  // their costs in one call, four at a time (the masks past the last taken as 0).
  uint32_t errors[256], costs[256];
  uint64_t equal[259];
  uint8_t tolerances[256];
  uint32_t n = 0, t = 0, next = RunFillSeriesStart(&series, scanned);
  for (;;) {
    const uint8_t* filled = series.filled;
    errors[n] = area ? dsp.sadQuads(filled, quads) : dsp.sad8x8(filled, scanned);
    equal[n] = series.equal;
    tolerances[n++] = (uint8_t)t;
    if (next >= 256) break;
    t = next;
    next = RunFillSeriesNext(&series);
  }
  equal[n] = equal[n + 1] = equal[n + 2] = 0;
  dsp.runBlockCosts(equal, n, m.ColourCost, m.RunCost, costs);
  for (uint32_t i = 0; i < n; i++) {
    list[i] = Candidate(RunBlock, (int64_t)costs[i] + kQuantiserBits, errors[i], scan * 256 + tolerances[i]);
    ParetoFrontAdd(&front, list[i]);
  }
  return ParetoFrontFinish(&front, list, n);
}

namespace {

// IntraCandidates of at most bound bits; *cut is set where one with more was left out, whose
// error is then not measured. Measured (by measure) or against the block itself (kMeasured false).
template <bool kMeasured>
uint32_t IntraCandidatesWithin(BlockCandidate* list, const uint8_t block[64], const PlaneModel& m,
                               BlockMeasure measure, const void* context, int64_t bound,
                               bool* cut) {
  // Every candidate has an AC value.
  const int64_t fixed = (int64_t)m.IntraDcCost + kQuantiserBits;
  if (!kMeasured && fixed + 256 * (int64_t)kLeastAcBits > bound) {
    *cut = true;
    return 0;
  }
  int32_t t[64];
  ForwardDctPixels(block, t);
  QuantiseInput prepared;
  QuantiseStart(t, &prepared);
  const EncoderDsp& dsp = Dsp();
  static const uint8_t kNothing[64] = {};
  DctTarget target;
  if (!kMeasured) dsp.dctTarget(kNothing, block, &target);
  const int64_t most = kMeasured ? INT64_MAX : WholeBitsWithin(bound, fixed);
  BlockCandidate* out = list;
  uint32_t q = 0;
  for (; q < 16; q++) {
    int16_t c[64];
    uint64_t coefficientBits = dsp.quantiseNext(IntraReciprocal.r[q], &prepared, c);
    if (coefficientBits == kNoAcBits) break;
    if ((int64_t)coefficientBits > most) continue;
    uint32_t error;
    if (kMeasured) {
      uint8_t rebuilt[64];
      dsp.dctPixels(c, &IntraNarrowDequant.q[q], rebuilt);
      error = measure(rebuilt, context);
    } else {
      error = dsp.dctError(c, &IntraNarrowDequant.q[q], &target);
    }
    *out++ = Candidate(IntraBlock, fixed + 256 * (int64_t)coefficientBits, error, q);
  }
  uint32_t n = (uint32_t)(out - list);
  *cut |= n < q;
  return n;
}

// The bits of the last of a family's n candidates where its error is 0 and they are fewer than
// bound, else bound. A family's candidate of error 0 comes last: the run fills' front has its
// errors falling, and the residue's events stop at error 0.
int64_t ExactBound(const BlockCandidate* family, uint32_t n, int64_t bound) {
  if (n == 0) return bound;
  const BlockCandidate& last = family[n - 1];
  return last.error == 0 && last.bits < bound ? last.bits : bound;
}

// The bits and errors of a list's points apart, in groups of four compared at once; the places
// after the points up to the end of their group hold bits no point has.
struct PointValues {
  alignas(16) int32_t bits[kCandidateListSize + 3];
  alignas(16) uint32_t error[kCandidateListSize + 3];
  uint32_t groups;
};

// Whether a point of the hull (the first h of list) has a twin of the same bits and error among
// the points of values. Each hull point meets itself there once, so any count past h is a twin's.
bool HullHasTwin(const BlockCandidate* list, uint32_t h, const PointValues& values) {
  uint32_t meetings = 0;
  for (uint32_t j = 0; j < h; j++) {
    const int32_t bits = list[j].bits;
    const uint32_t error = list[j].error;
    for (uint32_t i = 0; i < 4 * values.groups; i++)
      meetings += (uint32_t)(values.bits[i] == bits) & (uint32_t)(values.error[i] == error);
  }
  return meetings > h;
}

// Whether the 64 bytes hold one value.
inline bool Flat(const uint8_t b[64]) {
  const uint64_t first = b[0] * 0x0101010101010101ull;
  uint64_t differ = 0;
  for (uint32_t w = 0; w < 8; w++) {
    uint64_t v;
    memcpy(&v, b + 8 * w, 8);
    differ |= v ^ first;
  }
  return differ == 0;
}

// A block's candidates before the hull. With kPrune, an intra, residue or inter candidate with
// more bits than a candidate of error 0 (one in the list or one still to come) is left out and
// its error not measured; *cut says whether any was, and *least gives the fewest bits of a
// candidate of error 0 found (kNoBound without kPrune); and a flat block's Fill is made without
// sorting its values.
template <bool kPrune>
uint32_t CandidateList(BlockCandidate* list, const BlockInputs& in, const PlaneModel& m,
                       const CandidateMask& mask, bool* cut, int64_t* least) {
  const uint32_t types = mask.blockTypes;  // read once: the list's stores might alias it
  auto allowed = [types](uint32_t type) { return (types >> type & 1) != 0; };
  const uint8_t* s = in.source;
  const bool inter = !in.keyframe;
  uint32_t n = 0;
  *cut = false;
  int64_t bound = kNoBound;
  do {
    if (inter && allowed(SkipBlock)) {
      list[n++] = Candidate(SkipBlock, 0, Sad8x8(in.colocated, s), 0);
      if (list[n - 1].error == 0) break;
    }
    if (kPrune && allowed(FillBlock) && Flat(s)) {
      // The Fill of error 0 the sorted values would give.
      list[n++] = Candidate(FillBlock, m.ColourCost, 0, s[0]);
      break;
    }
    uint8_t sorted[64];
    memcpy(sorted, s, 64);
    SortBytes(sorted, 64);
    if (allowed(FillBlock)) {
      uint32_t fill = ((uint32_t)sorted[31] + sorted[32]) >> 1;
      list[n++] = Candidate(FillBlock, m.ColourCost, SadConstant(s, fill), fill);
      if (list[n - 1].error == 0) break;
    }
    // The Raw and Motion candidates, which come last, are known now.
    const bool raw = allowed(RawBlock), motion = inter && allowed(MotionBlock);
    const int64_t rawBits = 64 * (int64_t)m.ColourCost;
    const uint32_t motionError = motion ? Sad8x8(in.prediction, s) : 0;
    if (kPrune && raw) bound = rawBits;
    if (kPrune && motion && motionError == 0 && m.MotionCost < bound) bound = m.MotionCost;
    if (allowed(PatternBlock)) {
      uint32_t k = PatternCandidate(list + n, s, sorted, m, MeasureAgainst, s);
      if (kPrune) bound = ExactBound(list + n, k, bound);
      n += k;
    }
    if (allowed(RunBlock)) {
      uint32_t k = RunCandidates(list + n, s, m, nullptr);
      if (kPrune) bound = ExactBound(list + n, k, bound);
      n += k;
    }
    if (allowed(IntraBlock))
      n += IntraCandidatesWithin<false>(list + n, s, m, nullptr, nullptr, bound, cut);
    // Leaving out candidates costs the list a search for twins of its hull's points, which is
    // repaid by a family left out whole, or by the intra candidates' errors (the measures each
    // candidate left out saves most), but not by a few residue or inter candidates alone.
    if (inter) {
      if (allowed(ResidueBlock)) {
        uint32_t k = ResidueCandidatesWithin(list + n, in, m, *cut ? bound : kNoBound, cut);
        if (kPrune) bound = ExactBound(list + n, k, bound);
        n += k;
      }
      if (allowed(InterBlock))
        n += InterCandidates(list + n, in, m, bound, *cut ? bound : kNoBound, cut);
      if (motion) list[n++] = Candidate(MotionBlock, m.MotionCost, motionError, 0);
    }
    if (raw) list[n++] = Candidate(RawBlock, rawBits, 0, 0);
  } while (false);
  if (n == 0) list[n++] = Candidate(RawBlock, 64 * (int64_t)m.ColourCost, 0, 0);
  *least = bound;
  return n;
}

}  // namespace

uint32_t IntraCandidates(BlockCandidate* list, const uint8_t block[64], const PlaneModel& m,
                         BlockMeasure measure, const void* context) {
  bool cut = false;
  if (!measure) return IntraCandidatesWithin<false>(list, block, m, nullptr, nullptr, kNoBound, &cut);
  return IntraCandidatesWithin<true>(list, block, m, measure, context, kNoBound, &cut);
}

// A candidate left out has more bits than some point of error 0 in the list and no less error,
// so it is neither the cheapest point nor, from any hull point before one of error 0, as steep a
// step as the one to that point; the hull's points, their order and which candidate each is are
// those of the whole list. Only where a hull point has a twin of the same
// bits and error could the candidates left out change which twin the hull takes (the hull's walk
// then decides by the places its deletions leave), so such a list is made again whole.
uint32_t BuildBlockCandidates(BlockCandidate* list, const BlockInputs& in, const PlaneModel& m,
                              const CandidateMask& mask) {
  bool cut;
  int64_t least;
  uint32_t n = CandidateList<true>(list, in, m, mask, &cut, &least);
  if (!cut) return KeepLowerHull(list, n);
  // The hull ends at a point of error 0 of at most least bits, so a twin of one of its points has
  // no more.
  PointValues values;
  uint32_t k = 0;
  for (uint32_t i = 0; i < n; i++) {
    values.bits[k] = list[i].bits;
    values.error[k] = list[i].error;
    k += list[i].bits <= least;
  }
  values.bits[k] = values.bits[k + 1] = values.bits[k + 2] = -1;
  values.groups = (k + 3) / 4;
  uint32_t h = KeepLowerHull(list, n);
  if (!HullHasTwin(list, h, values)) return h;
  return PlainBuildBlockCandidates(list, in, m, mask);
}

uint32_t PlainBuildBlockCandidates(BlockCandidate* list, const BlockInputs& in, const PlaneModel& m,
                                   const CandidateMask& mask) {
  bool cut;
  int64_t least;
  return KeepLowerHull(list, CandidateList<false>(list, in, m, mask, &cut, &least));
}

void StoreHull(BlockRecord* record, const BlockCandidate* list, uint32_t n, int32_t extraBits) {
  record->count = (uint8_t)n;
  record->position = 0;
  for (uint32_t i = 0; i < n; i++) {
    record->types[i] = list[i].type;
    record->parameters[i] = list[i].parameter;
    record->points[i] = HullPoint{list[i].bits + extraBits, list[i].error};
  }
}

uint32_t FillBlockRecord(BlockRecord* record, const BlockInputs& in, const PlaneModel& m,
                         const CandidateMask& mask) {
  BlockCandidate list[kCandidateListSize];
  uint32_t n = ThinCandidates(BuildBlockCandidates(list, in, m, mask), list, kHullPoints);
  StoreHull(record, list, n, (int32_t)m.TypeCost);
  return n;
}
