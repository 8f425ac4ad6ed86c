// Copying bit streams.
#include "encoder/video/bitwriter.h"

void CopyBits(BitWriter& w, BitReader& r, uint64_t n) {
  for (; n >= 32; n -= 32) PutBits(w, BitRead(r, 32), 32);
  if (n > 0) PutBits(w, BitRead(r, (uint32_t)n), (uint32_t)n);
}
