// QelFileHandle: opening and closing, the direction switches and positions.
#include <string.h>

#include "util/qelfile_internal.h"

QelFileHandle* QelFileOpenMode(int32_t bufferSize, const char* name, PlatOpenMode mode) {
  if (!name) return nullptr;
  QelFileRecord* r = (QelFileRecord*)qelmalloc(sizeof(QelFileRecord));
  if (!r) return nullptr;
  memset(r, 0, sizeof *r);
  QelFileHandle* f = &r->pub;
  PlatFile h = PlatFileOpen(name, mode);
  if (h == PLAT_NO_FILE) {
    qelfree(r);
    return nullptr;
  }
  f->handle = (intptr_t)h;
  size_t n = strlen(name);
  if (n > sizeof f->name - 1) n = sizeof f->name - 1;  // the record keeps 127 characters
  memcpy(f->name, name, n);
  f->capacity = bufferSize < 0 ? 0u - (uint32_t)bufferSize : (uint32_t)bufferSize;
  f->size = kSizeUnknown;
  if (mode == PlatOpenRead || mode == PlatOpenReadWrite || mode == PlatOpenAlways) {
    f->mode = kModeReading;
    f->valid = f->cursor = f->capacity;  // nothing buffered yet
  } else {
    f->mode = kModeWriting;
    f->valid = f->capacity;
    f->cursor = 0;
  }
  return f;
}

extern "C" QelFileHandle* QELAPI QelFileOpen(int32_t bufferSize, const char* name, int32_t access) {
  if (access == QELFILE_READ) return QelFileOpenMode(bufferSize, name, PlatOpenRead);
  if (access == QELFILE_READWRITE) return QelFileOpenMode(bufferSize, name, PlatOpenReadWrite);
  return nullptr;
}

extern "C" QelFileHandle* QELAPI QelFileCreate(int32_t bufferSize, const char* name) {
  return QelFileOpenMode(bufferSize, name, PlatCreate);
}

extern "C" QelFileHandle* QELAPI QelFileCreateWithRead(int32_t bufferSize, const char* name) {
  return QelFileOpenMode(bufferSize, name, PlatCreateShareRead);
}

bool QelFileCloseChecked(QelFileHandle* f) {
  if (!f) return false;
  if (IsOpen(f)) {
    if (f->mode == kModeWriting) {
      CompletePartialByte(f);
      WriteOutBuffer(f);
    }
    PlatFileClose((PlatFile)f->handle);
  }
  bool ok = f->writeError == 0;
  qelfree(f->buffer);
  memset(f, 0, sizeof *f);
  qelfree(f);
  return ok;
}

extern "C" void QELAPI QelFileClose(QelFileHandle* f) { QelFileCloseChecked(f); }

uint64_t LogicalPosition(const QelFileHandle* f) {
  if (f->mode == kModeWriting) return f->offset + f->cursor;
  return f->offset - f->valid + f->cursor - (f->bitPos != 0 ? 1 : 0);
}

void EnsureBuffer(QelFileHandle* f) {
  if (f->buffer || f->capacity == 0) return;
  f->buffer = (uint8_t*)qelmalloc(f->capacity);
  if (!f->buffer) {
    // Work unbuffered from now on. Nothing is buffered at this point (reading: cursor equals
    // valid; writing: cursor is 0), so the logical position is unchanged.
    f->capacity = f->valid = f->cursor = 0;
  }
}

void SystemWrite(QelFileHandle* f, const void* src, uint32_t count) {
  uint32_t done = 0;
  if (!PlatFileWrite((PlatFile)f->handle, src, count, &done) || done < count) f->writeError = 1;
  f->offset += done;
  // A cached size stays the file's size: the bytes just written may reach past it (a partial
  // byte completed by a seek or a switch lies beyond the position the seek noted).
  if (f->size != kSizeUnknown && f->offset > f->size) f->size = f->offset;
}

void WriteOutBuffer(QelFileHandle* f) {
  if (f->mode != kModeWriting || f->cursor == 0) return;
  SystemWrite(f, f->buffer, f->cursor);
  f->cursor = 0;
}

void PutRawByte(QelFileHandle* f, uint8_t byte) { QelFilePutNB(f, &byte, 1); }

void CompletePartialByte(QelFileHandle* f) {
  if (f->mode != kModeWriting || f->bitPos == 0) return;
  uint8_t b = (uint8_t)f->bitBuffer;
  f->bitPos = 0;
  f->bitBuffer = 0;
  PutRawByte(f, b);
}

// Moves the system's file pointer; the offset is what the system reports afterwards, so a failed
// seek never leaves our idea of the position apart from the real one.
static void SystemSeek(QelFileHandle* f, uint64_t target) {
  uint64_t actual = target;
  PlatFileSeek((PlatFile)f->handle, target, &actual);
  f->offset = actual;
}

void SwitchToReading(QelFileHandle* f) {
  if (f->mode == kModeReading) return;
  uint64_t p = LogicalPosition(f);
  CompletePartialByte(f);
  WriteOutBuffer(f);
  f->mode = kModeReading;
  f->cursor = f->valid;  // nothing buffered
  SystemSeek(f, p);
}

