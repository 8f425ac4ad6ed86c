// The stages run in a fixed order, each over every plane of the frame before the next begins;
// inside a stage the work is spread over the worker threads. All analysis memory of a frame is
// one allocation, released when the frame is done: the block records, the area records at the
// start of a work area that the plane encoders later use as their scratch, the slope queue, the
// colour count's stretches and the allocation's steps.
#include "encoder/video/frame_pipeline.h"

#include <string.h>

#include "codec/video/plane_decoder.h"
#include "encoder/video/band_histogram.h"
#include "encoder/video/bandwidth.h"
#include "encoder/video/block_ops.h"
#include "encoder/video/half_resolution.h"
#include "encoder/video/motion_search.h"
#include "encoder/video/plane_encoder.h"
#include "encoder/video/worker_stage.h"
#include "include/qelutil.h"

namespace {

const char* const kAnalysisText[kEncoderPlanes] = {
  "Compressing Y plane", "Compressing Cr plane", "Compressing Cb plane", "Compressing alpha plane"};
const char* const kEncodingText[kEncoderPlanes] = {
  "Encoding Y plane", "Encoding Cr plane", "Encoding Cb plane", "Encoding alpha plane"};

// The largest single allocation asked of qelmalloc.
const uint64_t kMaxAllocation = 0xFFFF0000u;

size_t Align32(size_t v) { return (v + 31) & ~(size_t)31; }

// Reports a stage; false when the frame is to stop here.
bool Report(VideoEncoderState* s, const char* text) {
  if (s->progress && s->progress(s->progressContext, text) != 0) s->cancel.store(1);
  return s->cancel.load() != 2;
}

// The colour cost's count runs over stretches of rows, so many a plane side by side; the
// stretches' histograms are then added up in order (integer sums, the same whatever ran where).
const uint32_t kColourBands = 16;

struct ColourStage {
  const uint8_t* plane[kEncoderPlanes];
  const uint8_t* reference[kEncoderPlanes];
  uint32_t width[kEncoderPlanes], height[kEncoderPlanes];
  BandHistogram* bands;  // kColourBands per plane, in plan order
};

void ColourWorker(const void* params, uint32_t k) {
  const ColourStage& s = *(const ColourStage*)params;
  uint32_t i = k / kColourBands, band = k % kColourBands, h = s.height[i];
  size_t from = (size_t)s.width[i] * (h * band / kColourBands);
  size_t to = (size_t)s.width[i] * (h * (band + 1) / kColourBands);
  BandHistogram& b = s.bands[k];
  memset(b.histogram, 0, sizeof b.histogram);
  b.counted = CountCostedColours(s.plane[i], s.reference[i], from, to, b.histogram);
}

// The analysis of every plane's blocks (motion search and hull) and areas, side by side: items
// are the planes' in plan order. A plane whose areas are analysed has groups of two block rows
// followed by the row of areas they make, then the block row no area covers, if any; another
// plane has its blocks alone.
struct AnalysisSegment {
  uint32_t width, height;
  uint32_t twoRows;        // blocks in two block rows
  uint32_t group;          // items of a group
  uint32_t grouped;        // items of all groups
  uint32_t groupedBlocks;  // blocks of all groups
};

struct AnalysisStage {
  const VideoEncoderState* state;
  const uint8_t* reference[kEncoderPlanes];
  uint16_t* rowSums[kEncoderPlanes];  // the motion search's, of each reference plane
  const uint8_t* source[kEncoderPlanes];
  const uint32_t* order;
  BlockRecord* const* blocks;
  BlockRecord* const* areas;
  bool keyframe;
  uint32_t segmentStart[kEncoderPlanes + 1];  // each plane's first item
  AnalysisSegment segment[kEncoderPlanes];
};

void AnalysisWorker(const void* params, uint32_t k) {
  const AnalysisStage& s = *(const AnalysisStage*)params;
  // Each row of areas right after the two block rows it covers, while their source and reference
  // rows are still in the cache.
  uint32_t i = 0;
  while (k >= s.segmentStart[i + 1]) i++;
  const AnalysisSegment& seg = s.segment[i];
  uint32_t p = s.order[i], item = k - s.segmentStart[i];
  bool area = false;
  if (item < seg.grouped) {
    uint32_t row = item / seg.group, at = item - row * seg.group;
    area = at >= seg.twoRows;
    item = area ? row * (seg.group - seg.twoRows) + (at - seg.twoRows) : row * seg.twoRows + at;
  } else {
    item -= seg.grouped - seg.groupedBlocks;
  }
  if (area) {
    AnalyzeArea(s.state->model[p], s.keyframe, s.reference[i], s.areas[i], s.source[i],
                seg.width, s.state->mask, item);
  } else {
    AnalyzeBlock(s.reference[i], s.rowSums[i], seg.height, seg.width, s.blocks[i], s.source[i],
                 s.keyframe, s.state->model[p], s.state->mask, item);
  }
}

// The row sums of every reference plane before the motion search: items are the planes' strips
// of 8 rows, in plan order (the block parts' starts, divided by the blocks in a strip).
void RowSumsWorker(const void* params, uint32_t k) {
  const AnalysisStage& s = *(const AnalysisStage*)params;
  const VideoGeometry& g = s.state->geometry;
  uint32_t i = 0, w = 0, strips = 0;
  for (;; i++) {
    w = EncoderPlaneWidth(g, s.order[i]);
    strips = EncoderPlaneHeight(g, s.order[i]) / 8;
    if (k < strips) break;
    k -= strips;
  }
  MotionRowSumsStrip(s.reference[i], s.source[i], w, strips * 8, s.rowSums[i], k);
}

// The block rows of every plane, coded side by side.
struct RowStage {
  PlaneEncoding* planes;
  uint32_t rowStart[kEncoderPlanes + 1];  // the first item of each plane, in plan order
};

void RowWorker(const void* params, uint32_t k) {
  const RowStage& s = *(const RowStage*)params;
  uint32_t i = 0;
  while (k >= s.rowStart[i + 1]) i++;
  EncodePlaneRow(&s.planes[i], k - s.rowStart[i], false);
}

// Each plane put together, then its distortion and make-up measured (each plane's own counts).
struct FinishStage {
  VideoEncoderState* state;
  PlaneEncoding* planes;
  const uint32_t* order;  // plan order to planes
  uint32_t* bytes;
  FramePlaneResult* measured;  // per plan index
};

void FinishWorker(const void* params, uint32_t i) {
  const FinishStage& s = *(const FinishStage*)params;
  uint32_t p = s.order[i];
  PlaneEncoding& e = s.planes[i];
  s.bytes[p] = FinishPlaneEncoding(&e, s.state->output[p], s.state->outputCapacity[p],
                                   &s.state->model[p]);
  if (s.bytes[p] == 0) return;
  FramePlaneResult& m = s.measured[i];
  m.distortion[p] = PlaneError(e.plane.reconstruction, e.plane.source, e.plane.width,
                               e.plane.height);
  // The top-right block of a half-resolution area holds its sub-type.
  uint32_t bw = e.plane.width / 8, bh = e.plane.height / 8;
  const BlockRecord* b = e.records;
  for (uint32_t k = 0; k < bw * bh; k++) {
    uint32_t type = b[k].chosenType & 15;
    bool topRight = (k % bw) % 2 == 1 && (k / bw) % 2 == 0 && b[k - 1].chosenType == ScaledBlock;
    if (topRight) m.areaTypes[type]++;
    m.blockTypes[topRight ? (uint32_t)ScaledBlock : type]++;
  }
}

struct FramePlan {
  uint32_t planes[kEncoderPlanes];  // the planes present, in record order
  uint32_t count;
  BlockRecord* blocks[kEncoderPlanes];
  BlockRecord* areas[kEncoderPlanes];
  uint32_t blockCount, areaCount;
};

}  // namespace

