// The movie reader and its read-ahead ring.
#include "codec/runtime/movie_reader.h"

#include <string.h>

#include "codec/runtime/movie_timer.h"

namespace {

void Lock(MovieReader* r) {
  if (r->hooks.lock) r->hooks.lock(r->hooks.context);
}
void Unlock(MovieReader* r) {
  if (r->hooks.unlock) r->hooks.unlock(r->hooks.context);
}
bool TryLock(MovieReader* r) { return !r->hooks.tryLock || r->hooks.tryLock(r->hooks.context); }

PlatFile OpenByName(const char* name) {
  // Read sharing first; a movie that its writer still holds open needs write sharing too.
  PlatFile f = PlatFileOpen(name, PlatOpenReadDenyWrite);
  return f != PLAT_NO_FILE ? f : PlatFileOpen(name, PlatOpenRead);
}

uint32_t ReadFile(MovieReader* r, void* dst, uint32_t bytes) {
  uint32_t done = 0;
  if (bytes == 0 || r->file == PLAT_NO_FILE) return 0;
  // A failed read and the end of the file both come back as 0. Moving the file position is left to
  // the callers.
  if (!PlatFileRead(r->file, dst, bytes, &done)) return 0;
  return done;
}

bool SeekTo(MovieReader* r, uint32_t offset) {
  uint64_t actual;
  r->filePosition = offset;
  return PlatFileSeek(r->file, r->base + offset, &actual) && actual == r->base + offset;
}

void Add(std::atomic<uint32_t>& v, uint32_t n) { v.fetch_add(n, std::memory_order_acq_rel); }
void Sub(std::atomic<uint32_t>& v, uint32_t n) { v.fetch_sub(n, std::memory_order_acq_rel); }

uint8_t* Advance(const MovieReader* r, uint8_t* p, uint32_t n) {
  p += n;
  if (p >= r->ringEnd) p -= r->ringSize;
  return p;
}

void EmptyRing(MovieReader* r) {
  r->readPointer = r->writePointer = r->ringStart;
  r->filled.store(0);
  r->freeBytes.store(r->ringSize);
}

// Copies what the ring holds of the bytes still wanted (the step only ever adds to it).
uint32_t CopyFromRing(MovieReader* r, uint8_t* dst, uint32_t want) {
  uint32_t n = r->filled.load(std::memory_order_acquire);
  if (n > want) n = want;
  if (n == 0) return 0;
  uint32_t first = (uint32_t)(r->ringEnd - r->readPointer);
  if (first > n) first = n;
  // The copy takes two parts when the bytes wrap: with 1000 bytes before ringEnd and 3000 to copy,
  // 1000 come from the read pointer and 2000 from ringStart.
  memcpy(dst, r->readPointer, first);
  memcpy(dst + first, r->ringStart, n - first);
  r->readPointer = Advance(r, r->readPointer, n);
  // The counts change only after the copy, because a raised freeBytes lets a step on another
  // thread write over these bytes.
  Sub(r->filled, n);
  Add(r->freeBytes, n);
  r->logicalPosition += n;
  return n;
}

uint32_t BytesLeftAfter(const MovieReader* r, uint32_t position) {
  return r->totalBytes > position ? r->totalBytes - position : 0;
}

}  // namespace

bool OpenMovieReader(MovieReader* r, const char* name, PlatFile handle, bool byHandle) {
  memset((void*)r, 0, sizeof *r);
  r->file = PLAT_NO_FILE;
  if (byHandle) {
    uint64_t position;
    if (handle == PLAT_NO_FILE || !PlatFileTell(handle, &position)) return false;
    r->file = handle;
    r->callerOwnsFile = true;
    // The memset left filePosition at 0, which matches a handle already standing at base, so a
    // first read at offset 0 needs no seek.
    r->base = position;
  } else {
    if (!name) return false;
    r->file = OpenByName(name);
    if (r->file == PLAT_NO_FILE) return false;
  }
  r->open = true;
  return true;
}

