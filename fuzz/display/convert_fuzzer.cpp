// Random geometry, flags, layouts and samples through the frame conversion into a destination
// sized exactly as a caller must size it: any write outside it, or any read outside the planes,
// is a sanitizer report.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "display/blit_driver.h"
#include "display/convert_frame.h"
#include "display/timestamp_counter.h"

namespace {

struct Reader {
  const uint8_t* p;
  size_t n;
  uint32_t Byte() {
    if (!n) return 0;
    n--;
    return *p++;
  }
  uint32_t Upto(uint32_t limit) { return limit ? (Byte() | Byte() << 8) % (limit + 1) : 0; }
};

const uint32_t kBytes[16] = {0, 3, 3, 4, 4, 4, 4, 2, 2, 2, 2, 2, 2, 2, 2, 1};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in = {data, size};
  const uint32_t type = in.Byte() & 15;
  const uint32_t mode = in.Byte() & 7;
  const uint32_t bits = in.Byte();
  uint32_t flags = type | mode << 28 | (bits & 1 ? kCopyChromaSwap : 0) | (bits & 2 ? kCopyGrey : 0) |
                   (bits & 4 ? kCopyNoMmx : 0) | (bits & 8 ? kCopyWholeFrame : 0);
  SetTimeStampCounterForTest(bits & 16 ? kTscAvailable : kTscFaulting, nullptr);
  FrameSource f = {};
  f.planeStride = 16 * (1 + in.Upto(4));
  f.planeHeight = 16 * (1 + in.Upto(3));
  f.codedWidth = in.Upto(f.planeStride + 2);
  f.codedHeight = in.Upto(f.planeHeight + 2);
  f.displayWidth = in.Upto(2 * f.planeStride);
  f.displayHeight = in.Upto(2 * f.planeHeight);
  const uint32_t S = f.planeStride, H = f.planeHeight;
  std::vector<uint8_t> planes(S * H + 2 * (S / 2) * (H / 2)), alpha(S * H);
  for (auto& b : planes) b = (uint8_t)in.Byte();
  for (auto& b : alpha) b = (uint8_t)in.Byte();
  f.luma = planes.data();
  f.alpha = bits & 32 ? alpha.data() : nullptr;
  f.blocksAcross = S / 16;
  f.blockCount = f.blocksAcross * (H / 16);
  std::vector<uint8_t> map(f.blockCount + 16);
  for (uint32_t i = 0; i < f.blockCount; i++) map[i] = (uint8_t)(in.Byte() & 1);
  f.dirtyMap = bits & 64 ? map.data() : nullptr;
  const uint32_t sx = in.Upto(f.displayWidth), sy = in.Upto(f.displayHeight);
  const uint32_t sw = in.Upto(f.displayWidth), sh = in.Upto(f.displayHeight);
  const uint32_t dx = in.Upto(5), dy = in.Upto(5);

  // The destination a caller sizes for the mapped rectangle, the scale mode and the layout.
  CodedRect r = {0, 0, 0, 0};
  MapSourceRect(f, sx, sy, sw, sh, &r);
  const uint32_t bpp = type ? kBytes[type] : 4;
  const uint32_t wide = (mode == 3 || mode == 4 || mode == 5) ? 2 : 1;
  const uint32_t tall = (mode == 1 || mode == 2 || mode == 4 || mode == 5) ? 2 : 1;
  uint32_t pitch = (dx + r.w * wide) * bpp + in.Upto(3);
  uint32_t rows = dy + r.h * tall + 1;
  if (type == 15) {
    pitch = (pitch + 1) & ~1u;
    rows = (rows + 1) & ~1u;
  }
  const bool bottomUp = type != 15 && (bits & 128);
  size_t bytes = (size_t)pitch * rows + (type == 15 ? 2 * (size_t)(pitch / 2) * (rows / 2) : 0);
  std::vector<uint8_t> dst(bytes);
  // A 4-byte aligned start and none beyond the rows, so ASan sees every stray byte.
  uint8_t* d = dst.data();
  ConvertFrame(&f, d, bottomUp ? -(int32_t)pitch : (int32_t)pitch, rows, dx, dy, sx, sy, sw, sh,
               flags);
  SetTimeStampCounterForTest(kTscNotProbed, nullptr);
  return 0;
}
