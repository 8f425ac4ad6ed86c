// Block k of a plane w pixels wide sits at ((k mod (w / 8)) x 8, (k div (w / 8)) x 8).
#include "encoder/video/motion_search.h"

#include <string.h>

#include "encoder/video/block_ops.h"
#include "encoder/video/worker_stage.h"

namespace {

struct PlaneStage {
  const uint8_t* reference;
  const uint8_t* source;
  uint32_t width, height;
  BlockRecord* records;
  bool keyframe;
  const PlaneModel* model;
  CandidateMask mask;
};

void MotionSearchWorker(const void* params, uint32_t k) {
  const PlaneStage& s = *(const PlaneStage*)params;
  BlockRecord& b = s.records[k];
  MotionSearchBlock(s.reference, s.source, s.width, s.height, k, kMotionRange, &b.motionX,
                    &b.motionY);
}

void BlockAnalysisWorker(const void* params, uint32_t k) {
  const PlaneStage& s = *(const PlaneStage*)params;
  BlockRecord& b = s.records[k];
  uint32_t columns = s.width / 8;
  uint32_t x0 = (k % columns) * 8, y0 = (k / columns) * 8;
  uint8_t source[64], prediction[64], residue[64], colocated[64];
  GetBlock8x8(s.source + (size_t)y0 * s.width + x0, s.width, source);
  BlockInputs in = {source, prediction, residue, colocated, s.keyframe};
  if (s.keyframe) {
    b.motionX = b.motionY = 0;
    memset(prediction, 0, 64);
    memset(residue, 0, 64);
    memset(colocated, 0, 64);
  } else {
    size_t at = (size_t)(y0 + b.motionY) * s.width + (x0 + b.motionX);
    GetBlock8x8(s.reference + at, s.width, prediction);
    DiffBlock8x8(source, prediction, residue);
    GetBlock8x8(s.reference + (size_t)y0 * s.width + x0, s.width, colocated);
  }
  FillBlockRecord(&b, in, *s.model, s.mask);
}

}  // namespace

void MotionSearchBlock(const uint8_t* reference, const uint8_t* source, uint32_t width,
                       uint32_t height, uint32_t k, int32_t range, int8_t* mx, int8_t* my) {
  uint32_t columns = width / 8;
  int32_t x0 = (int32_t)(k % columns) * 8, y0 = (int32_t)(k / columns) * 8;
  if (range > 127) range = 127;  // the offsets are bytes
  // Offsets that keep the displaced block inside the plane.
  int32_t ymin = -y0 > -range ? -y0 : -range;
  int32_t ymax = (int32_t)height - y0 - 8 < range ? (int32_t)height - y0 - 8 : range;
  int32_t xmin = -x0 > -range ? -x0 : -range;
  int32_t xmax = (int32_t)width - x0 - 8 < range ? (int32_t)width - x0 - 8 : range;
  uint8_t block[64];
  GetBlock8x8(source + (size_t)y0 * width + x0, width, block);
  const EncoderDsp& dsp = Dsp();
  // The first position in the search order with the smallest sum. The order is 0, 1, ... max,
  // then min, ... -1 on each axis; an exact match on an x that is a multiple of 4 ends it (no
  // later position can beat a sum of 0, so the rows are summed whole and then read in order).
  uint32_t best = UINT32_MAX;
  int32_t bestX = 0, bestY = 0;
  bool exact = false;
  uint32_t sums[2 * 127 + 1];
  uint32_t span = xmax >= xmin ? (uint32_t)(xmax - xmin + 1) : 0;
  for (int32_t iy = 0; iy <= ymax - ymin && !exact; iy++) {
    int32_t y = iy <= ymax ? iy : ymin + (iy - ymax - 1);
    const uint8_t* row = reference + (size_t)(y0 + y) * width + x0 + xmin;
    dsp.sadRow(row, width, block, span, sums);
    for (int32_t ix = 0; ix <= xmax - xmin; ix++) {
      int32_t x = ix <= xmax ? ix : xmin + (ix - xmax - 1);
      uint32_t sad = sums[x - xmin];
      if (sad < best) {
        best = sad;
        bestX = x;
        bestY = y;
        exact = sad == 0 && (x & 3) == 0;
        if (exact) break;
      }
    }
  }
  *mx = (int8_t)bestX;
  *my = (int8_t)bestY;
}

void AnalyzePlane(const uint8_t* reference, uint32_t height, uint32_t width, BlockRecord* records,
                  const uint8_t* source, bool keyframe, const PlaneModel& m,
                  const CandidateMask& mask) {
  PlaneStage s = {reference, source, width, height, records, keyframe || !reference, &m, mask};
  uint32_t blocks = (width / 8) * (height / 8);
  if (!s.keyframe) RunStage(MotionSearchWorker, &s, blocks);
  RunStage(BlockAnalysisWorker, &s, blocks);
}