uint32_t MovieReaderReadHeader(MovieReader* r, int64_t offset, void* dst, uint32_t bytes) {
  if (!r->open) return 0;
  Lock(r);
  uint32_t got = 0;
  if (offset < 0 || (uint32_t)offset == r->filePosition || SeekTo(r, (uint32_t)offset))
    got = ReadFile(r, dst, bytes);
  r->filePosition += got;
  r->logicalPosition = r->filePosition;
  uint32_t left = BytesLeftAfter(r, r->logicalPosition);
  r->fillTarget.store(left < r->ringSize ? left : r->ringSize);
  Unlock(r);
  return got;
}

uint32_t MovieReaderReadFrame(MovieReader* r, uint32_t, int64_t offset, void* dst,
                              uint32_t bytes) {
  if (!r->open || r->endReached.load()) return 0;
  uint32_t t0 = RuntimeNow();
  bool locked = false;
  if (offset >= 0 && (uint32_t)offset != r->logicalPosition) {
    Lock(r);
    locked = true;
    uint32_t o = (uint32_t)offset;
    // A target inside the ring needs no seek: with the logical position at 1000 and the file
    // position at 9192, offset 3000 drops 2000 bytes and leaves 6192.
    if (o > r->logicalPosition && o <= r->filePosition) {
      uint32_t skip = o - r->logicalPosition;
      r->readPointer = Advance(r, r->readPointer, skip);
      Sub(r->filled, skip);
      Add(r->freeBytes, skip);
      r->logicalPosition = o;
    } else {
      if (!SeekTo(r, o)) r->endReached.store(true);
      r->logicalPosition = o;
      // After a seek both positions are equal, so the ring must hold nothing.
      EmptyRing(r);
    }
  }
  uint8_t* out = (uint8_t*)dst;
  uint32_t delivered = 0;
  while (delivered < bytes && !r->endReached.load()) {
    delivered += CopyFromRing(r, out + delivered, bytes - delivered);
    if (delivered == bytes) break;
    // The file stands just past the ring's last byte, so the ring must be drained under the lock
    // before a direct read, or the packet's bytes would come out of order.
    if (!locked) {
      // The step may have added bytes meanwhile; look again with the lock held.
      Lock(r);
      locked = true;
      continue;
    }
    uint32_t t1 = RuntimeNow();
    uint32_t want = bytes - delivered;
    uint32_t got = ReadFile(r, out + delivered, want);
    if (got < want) r->endReached.store(true);
    r->filePosition += got;
    r->logicalPosition += got;
    Add(r->bytesRead, got);
    MovieReaderSimulateSpeed(r, got, t1);
    Add(r->readingTime, RuntimeNow() - t1);
    delivered += got;
    break;
  }
  Add(r->foregroundTime, RuntimeNow() - t0);
  uint32_t left = BytesLeftAfter(r, r->logicalPosition);
  uint32_t target = left < r->ringSize ? left : r->ringSize;
  uint32_t filled = r->filled.load();
  // Without room for another whole piece, the present fill becomes the target: with 60000 filled
  // and a target of 65536, 68192 is too much, so the fill percentage reads 100.
  if ((uint64_t)filled + kReaderPiece > target) target = filled;
  r->fillTarget.store(target);
  if (locked) Unlock(r);
  return delivered;
}

uint32_t MovieReaderRoundRing(uint32_t bytes) {
  // 1 gives 8192 and 8193 gives 16384. The sum is 64-bit so that it cannot overflow, and the cap
  // is the largest multiple of 8192 that fits 32 bits.
  uint64_t rounded = ((uint64_t)bytes + kReaderPiece - 1) / kReaderPiece * kReaderPiece;
  return rounded > 0xFFFFE000u ? 0xFFFFE000u : (uint32_t)rounded;
}

void MovieReaderSetRing(MovieReader* r, uint8_t* ring, uint32_t bytes, uint32_t totalBytes,
                        uint32_t speed) {
  Lock(r);
  r->ringSize = ring ? bytes / kReaderPiece * kReaderPiece : 0;
  r->ringStart = ring;
  r->ringEnd = ring ? ring + r->ringSize : nullptr;
  // This drops the contents without moving the file position, so set a ring only while both
  // positions agree, as they do after a header read.
  EmptyRing(r);
  r->totalBytes = totalBytes;
  r->speed = speed;
  Unlock(r);
}

