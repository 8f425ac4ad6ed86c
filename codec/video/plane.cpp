// DecodePlane: the code tables, then per block row the bundles' new portions and the row's
// blocks from the left.
#include "codec/video/plane.h"

#include "codec/video/open_flags.h"
#include "codec/video/plane_decoder.h"

// Drives one PlaneDecoder over a plane, with a single bit reader passing through the code tables
// and then, for each block row, the bundles' portions ahead of the blocks that use them, so these
// calls must keep the stream's order.
const uint8_t* DecodePlane(const uint8_t* start, const uint8_t* end, const PlaneTarget& target,
                           DirtyMap* dirty, uint32_t dirtyStep, const BundleBuffers& buffers,
                           uint32_t flags, bool* damaged) {
  PlaneDecoder d;
  BitReaderInit(&d.bits, start, end);
  if (target.width % 8 != 0 || target.height % 8 != 0 || target.width > target.pitch) {
    if (damaged) *damaged = true;
    return start;
  }
  SetUpBundles(&d.bundles, target.width, buffers, (flags & OpenOldCoding) != 0);
  d.dst = target.dst;
  d.ref = target.ref;
  d.width = target.width;
  d.height = target.height;
  d.pitch = target.pitch;
  d.dirty = dirty;
  // Luminance block column 5 lies in map column 5 >> 1 = 2, while chroma block column 5 is map
  // column 5 itself.
  d.dirtyShift = dirtyStep == 1 ? 1 : 0;

  ReadPlaneCodeTables(d.bits, &d.bundles);
  for (uint32_t y = 0; y < d.height; y += 8) {
    ReadRowPortions(d.bits, &d.bundles);
    DecodeBlockRow(d, y);
  }
  if (damaged) *damaged = BitReaderDamaged(d.bits);
  return BitReaderNextWord(d.bits);
}
