// Byte histograms of a plane counted in stretches side by side (one worker item a stretch): each
// stretch has its own, and a plane's are then added up in order. Integer sums, so the result is
// the same whichever thread counted what.
#pragma once
#include <stdint.h>

struct BandHistogram {
  uint32_t histogram[256];
  uint32_t counted;
};

// Adds the histograms of bands[0, n) into histogram (zeroed first); returns their counts' sum.
inline uint32_t AddBandHistograms(const BandHistogram* bands, uint32_t n, uint32_t histogram[256]) {
  uint32_t counted = 0;
  for (uint32_t v = 0; v < 256; v++) histogram[v] = 0;
  for (uint32_t b = 0; b < n; b++) {
    for (uint32_t v = 0; v < 256; v++) histogram[v] += bands[b].histogram[v];
    counted += bands[b].counted;
  }
  return counted;
}