uint32_t EncoderPlaneWidth(const VideoGeometry& g, uint32_t plane) {
  return plane == PlaneCr || plane == PlaneCb ? g.chromaWidth : g.codedWidth;
}

uint32_t EncoderPlaneHeight(const VideoGeometry& g, uint32_t plane) {
  return plane == PlaneCr || plane == PlaneCb ? g.chromaHeight : g.codedHeight;
}

bool EncoderPlanePresent(uint32_t movieFlags, uint32_t plane) {
  if (plane == PlaneAlpha) return (movieFlags & FileAlpha) != 0;
  if (plane == PlaneCr || plane == PlaneCb) return (movieFlags & FileGrey) == 0;
  return true;
}

uint64_t VideoEncoderBufferBytes(const VideoGeometry& g) {
  uint64_t bytes = 0;
  for (uint32_t p = 0; p < kEncoderPlanes; p++) {
    uint32_t w = EncoderPlaneWidth(g, p), h = EncoderPlaneHeight(g, p);
    // Two reconstructions, the previous source and the output bitstream.
    bytes += 3 * Align32((size_t)w * h) + Align32(PlaneOutputBound(w, h));
  }
  return bytes > kMaxAllocation ? 0 : bytes;
}

void VideoEncoderStateInit(VideoEncoderState* s, const VideoGeometry& g, uint32_t movieFlags,
                           uint8_t* buffers) {
  s->geometry = g;
  s->movieFlags = movieFlags & (FileGrey | FileAlpha);
  s->selector = 0;
  uint8_t* at = buffers;
  for (uint32_t p = 0; p < kEncoderPlanes; p++) {
    uint32_t w = EncoderPlaneWidth(g, p), h = EncoderPlaneHeight(g, p);
    size_t plane = Align32((size_t)w * h);
    // The planes start black; the output bitstream is only ever written, never read, up to
    // the bytes a frame reports, and a plane the movie does not have is never touched.
    if (EncoderPlanePresent(s->movieFlags, p)) memset(at, 0, 3 * plane);
    s->reconstruction[0][p] = at;
    s->reconstruction[1][p] = at + plane;
    s->previousSource[p] = at + 2 * plane;
    at += 3 * plane;
    s->output[p] = at;
    s->outputCapacity[p] = (uint32_t)PlaneOutputBound(w, h);
    at += Align32(PlaneOutputBound(w, h));
  }
  PlaneModelDefaults(&s->model[PlaneY], ModelLuma);
  PlaneModelDefaults(&s->model[PlaneCr], ModelChroma);
  PlaneModelDefaults(&s->model[PlaneCb], ModelChroma);
  PlaneModelDefaults(&s->model[PlaneAlpha], ModelAlpha);
  s->cancel.store(0);
  s->progress = nullptr;
  s->progressContext = nullptr;
  s->mask = CandidateMask{kAllBlockTypes, kAllAreaTypes};
  s->work = nullptr;
  s->workBytes = 0;
}

