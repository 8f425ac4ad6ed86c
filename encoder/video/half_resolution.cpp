// Errors of half-resolution candidates are always measured at full resolution, against the 16x16
// source pixels the decoder's doubled block will cover.
#include "encoder/video/half_resolution.h"

#include <string.h>

#include "codec/video/plane_decoder.h"
#include "encoder/video/block_ops.h"
#include "encoder/video/worker_stage.h"

namespace {

struct AreaStage {
  const uint8_t* reference;
  const uint8_t* source;
  uint32_t width;
  BlockRecord* areas;
  // Also true when there is no reference plane, so the worker reads reference only when this is
  // false.
  bool keyframe;
  const PlaneModel* model;
  CandidateMask mask;
};

void GetArea16x16(const uint8_t* plane, size_t pitch, uint8_t area[256]) {
  for (int r = 0; r < 16; r++) memcpy(area + 16 * r, plane + r * pitch, 16);
}

// The error callback handed to PatternCandidate and IntraCandidates; area must point to the 256
// source pixels.
uint32_t MeasureUpscaled(const uint8_t half[64], const void* area) {
  return UpscaledSad(half, (const uint8_t*)area);
}

BlockCandidate Candidate(uint32_t type, int64_t bits, uint32_t error, uint32_t parameter) {
  return BlockCandidate{(int32_t)bits, error, (int16_t)(uint16_t)parameter, (uint8_t)type};
}

// Builds the candidates on the 8x8 half of area k but measures their errors against its 16x16
// source. It writes only areas[k], so items can run side by side in any order.
void HighPlaneWorker(const void* params, uint32_t k) {
  const AreaStage& s = *(const AreaStage*)params;
  const PlaneModel& m = *s.model;
  auto allowed = [&](uint32_t type) { return (s.mask.areaTypes >> type & 1) != 0; };
  uint32_t columns = s.width / 16;
  // With width 64 there are 4 columns, so k = 5 is row 1, column 1, at byte 1 * 16 * 64 + 16 =
  // 1040.
  size_t at = (size_t)(k / columns) * 16 * s.width + (k % columns) * 16;
  BlockRecord& record = s.areas[k];
  record.motionX = record.motionY = 0;
  uint8_t area[256], half[64];
  GetArea16x16(s.source + at, s.width, area);
  Downscale2x(area, half);
  if (!s.keyframe) {
    uint8_t reference[256];
    GetArea16x16(s.reference + at, s.width, reference);
    // The reference already shows what the halved source would double to. The empty hull makes
    // MergeAreaWorker add the keep-blocks point even when the mask leaves it out.
    if (UpscaledSad(half, reference) == 0) {  // the four blocks can stay as they are
      StoreHull(&record, nullptr, 0, 0);
      return;
    }
  }
  BlockCandidate list[kCandidateListSize];
  uint32_t n = 0;
  uint8_t sorted[64];
  uint32_t fill = AreaMedian(area);
  if (allowed(FillBlock)) list[n++] = Candidate(FillBlock, m.ColourCost, SadConstant16(area, fill), fill);
  // An exact fill ends the search. With FillBlock masked out the list is empty, and the other
  // types must still be tried.
  if (n == 0 || list[0].error != 0) {
    // Sorting works on a copy because the later candidates need half in pixel order.
    memcpy(sorted, half, 64);
    SortBytes(sorted, 64);
    if (allowed(PatternBlock)) n += PatternCandidate(list + n, half, sorted, m, MeasureUpscaled, area);
    if (allowed(RunBlock)) n += RunCandidates(list + n, half, m, area);
    if (allowed(IntraBlock)) n += IntraCandidates(list + n, half, m, MeasureUpscaled, area);
    if (allowed(RawBlock))
      list[n++] = Candidate(RawBlock, 64 * (int64_t)m.ColourCost, UpscaledSad(half, area), 0);
  }
  // What is stored here must leave one entry free: MergeAreaWorker loads it into a list of
  // kHullPoints and may append a point.
  n = ThinCandidates(KeepParetoFront(list, n), list, kAreaHullPoints);
  StoreHull(&record, list, n, 2 * (int32_t)m.TypeCost + (int32_t)m.SubTypeCost);
}

// Copies the stored points back into candidate form; list must have room for r.count entries.
uint32_t LoadHull(const BlockRecord& r, BlockCandidate* list) {
  for (uint32_t i = 0; i < r.count; i++)
    list[i] = BlockCandidate{r.points[i].bits, r.points[i].error, r.parameters[i], r.types[i]};
  return r.count;
}

}  // namespace

