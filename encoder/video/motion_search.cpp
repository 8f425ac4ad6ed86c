// Block k of a plane w pixels wide sits at ((k mod (w / 8)) x 8, (k div (w / 8)) x 8).
#include "encoder/video/motion_search.h"

#include <string.h>

#include "encoder/video/block_ops.h"

namespace {

// Rows of the search window the bounds hold: 8 + 2 x 16 (a range of up to 16 pixels), which
// reach two strips of 8 rows up and down from the block's; up to 32 lines of offsets are
// searched with bounds, as masks of 32 bits mark them.
const uint32_t kWindowRows = 40;
const uint32_t kStripReach = 2;
static_assert(kWindowRows <= 8 * (2 * kStripReach + 1), "the window lies inside the strips in reach");

// Whether the 8x8 block of a plane at p (rows pitch bytes apart) holds the 64 bytes of block.
bool SameBlock(const uint8_t* p, size_t pitch, const uint8_t block[64]) {
  uint64_t differ = 0;
  for (uint32_t r = 0; r < 8; r++) {
    uint64_t u, v;
    memcpy(&u, p + r * pitch, 8);
    memcpy(&v, block + 8 * r, 8);
    differ |= u ^ v;
  }
  return differ == 0;
}

}  // namespace

uint32_t MotionRowSumsPitch(uint32_t width) { return width + 32; }

void MotionRowSumsStrip(const uint8_t* reference, const uint8_t* source, uint32_t width,
                        uint32_t height, uint16_t* sums, uint32_t strip) {
  uint32_t last = height / 8 - 1;
  uint32_t from = strip > kStripReach ? strip - kStripReach : 0;
  uint32_t to = strip + kStripReach < last ? strip + kStripReach : last;
  size_t stripBytes = (size_t)8 * width;
  bool searched = false;
  for (uint32_t t = from; t <= to && !searched; t++)
    searched = memcmp(reference + t * stripBytes, source + t * stripBytes, stripBytes) != 0;
  if (!searched) return;
  const EncoderDsp& dsp = Dsp();
  uint32_t pitch = MotionRowSumsPitch(width);
  for (uint32_t y = 8 * strip; y < 8 * strip + 8; y++) {
    // the sums of every offset x up to width - 8 (the table has room for the rest of 32)
    dsp.rowSums(reference + (size_t)y * width, width - 7, sums + (size_t)y * pitch);
  }
}

