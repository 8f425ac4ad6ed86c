// The half-resolution areas' fill, the plain way every variant is held to.
#include "encoder/video/block_ops.h"

// The area's values of rank 127 and 128 from a count of each value, which is all the fill
// needs of the values sorted.
uint32_t PlainAreaMedian(const uint8_t area[256]) {
  uint16_t counts[256] = {};
  for (uint32_t i = 0; i < 256; i++) counts[area[i]]++;
  uint32_t below = 0, v = 0;  // below: the values smaller than v
  while (below + counts[v] <= 127) below += counts[v++];
  uint32_t low = v;
  if (below + counts[v] <= 128) {  // rank 128 is the next value present
    v++;
    while (counts[v] == 0) v++;
  }
  return (low + v) >> 1;
}
