// The run scans' steps sorted by distance, for the scan choices that sum a scan's pairs through
// byte masks: the SSE2 and the AVX2 kernels, each with pieces of its own register's width. Each
// file that includes this gets its own copy (internal linkage), built for that file's
// instruction set.
#pragma once
#include <stdint.h>
#include <string.h>

#include "codec/video/tables.h"

namespace {

// The scans step almost only between neighbours 1, 7, 8 or 9 places apart in raster order (one
// scan mostly 5 apart).
const uint32_t kScanDistances[5] = {1, 7, 8, 9, 5};

struct ScanMasks {
  alignas(32) uint8_t mask[16][5][64];  // 0xFF where scan s steps from i to i + distance (or back)
  uint32_t otherCount;
  uint8_t other[16 * 63][3];  // the remaining steps of every scan: the places and the scan
};

// pieces[s]: bit (64 / pieceBytes) d + i / pieceBytes set where scan s's pairs at distance d from
// i on are summed through the masks. A step in a piece missing there is counted among the scan's
// other steps, so the table decides only the speed.
inline ScanMasks MakeScanMasks(const uint32_t pieces[16], uint32_t pieceBytes) {
  ScanMasks m;
  memset(&m, 0, sizeof m);
  for (uint32_t s = 0; s < 16; s++) {
    const uint8_t* scan = RunBlockScans[s];
    for (uint32_t p = 1; p < 64; p++) {
      uint32_t a = scan[p - 1] < scan[p] ? scan[p - 1] : scan[p];
      uint32_t b = scan[p - 1] < scan[p] ? scan[p] : scan[p - 1];
      uint32_t d = 0;
      while (d < 5 && b - a != kScanDistances[d]) d++;
      if (d < 5 && (pieces[s] >> (64 / pieceBytes * d + a / pieceBytes) & 1)) {
        m.mask[s][d][a] = 0xFF;
      } else {
        m.other[m.otherCount][0] = (uint8_t)a;
        m.other[m.otherCount][1] = (uint8_t)b;
        m.other[m.otherCount][2] = (uint8_t)s;
        m.otherCount++;
      }
    }
  }
  return m;
}

}  // namespace
