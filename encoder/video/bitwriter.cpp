// Copying bit streams.
#include "encoder/video/bitwriter.h"

// On copies of the reader and the writer, given back at the end: the writer's stores of words
// could otherwise be taken to change either one's fields, which would be reloaded every word.
void CopyBits(BitWriter& w, BitReader& r, uint64_t n) {
  BitWriter to = w;
  BitReader from = r;
  for (; n >= 32; n -= 32) PutBits(to, BitRead(from, 32), 32);
  if (n > 0) PutBits(to, BitRead(from, (uint32_t)n), (uint32_t)n);
  w = to;
  r = from;
}