void VideoEncoderStateRelease(VideoEncoderState* s) {
  qelfree(s->work);
  s->work = nullptr;
  s->workBytes = 0;
}

uint32_t PlaneError(const uint8_t* reconstruction, const uint8_t* source, uint32_t width,
                    uint32_t height) {
  uint32_t sum = 0;
  size_t n = (size_t)width * height, i = 0;
  // The plane's bytes in 256-byte stretches through the table's area sum, then 8 at a time.
  for (; i + 256 <= n; i += 256) sum += Dsp().sad16x16(reconstruction + i, source + i);
  for (; i + 8 <= n; i += 8) sum += Sad8(reconstruction + i, source + i);
  return sum;
}

int CompressFramePlanes(VideoEncoderState* s, const FramePlanes& source, uint32_t budget,
                        bool keyframe, uint32_t complexity, FramePlaneResult* result) {
  (void)complexity;  // the budget already reflects it
  const VideoGeometry& g = s->geometry;
  uint32_t pw = g.codedWidth, ph = g.codedHeight, cw = g.chromaWidth, ch = g.chromaHeight;
  uint64_t y8 = (uint64_t)pw * ph / 64, c8 = (uint64_t)cw * ch / 64;
  uint64_t y16 = (uint64_t)(pw / 16) * (ph / 16), c16 = (uint64_t)(cw / 16) * (ch / 16);

  // 1. One block (the state's, kept from frame to frame): block records for every plane, then
  // the work area with the area records at its start, then the slope queue's nodes, the colour
  // stretches and the allocation steps.
  uint64_t records = 2 * y8 + 2 * c8;
  uint64_t recordBytes = records * sizeof(BlockRecord);
  uint64_t workBytes = (y16 + c16) * 2 * sizeof(BlockRecord);
  // Each plane's encoder has a part of its own.
  uint64_t encodeBytes = 0;
  for (uint32_t p = 0; p < kEncoderPlanes; p++) {
    if (!EncoderPlanePresent(s->movieFlags, p)) continue;
    encodeBytes += Align32(EncodePlaneWorkBytes(EncoderPlaneWidth(g, p), EncoderPlaneHeight(g, p)));
  }
  uint64_t needs[3] = {(uint64_t)pw * ph * 2, 131072, encodeBytes};
  for (uint64_t n : needs) workBytes = n > workBytes ? n : workBytes;
  workBytes = (workBytes + 31) & ~(uint64_t)31;
  uint64_t nodeBytes = (uint64_t)SlopeQueueNodes((uint32_t)records) * sizeof(SlopeNode);
  uint64_t bandBytes = (uint64_t)kEncoderPlanes * kColourBands * sizeof(BandHistogram);
  // Steps for the blocks of the planes present (the areas are fewer).
  uint64_t presentBlocks = 0;
  for (uint32_t p = 0; p < kEncoderPlanes; p++)
    if (EncoderPlanePresent(s->movieFlags, p))
      presentBlocks += (uint64_t)(EncoderPlaneWidth(g, p) / 8) * (EncoderPlaneHeight(g, p) / 8);
  uint64_t stepBytes = AllocationSteps((uint32_t)presentBlocks) * sizeof(AllocationStep);
  // The motion search's row sums of each reference plane.
  uint64_t rowSumBytes = 0;
  for (uint32_t p = 0; p < kEncoderPlanes && !keyframe; p++)
    if (EncoderPlanePresent(s->movieFlags, p))
      rowSumBytes += Align32((size_t)MotionRowSumsPitch(EncoderPlaneWidth(g, p)) *
                             EncoderPlaneHeight(g, p) * sizeof(uint16_t));
  uint64_t total = recordBytes + workBytes + nodeBytes + bandBytes + Align32(stepBytes) + rowSumBytes;
  if (total > kMaxAllocation) return 0;
  if (total > s->workBytes) {
    VideoEncoderStateRelease(s);
    s->work = (uint8_t*)qelmalloc((uint32_t)total);
    if (!s->work) return 0;
    s->workBytes = total;
  }
  uint8_t* memory = s->work;
  BlockRecord* blocks = (BlockRecord*)(void*)memory;
  uint8_t* work = memory + recordBytes;
  SlopeNode* nodes = (SlopeNode*)(void*)(work + workBytes);
  BandHistogram* bands = (BandHistogram*)(void*)(work + workBytes + nodeBytes);
  AllocationScratch scratch = {nodes, (AllocationStep*)(void*)((uint8_t*)bands + bandBytes)};
  uint8_t* rowSums = (uint8_t*)bands + bandBytes + Align32(stepBytes);

  // Records back to back in the order Y, Cr, Cb, alpha, for the planes present.
  FramePlan plan = {};
  BlockRecord* nextBlock = blocks;
  BlockRecord* nextArea = (BlockRecord*)(void*)work;
  for (uint32_t p = 0; p < kEncoderPlanes; p++) {
    if (!EncoderPlanePresent(s->movieFlags, p)) continue;
    uint32_t w = EncoderPlaneWidth(g, p), h = EncoderPlaneHeight(g, p);
    plan.planes[plan.count] = p;
    plan.blocks[plan.count] = nextBlock;
    plan.areas[plan.count] = nextArea;
    plan.count++;
    nextBlock += (size_t)(w / 8) * (h / 8);
    nextArea += (size_t)(w / 16) * (h / 16);
    plan.blockCount += (w / 8) * (h / 8);
  }

  uint32_t old = s->selector, fresh = 1 - old;
  auto reference = [&](uint32_t p) -> const uint8_t* {
    return keyframe ? nullptr : s->reconstruction[old][p];
  };
  bool ok = true;

  // 2. The colour cost of each plane for this frame.
  ColourStage colours = {};
  colours.bands = bands;
  for (uint32_t i = 0; i < plan.count; i++) {
    uint32_t p = plan.planes[i];
    colours.plane[i] = source.plane[p];
    colours.reference[i] = reference(p);
    colours.width[i] = EncoderPlaneWidth(g, p);
    colours.height[i] = EncoderPlaneHeight(g, p);
  }
  RunStage(ColourWorker, &colours, plan.count * kColourBands);
  for (uint32_t i = 0; i < plan.count; i++) {
    uint32_t histogram[256];
    uint32_t counted = AddBandHistograms(bands + i * kColourBands, kColourBands, histogram);
    SetColourCost(&s->model[plan.planes[i]], histogram, counted);
  }
  // 3. Motion search and block candidates, and 4. the half-resolution candidates (one report for
  // both chroma planes; the alpha plane is always coded in 8x8 blocks, so its areas are not
  // analysed), all in one stage: every stage is reported before it starts.
  AnalysisStage analysis = {};
  analysis.state = s;
  analysis.order = plan.planes;
  analysis.blocks = plan.blocks;
  analysis.areas = plan.areas;
  analysis.keyframe = keyframe;
  uint32_t strips = 0;
  for (uint32_t i = 0; i < plan.count && ok; i++) {
    uint32_t p = plan.planes[i];
    analysis.reference[i] = reference(p);
    analysis.source[i] = source.plane[p];
    if (!keyframe) {
      uint32_t w = EncoderPlaneWidth(g, p), h = EncoderPlaneHeight(g, p);
      analysis.rowSums[i] = (uint16_t*)(void*)rowSums;
      rowSums += Align32((size_t)MotionRowSumsPitch(w) * h * sizeof(uint16_t));
      strips += h / 8;
    }
    ok = Report(s, kAnalysisText[p]);
    AnalysisSegment& seg = analysis.segment[i];
    seg.width = EncoderPlaneWidth(g, p);
    seg.height = EncoderPlaneHeight(g, p);
    seg.twoRows = 2 * (seg.width / 8);
  }
  for (uint32_t i = 0; i < plan.count && ok; i++) {
    uint32_t p = plan.planes[i];
    if (p == PlaneY) ok = Report(s, "Compressing Y high-plane");
    if (p == PlaneCr) ok = Report(s, "Compressing Cr high-plane");
    if (p == PlaneAlpha) ok = Report(s, "Compressing alpha high-plane");
    if (!ok || p == PlaneAlpha) continue;
    AnalysisSegment& seg = analysis.segment[i];
    seg.group = seg.twoRows + seg.width / 16;
    seg.grouped = seg.group * (seg.height / 16);
    seg.groupedBlocks = seg.twoRows * (seg.height / 16);
  }
  for (uint32_t i = 0; i < plan.count; i++) {
    const AnalysisSegment& seg = analysis.segment[i];
    analysis.segmentStart[i + 1] = analysis.segmentStart[i] + (seg.width / 8) * (seg.height / 8) +
                                   seg.grouped - seg.groupedBlocks;
  }
  if (ok && strips > 0) RunStage(RowSumsWorker, &analysis, strips);
  if (ok) RunStage(AnalysisWorker, &analysis, analysis.segmentStart[plan.count]);
  // 5. The budget over every 8x8 block of every plane.
  if (ok && (ok = Report(s, "Allocating bandwidth")))
    AllocateBandwidthBySlope(budget, blocks, plan.blockCount, scratch);
  // 6. Which areas are coded at half resolution.
  if (ok && (ok = Report(s, "Merging multi-resolution planes"))) {
    MergePlane merge[kEncoderPlanes];
    for (uint32_t i = 0; i < plan.count; i++) {
      uint32_t p = plan.planes[i];
      merge[i] = MergePlane{EncoderPlaneWidth(g, p), EncoderPlaneHeight(g, p), plan.blocks[i],
                            plan.areas[i], p != PlaneAlpha};
    }
    MergeMultiResPlanes(merge, plan.count, budget, s->mask, scratch);
  }
  // 7. The plane bitstreams and the new reconstruction: every plane's block rows side by side,
  // then each plane put together (the planes side by side).
  uint32_t bytes[kEncoderPlanes] = {};
  PlaneEncoding encodings[kEncoderPlanes];
  RowStage rows = {encodings, {}};
  uint8_t* part = work;
  for (uint32_t i = 0; i < plan.count && ok; i++) {
    uint32_t p = plan.planes[i];
    if (!(ok = Report(s, kEncodingText[p]))) break;
    uint32_t w = EncoderPlaneWidth(g, p), h = EncoderPlaneHeight(g, p);
    PlaneBuffers buffers = {s->reconstruction[fresh][p], reference(p), source.plane[p], w, h};
    size_t partBytes = Align32(EncodePlaneWorkBytes(w, h));
    ok = StartPlaneEncoding(&encodings[i], buffers, plan.blocks[i], part, partBytes);
    part += partBytes;
    rows.rowStart[i + 1] = rows.rowStart[i] + h / 8;
  }
  FramePlaneResult measured[kEncoderPlanes] = {};
  if (ok) {
    RunStage(RowWorker, &rows, rows.rowStart[plan.count]);
    FinishStage finish = {s, encodings, plan.planes, bytes, measured};
    RunStage(FinishWorker, &finish, plan.count);
    for (uint32_t i = 0; i < plan.count; i++) ok = ok && bytes[plan.planes[i]] != 0;
  }
  if (!ok) return 0;

  // 8. The new reconstruction becomes the reference; the frame's make-up over all planes.
  s->selector = fresh;
  memset(result, 0, sizeof *result);
  for (uint32_t i = 0; i < plan.count; i++) {
    uint32_t p = plan.planes[i];
    result->bytes[p] = bytes[p];
    result->distortion[p] = measured[i].distortion[p];
    for (uint32_t t = 0; t < 16; t++) {
      result->blockTypes[t] += measured[i].blockTypes[t];
      result->areaTypes[t] += measured[i].areaTypes[t];
    }
    // 9. What the frame's colours really cost, carried into the next frame's estimate.
    FinishColourCorrection(&s->model[p]);
  }
  return 1;
}