void Downscale2x(const uint8_t area[256], uint8_t half[64]) { Dsp().downscale2x(area, half); }

// Each half-resolution row doubled once, from a copy (which the compiler can widen in one go),
// and stored twice.
void Upscale2x(const uint8_t half[64], uint8_t area[256]) {
  // Half row i fills area rows 2i and 2i + 1: row 3 goes to offsets 96 and 112, and its pixel 2 to
  // columns 4 and 5.
  for (int i = 0; i < 8; i++) {
    uint8_t in[8], row[16];
    memcpy(in, half + 8 * i, 8);
    for (int j = 0; j < 16; j++) row[j] = in[j / 2];
    memcpy(area + 32 * i, row, 16);
    memcpy(area + 32 * i + 16, row, 16);
  }
}

uint32_t UpscaledSad(const uint8_t half[64], const uint8_t area[256]) {
  return Dsp().sadUpscaled(half, area);
}

uint32_t AreaMedian(const uint8_t area[256]) { return Dsp().areaMedian(area); }

uint32_t SadConstant16(const uint8_t area[256], uint32_t value) { return SadToValue(area, 256, value); }

// Handles one area in the caller's thread, for callers that spread the areas over workers
// themselves.
void AnalyzeArea(const PlaneModel& m, bool keyframe, const uint8_t* reference, BlockRecord* areas,
                 const uint8_t* source, uint32_t width, const CandidateMask& mask, uint32_t k) {
  AreaStage s = {reference, source, width, areas, keyframe || !reference, &m, mask};
  HighPlaneWorker(&s, k);
}

void AnalyzeHighPlane(const PlaneModel& m, bool keyframe, const uint8_t* reference,
                      BlockRecord* areas, const uint8_t* source, uint32_t width, uint32_t height,
                      const CandidateMask& mask) {
  AreaStage s = {reference, source, width, areas, keyframe || !reference, &m, mask};
  RunStage(HighPlaneWorker, &s, (width / 16) * (height / 16));
}

namespace {

// The hulls of every area taking part, side by side: item k is area k of the areas back to back.
struct MergeStage {
  const MergePlane* planes;
  uint32_t planeCount;
  const CandidateMask* mask;
};

void MergeAreaWorker(const void* params, uint32_t k) {
  const MergeStage& s = *(const MergeStage*)params;
  uint32_t p = 0;
  // Turns k into an index within its plane. If the planes taking part have 6 and 2 areas, k = 7
  // becomes area 1 of the second. Only k below the total area count ends the loop.
  for (;; p++) {
    const MergePlane& pl = s.planes[p];
    if (!pl.areasTakePart) continue;
    uint32_t areas = (pl.width / 16) * (pl.height / 16);
    if (k < areas) break;
    k -= areas;
  }
  const MergePlane& pl = s.planes[p];
  uint32_t bw = pl.width / 8, aw = pl.width / 16, ay = k / aw, ax = k % aw;
  BlockRecord& area = pl.areas[k];
  // With bw = 8, area 5 has ay = 1 and ax = 1, so b is block 18 and the four are 18, 19, 26 and
  // 27.
  const BlockRecord* b = pl.blocks + (size_t)2 * ay * bw + 2 * ax;
  const BlockRecord* four[4] = {b, b + 1, b + bw, b + bw + 1};
  BlockCandidate list[kHullPoints];
  uint32_t n = LoadHull(area, list);
  // Keeping the four blocks competes as one more point, priced at the sum of what the first
  // allocation chose for them. An empty hull always gets it, so no area is left without a choice.
  if (n == 0 || (s.mask->areaTypes >> kKeepBlocksPoint & 1)) {
    uint64_t bits = 0, error = 0;
    for (const BlockRecord* r : four) {
      bits += r->chosenBits;
      error += r->chosenError;
    }
    list[n++] = BlockCandidate{(int32_t)bits, (uint32_t)error, 0, (uint8_t)kKeepBlocksPoint};
  }
  StoreHull(&area, list, KeepLowerHull(list, n), 0);
}

}  // namespace

