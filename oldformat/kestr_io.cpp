/*
 * Delivers file bytes in order, either directly or through a ring refilled in 4096-byte pieces. In
 * ring mode the file stands ringHeld bytes ahead of position, the offset of the next byte to
 * deliver. Refills append at ringWrite and RingTake consumes at ringRead, wrapping at ringLimit,
 * so all of these must move together.
 */
#include "oldformat/kestr_io.h"

#include <string.h>

namespace {

const uint32_t kPiece = 4096;
const uint32_t kDirectPiece = 16384;

const KestrFileOps kPlatformOps = {PlatFileRead, PlatFileSeek};
const KestrFileOps* g_ops = &kPlatformOps;

uint32_t FileRead(KestrHandle* h, void* dst, uint32_t count) {
  uint32_t got = 0;
  // A failed call, or one claiming more than was asked, counts as 0 bytes, so callers only handle
  // short reads.
  if (!g_ops->read(h->file, dst, count, &got) || got > count) got = 0;
  return got;
}

void RingReset(KestrHandle* h) {
  h->ringRead = h->ringWrite = h->ringBase;
  h->ringLimit = h->ringBase + h->ringSize;
  h->ringHeld = 0;
}

// Takes n held bytes (n no more than what lies before the data limit) off the front.
void RingTake(KestrHandle* h, uint32_t n) {
  h->ringRead += n;
  h->ringHeld -= n;
  h->position += n;
  if (h->ringRead == h->ringLimit) {
    h->ringRead = h->ringBase;
    h->ringLimit = h->ringBase + h->ringSize;
    if (h->ringHeld == 0) h->ringWrite = h->ringBase;
  }
}

// Bytes one memcpy can take: with 6000 held and 4096 before the limit, 4096 now and the rest after
// the wrap.
inline uint32_t Contiguous(const KestrHandle* h) {
  uint32_t before = (uint32_t)(h->ringLimit - h->ringRead);
  return h->ringHeld < before ? h->ringHeld : before;
}

}  // namespace

void KestrSetFileOps(const KestrFileOps* ops) { g_ops = ops ? ops : &kPlatformOps; }

uint32_t KestrRead(KestrHandle* h, uint8_t* dst, uint32_t count) {
  if (!h->ringBase) {
    uint32_t got = FileRead(h, dst, count);
    h->position += got;
    if (got < count) h->readError = 1;
    return got;
  }
  uint32_t done = 0;
  while (done < count && h->ringHeld) {
    uint32_t n = Contiguous(h);
    if (n > count - done) n = count - done;
    memcpy(dst + done, h->ringRead, n);
    RingTake(h, n);
    done += n;
  }
  // The ring is empty now (or the request is complete), so the file stands at the position.
  while (count - done > kPiece) {
    uint32_t want = count - done;
    // Whole pieces only: 10000 wanted reads 8192 here and leaves 1808 for the ring.
    uint32_t n = want < kDirectPiece ? want & ~(kPiece - 1) : kDirectPiece;
    uint32_t got = FileRead(h, dst + done, n);
    done += got;
    h->position += got;
    if (got < n) {
      h->readError = 1;
      return done;
    }
  }
  if (done < count) {
    RingReset(h);
    // Reads a full piece even for a small tail; the surplus stays held for the next request.
    uint32_t got = FileRead(h, h->ringBase, kPiece);
    h->ringWrite = h->ringBase + got;
    h->ringHeld = got;
    uint32_t n = count - done < got ? count - done : got;
    memcpy(dst + done, h->ringRead, n);
    RingTake(h, n);
    done += n;
    if (done < count) h->readError = 1;
  }
  return done;
}

uint32_t KestrReadAheadStep(KestrHandle* h) {
  if (!h->ringBase || h->currentFrame >= h->header.frames) return 0;
  if (h->ringSize - h->ringHeld < kPiece) return 0;
  uint32_t got = FileRead(h, h->ringWrite, kPiece);
  h->ringWrite += got;
  h->ringHeld += got;
  // After an unaligned start the last piece can run past ringSize into the spare piece allocated
  // behind it: from offset 7096 of an 8192-byte ring it ends at 11192, which becomes the limit.
  if (h->ringWrite >= h->ringBase + h->ringSize) {
    h->ringLimit = h->ringWrite;
    h->ringWrite = h->ringBase;
  }
  return got;
}

void KestrAlignRing(KestrHandle* h, uint64_t pos) {
  uint32_t n = (uint32_t)(pos % kPiece);
  if (n == 0) return;
  // Position 104 reads 3992 bytes, so later pieces start on file boundaries.
  n = kPiece - n;
  uint32_t got = FileRead(h, h->ringWrite, n);
  h->ringWrite += got;
  h->ringHeld += got;
}

void KestrReadFrom(KestrHandle* h, uint64_t pos) {
  // A target exactly at the end of the held bytes also qualifies, since the file already stands
  // there.
  if (pos >= h->position && pos - h->position <= h->ringHeld) {
    uint32_t drop = (uint32_t)(pos - h->position);
    while (drop) {
      uint32_t n = Contiguous(h);
      if (n > drop) n = drop;
      RingTake(h, n);
      drop -= n;
    }
    return;
  }
  RingReset(h);
  uint64_t actual = 0;
  if (!g_ops->seek(h->file, pos, &actual) || actual != pos) h->readError = 1;
  h->position = pos;
  KestrAlignRing(h, pos);
}
