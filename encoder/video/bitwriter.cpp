// Finishing and copying bit streams.
#include "encoder/video/bitwriter.h"

size_t BitWriterFinish(BitWriter& w) {
  if (w.pending > 0) {
    BitWriterStoreWord(w, (uint32_t)w.buffer);
    w.buffer = 0;
    w.pending = 0;
  }
  return w.stored;
}

void CopyBits(BitWriter& w, BitReader& r, uint64_t n) {
  for (; n >= 32; n -= 32) PutBits(w, BitRead(r, 32), 32);
  if (n > 0) PutBits(w, BitRead(r, (uint32_t)n), (uint32_t)n);
}