// Runs after the block allocation, whose chosenBits it reads, and allocates again with whole areas
// as the units.
void MergeMultiResPlanes(const MergePlane* planes, uint32_t planeCount, uint32_t budget,
                         const CandidateMask& mask, const AllocationScratch& scratch) {
  uint64_t setAside = 0;  // bits of the blocks that no area stands for
  uint32_t areaCount = 0;
  for (uint32_t p = 0; p < planeCount; p++) {
    const MergePlane& pl = planes[p];
    uint32_t bw = pl.width / 8, bh = pl.height / 8, ah = pl.height / 16;
    if (!pl.areasTakePart) {
      for (uint32_t i = 0; i < bw * bh; i++) setAside += pl.blocks[i].chosenBits;
      continue;
    }
    areaCount += (pl.width / 16) * ah;
    // An odd block column or row lies outside the areas. For 5x5 blocks, this loop counts 4 and
    // the bottom row 5, corner included once, leaving the 16 that areas cover.
    if (bw & 1) {
      for (uint32_t ay = 0; ay < ah; ay++) {
        setAside += pl.blocks[(size_t)2 * ay * bw + bw - 1].chosenBits;
        setAside += pl.blocks[(size_t)(2 * ay + 1) * bw + bw - 1].chosenBits;
      }
    }
    if (bh & 1)
      for (uint32_t x = 0; x < bw; x++) setAside += pl.blocks[(size_t)(bh - 1) * bw + x].chosenBits;
  }
  MergeStage stage = {planes, planeCount, &mask};
  RunStage(MergeAreaWorker, &stage, areaCount);
  uint64_t setAsideBytes = setAside / 2048;
  // Stays at 0 when the blocks set aside use up the budget, since the unsigned subtraction would
  // wrap.
  uint32_t areaBudget = setAsideBytes < budget ? budget - (uint32_t)setAsideBytes : 0;
  // Reads areaCount records in one run from planes[0].areas, so the planes taking part must come
  // first, with their area records back to back in plane order.
  if (areaCount > 0) AllocateBandwidthBySlope(areaBudget, planes[0].areas, areaCount, scratch);
  for (uint32_t p = 0; p < planeCount; p++) {
    const MergePlane& pl = planes[p];
    if (!pl.areasTakePart) continue;
    uint32_t bw = pl.width / 8, aw = pl.width / 16, ah = pl.height / 16;
    for (uint32_t ay = 0; ay < ah; ay++)
      for (uint32_t ax = 0; ax < aw; ax++) {
        const BlockRecord& area = pl.areas[ay * aw + ax];
        // The four blocks keep the choices of the first allocation.
        if (area.chosenType == kKeepBlocksPoint || area.chosenType == SkipBlock) continue;
        BlockRecord* b = pl.blocks + (size_t)2 * ay * bw + 2 * ax;
        // The top-left block carries the parameter, bits and error of the whole area.
        b[0].chosenType = ScaledBlock;
        b[0].chosenParameter = area.chosenParameter;
        b[0].chosenBits = area.chosenBits;
        b[0].chosenError = area.chosenError;
        // The sub-type goes here in place of ScaledBlock; FinishWorker recognises it by its
        // position and the ScaledBlock to its left.
        b[1].chosenType = area.chosenType;
        b[bw].chosenType = ScaledBlock;
        b[bw].chosenBits = 0;
        b[bw + 1].chosenType = ScaledBlock;
      }
  }
}