void SwitchToWriting(QelFileHandle* f) {
  if (f->mode == kModeWriting) return;
  uint64_t p = LogicalPosition(f);
  f->cursor = 0;
  f->bitPos = 0;
  f->bitBuffer = 0;
  f->mode = kModeWriting;
  // The whole buffer is the write limit; a short last fill must not turn every later write
  // into a system call.
  f->valid = f->capacity;
  SystemSeek(f, p);
}

uint64_t LearnSize(QelFileHandle* f) {
  if (f->size != kSizeUnknown) return f->size;
  uint64_t s;
  if (PlatFileSize((PlatFile)f->handle, &s)) f->size = s;
  return f->size;
}

extern "C" uint64_t QELAPI QelFileGetPos(QelFileHandle* f) {
  return IsOpen(f) ? LogicalPosition(f) : 0;
}

extern "C" uint64_t QELAPI QelFileSetPos(QelFileHandle* f, uint64_t target) {
  if (!IsOpen(f)) return 0;
  uint64_t p = LogicalPosition(f);
  if (target == p) return p;
  Rec(f)->sawEnd = 0;
  if (f->size != kSizeUnknown && p > f->size) f->size = p;
  bool inBuffer = false;
  if (f->mode == kModeWriting) {
    CompletePartialByte(f);
    WriteOutBuffer(f);
  } else if (f->offset - f->valid <= target && target < f->offset && f->cursor < f->valid) {
    f->cursor = (uint32_t)(target - (f->offset - f->valid));
    inBuffer = true;
  } else {
    f->cursor = f->valid;
  }
  if (!inBuffer) SystemSeek(f, target);
  f->bitPos = 0;
  f->bitBuffer = 0;
  return p;
}

extern "C" uint64_t QELAPI QelFileSize(QelFileHandle* f) {
  if (!IsOpen(f)) return 0;
  uint64_t s = LearnSize(f);
  uint64_t p = LogicalPosition(f);
  return s == kSizeUnknown ? s : (s > p ? s : p);
}

extern "C" int QELAPI QelFileAtEnd(QelFileHandle* f) {
  if (!IsOpen(f)) return 1;
  if (Rec(f)->sawEnd) return 1;
  uint64_t s = LearnSize(f);
  return s != kSizeUnknown && LogicalPosition(f) >= s;
}

extern "C" int QELAPI QelFileIsInBuffer(QelFileHandle* f, uint64_t position) {
  if (!IsOpen(f) || f->mode != kModeReading) return 0;
  return f->offset - f->valid <= position && position < f->offset && f->cursor < f->valid;
}

extern "C" void QELAPI QelFileAlign(QelFileHandle* f, uint32_t n) {
  if (!IsOpen(f)) return;
  if (f->mode == kModeWriting) CompletePartialByte(f);
  f->bitPos = 0;
  f->bitBuffer = 0;
  if (n <= 1) return;  // every position is a multiple of 1 (and 0 would divide by zero)
  uint64_t p = LogicalPosition(f);
  uint64_t r = p % n;
  if (r == 0) return;
  uint64_t target = p + (n - r);
  uint64_t s = LearnSize(f);
  uint64_t size = (s == kSizeUnknown || s > p) ? s : p;
  if (target <= size) {
    QelFileSetPos(f, target);
    return;
  }
  QelFileSetPos(f, size);
  static const uint8_t kZeros[64] = {0};
  for (uint64_t left = target - size; left > 0;) {
    uint32_t chunk = left > sizeof kZeros ? (uint32_t)sizeof kZeros : (uint32_t)left;
    QelFilePutNB(f, kZeros, chunk);
    left -= chunk;
  }
}

extern "C" void QELAPI QelFileFlush(QelFileHandle* f, int hard) {
  if (!IsOpen(f)) return;
  if (f->mode == kModeWriting) {
    CompletePartialByte(f);
    WriteOutBuffer(f);
  }
  if (hard && !PlatFileFlush((PlatFile)f->handle) && f->mode == kModeWriting) {
    f->writeError = 1;  // the system could not put its buffers on the disk
  }
}

extern "C" char* QELAPI QelFileGetName(QelFileHandle* f, char* out) {
  if (!IsOpen(f)) return nullptr;
  if (!out) return f->name;
  memcpy(out, f->name, strlen(f->name) + 1);
  return out;
}

extern "C" uint32_t QELAPI QelFileGetTime(QelFileHandle* f) {
  uint64_t t;
  if (!IsOpen(f) || !PlatFileGetWriteTime((PlatFile)f->handle, &t)) return 0;
  return (uint32_t)(t >> 32);
}

extern "C" void QELAPI QelFileSetTime(QelFileHandle* f, uint32_t high) {
  if (!IsOpen(f)) return;
  if (f->mode == kModeWriting) {
    CompletePartialByte(f);
    WriteOutBuffer(f);
  }
  PlatFileSetTimes((PlatFile)f->handle, (uint64_t)high << 32);
}