int32_t MovieReaderStep(MovieReader* r) {
  if (r->endReached.load()) return 0;
  // The decoder may start or stop during the read, so the time counts as busy when the flag is set
  // at either end.
  bool busyAtStart = r->decoderBusy.load();
  if (!TryLock(r)) {
    if (r->hooks.idle) r->hooks.idle(r->hooks.context);
    return -1;
  }
  if (!r->open || r->ringSize == 0 || r->freeBytes.load() < kReaderPiece ||
      BytesLeftAfter(r, r->filePosition) < kReaderPiece) {
    // Full, or too little left: the frame reads take the movie's last partial piece.
    r->fillTarget.store(r->filled.load());
    Unlock(r);
    return 0;
  }
  uint32_t t0 = RuntimeNow();
  r->readingNow.store(true);
  // A whole piece always fits before ringEnd: the ring size is a multiple of the piece, and a
  // short read, which would break the alignment, ends all further steps.
  uint32_t got = ReadFile(r, r->writePointer, kReaderPiece);
  r->readingNow.store(false);
  if (got < kReaderPiece) r->endReached.store(true);
  r->filePosition += got;
  Add(r->bytesRead, got);
  r->writePointer = Advance(r, r->writePointer, got);
  Sub(r->freeBytes, got);
  // Raised only once the bytes are in place, because the decoder trusts this count without taking
  // the lock.
  uint32_t filled = r->filled.fetch_add(got, std::memory_order_acq_rel) + got;
  if (filled > r->highestFill.load()) r->highestFill.store(filled);
  MovieReaderSimulateSpeed(r, got, t0);
  uint32_t took = RuntimeNow() - t0;
  Add(r->readingTime, took);
  Add(busyAtStart || r->decoderBusy.load() ? r->busyTime : r->idleTime, took);
  Unlock(r);
  return (int32_t)got;
}

void MovieReaderClose(MovieReader* r) {
  if (!r->open) return;
  // Waits out a step in progress; a later one finds open false under the lock and reads nothing.
  Lock(r);
  if (!r->callerOwnsFile && r->file != PLAT_NO_FILE) PlatFileClose(r->file);
  r->file = PLAT_NO_FILE;
  r->open = false;
  Unlock(r);
}

uint32_t MovieReaderFillPercent(const MovieReader* r) {
  // The added ones avoid a division by zero: an empty ring with a target of 0 gives 100.
  return (uint32_t)(((uint64_t)r->filled.load() + 1) * 100 / ((uint64_t)r->fillTarget.load() + 1));
}

void MovieReaderSimulateSpeed(MovieReader* r, uint32_t bytes, uint32_t t0) {
  if (r->speed == 0) return;
  // 8192 bytes at 100000 a second should take 81 ms. A read that took 10 leaves 71 to sleep; one
  // that took 100 leaves -19 as credit for the next.
  int64_t debt = (int64_t)r->debt + (int64_t)bytes * 1000 / r->speed - (int64_t)(RuntimeNow() - t0);
  // Slept in whole milliseconds: a simulated slow device must not burn a processor.
  while (debt > 0) {
    uint32_t t = RuntimeNow();
    RuntimeSleep(1);
    debt -= RuntimeNow() - t;
  }
  r->debt = debt < INT32_MIN ? INT32_MIN : (int32_t)debt;
}

void MovieReaderTransfer(MovieReader* to, const MovieReader* from) {
  // Ring, hooks, movie size, speed and statistics stay cleared, so they must be set after the
  // transfer. Both records then name the same file, and only one may close it.
  memset((void*)to, 0, sizeof *to);
  to->file = from->file;
  to->callerOwnsFile = from->callerOwnsFile;
  to->open = from->open;
  to->base = from->base;
  to->filePosition = from->filePosition;
  to->logicalPosition = from->logicalPosition;
  to->endReached.store(from->endReached.load());
}