void FullMotionSearchBlock(const uint8_t* reference, const uint8_t* source, uint32_t width,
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

namespace {

// The sum of 8 bytes: pairs added in 16-bit lanes, then the four lanes by one multiplication
// (each partial sum below 2^16, so nothing carries into the top lane).
inline uint16_t Sum8(const uint8_t* p) {
  uint64_t v;
  memcpy(&v, p, 8);
  v = (v & 0x00FF00FF00FF00FFull) + (v >> 8 & 0x00FF00FF00FF00FFull);
  return (uint16_t)((v * 0x0001000100010001ull) >> 48);
}

// The same choice, with offsets that cannot be it left out. The sum of the differences of a row's
// eight values is at most the sum of their absolute differences, so an offset's bound (those row
// sums' differences added over the eight rows) never exceeds its sum. The offset chosen is the
// first in the order with the smallest sum, so an offset can be passed over when its bound is not
// below the best sum found before it in the order, or when it is above any sum found at all: a
// first sum is taken where the bound is least. The offsets still visited are visited in the
// order, and the chosen one is among them. Nothing after a sum of 0 can beat it, so the search
// ends there (the long way ends there too, or keeps its first 0 to the end). For block k at
// (x0, y0), whose 64 bytes (block) are not those of the reference there.
void SearchChangedBlock(const uint8_t* reference, const uint16_t* rowSums, const uint8_t* source,
                        const uint8_t block[64], uint32_t width, uint32_t height, uint32_t k,
                        int32_t x0, int32_t y0, int32_t range, int8_t* mx, int8_t* my) {
  if (range > 127) range = 127;
  int32_t ymin = -y0 > -range ? -y0 : -range;
  int32_t ymax = (int32_t)height - y0 - 8 < range ? (int32_t)height - y0 - 8 : range;
  int32_t xmin = -x0 > -range ? -x0 : -range;
  int32_t xmax = (int32_t)width - x0 - 8 < range ? (int32_t)width - x0 - 8 : range;
  // (a line of the window a bit of a 32-bit mask)
  if (xmax < xmin || ymax < ymin || xmax - xmin + 1 > 32 || ymax - ymin + 1 > 32) {
    FullMotionSearchBlock(reference, source, width, height, k, range, mx, my);
    return;
  }
  uint32_t span = (uint32_t)(xmax - xmin + 1), offsetRows = (uint32_t)(ymax - ymin + 1);
  const EncoderDsp& dsp = Dsp();
  size_t at = (size_t)y0 * width + x0;
  uint16_t blockRows[8];
  for (uint32_t r = 0; r < 8; r++) blockRows[r] = Sum8(block + 8 * r);
  size_t pitch = MotionRowSumsPitch(width);
  uint32_t inSpan = span == 32 ? UINT32_MAX : (1u << span) - 1;
  uint32_t fromZero = (uint32_t)-xmin;  // the place of x = 0: 0 to xmax first, then xmin to -1
  // The line of y = 0 is the first in the order, so an exact match on it is the choice: its
  // offsets whose first and last rows' sums are the block's are tried, in the order, before any
  // window of bounds is made (a picture moving sideways, or not at all, often ends here).
  const uint16_t* lineFirst = rowSums + (size_t)y0 * pitch + x0 + xmin;
  const uint16_t* lineLast = lineFirst + 7 * pitch;
  alignas(16) uint16_t apart[32];  // 0 where both sums are the block's (sums below 2048)
  for (uint32_t i = 0; i < 32; i++)
    apart[i] = (uint16_t)((lineFirst[i] ^ blockRows[0]) | (lineLast[i] ^ blockRows[7]));
  uint32_t alike = dsp.boundsBelow(apart, 1) & inSpan & ~(1u << fromZero);  // x = 0 is not one
  if (alike != 0) {
    static const uint16_t kNoBound[32] = {};
    uint32_t found = 0;
    if (dsp.sadOpen(reference + at + xmin, width, block, kNoBound, alike, fromZero, 1, &found) == 0) {
      *mx = (int8_t)(xmin + (int32_t)found);
      *my = 0;
      return;
    }
  }
  // The window's rows of eight-value sums, one per offset on the x axis, from the plane's.
  alignas(16) uint16_t bounds[kWindowRows][32];
  alignas(16) uint16_t rowLeast[kWindowRows] = {};  // the lines past the window's are not read
  const uint8_t* corner = reference + (size_t)(y0 + ymin) * width + x0 + xmin;
  uint32_t seedRow = dsp.motionBounds(rowSums + (size_t)(y0 + ymin) * pitch + x0 + xmin, pitch,
                                      blockRows, span, offsetRows, bounds, rowLeast);
  // The first offset of the row at its least (no bound is below it, none outside the span counts).
  uint32_t seedColumn = (uint32_t)__builtin_ctz(dsp.boundsBelow(bounds[seedRow], rowLeast[seedRow] + 1u) & inSpan);
  uint32_t seed = dsp.sadBounded(corner + (size_t)seedRow * width + seedColumn, width, block,
                                 UINT32_MAX - 1);
  // The limit: seed + 1 at first (the seed's own sum is below it, so the choice's is too, and a
  // sum not below it can be passed over), then the best sum found. The lines any offset of which
  // can still be the choice, those whose least is below the limit, are a mask narrowed whenever
  // the limit falls; a sum of 0 leaves none, which ends the walk.
  uint32_t limit = seed + 1;
  uint32_t inWindow = offsetRows == 32 ? UINT32_MAX : (1u << offsetRows) - 1;
  uint32_t lines = dsp.boundsBelow(rowLeast, limit) & inWindow;
  int32_t bestX = 0, bestY = 0;
  // The lines in the order, y = 0 to ymax and then ymin to -1, as two runs of rows of the window
  // (one walk with the order worked out per line would guess wrong at the turn of every block).
  uint32_t turn = (uint32_t)-ymin;  // below 32, as the window has no more lines
  uint32_t runs[2] = {lines >> turn << turn, lines & ((1u << turn) - 1)};
  for (uint32_t run = 0; run < 2; run++)
    while (runs[run] != 0) {
      uint32_t r = (uint32_t)__builtin_ctz(runs[run]);
      runs[run] &= runs[run] - 1;
      const uint8_t* row = corner + (size_t)r * width;
      uint32_t found = 0, sum = dsp.sadOpen(row, width, block, bounds[r], inSpan, fromZero, limit, &found);
      if (sum < limit) {
        limit = sum;
        bestX = xmin + (int32_t)found;
        bestY = (int32_t)r + ymin;
        uint32_t still = dsp.boundsBelow(rowLeast, limit);
        runs[0] &= still;
        runs[1] &= still;
      }
    }
  *mx = (int8_t)bestX;
  *my = (int8_t)bestY;
}

const uint8_t kZeroBlock[64] = {};

}  // namespace

void MotionSearchBlock(const uint8_t* reference, const uint16_t* rowSums, const uint8_t* source,
                       uint32_t width, uint32_t height, uint32_t k, int32_t range, int8_t* mx,
                       int8_t* my) {
  uint32_t columns = width / 8;
  int32_t x0 = (int32_t)(k % columns) * 8, y0 = (int32_t)(k / columns) * 8;
  // The zero offset is the first in the order, so an exact match there is the choice (of the
  // full search too, at any range): still parts of a picture need no window of bounds.
  size_t at = (size_t)y0 * width + x0;
  uint8_t block[64];
  GetBlock8x8(source + at, width, block);
  if (SameBlock(reference + at, width, block)) {
    *mx = 0;
    *my = 0;
    return;
  }
  SearchChangedBlock(reference, rowSums, source, block, width, height, k, x0, y0, range, mx, my);
}

// The search and the hull of one block, from its bytes read once. A block the same as the
// reference's there has its prediction and colocated block in its own bytes and no residue; a
// keyframe's block has none of the three.
void AnalyzeBlock(const uint8_t* reference, const uint16_t* rowSums, uint32_t height,
                  uint32_t width, BlockRecord* records, const uint8_t* source, bool keyframe,
                  const PlaneModel& m, const CandidateMask& mask, uint32_t k) {
  BlockRecord& b = records[k];
  uint32_t columns = width / 8;
  int32_t x0 = (int32_t)(k % columns) * 8, y0 = (int32_t)(k / columns) * 8;
  size_t at = (size_t)y0 * width + x0;
  uint8_t block[64], prediction[64], residue[64], colocated[64];
  GetBlock8x8(source + at, width, block);
  BlockInputs in = {block, kZeroBlock, kZeroBlock, kZeroBlock, keyframe || !reference};
  b.motionX = b.motionY = 0;
  if (!in.keyframe && SameBlock(reference + at, width, block)) {
    in.prediction = in.colocated = block;
  } else if (!in.keyframe) {
    SearchChangedBlock(reference, rowSums, source, block, width, height, k, x0, y0, kMotionRange,
                       &b.motionX, &b.motionY);
    GetBlock8x8(reference + (size_t)(y0 + b.motionY) * width + (x0 + b.motionX), width, prediction);
    DiffBlock8x8(block, prediction, residue);
    in.prediction = in.colocated = prediction;
    in.residue = residue;
    if (b.motionX != 0 || b.motionY != 0) {
      GetBlock8x8(reference + at, width, colocated);
      in.colocated = colocated;
    }
  }
  FillBlockRecord(&b, in, m, mask);
}
