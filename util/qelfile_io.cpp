// QelFileHandle transfers: bytes, little-endian values, bits (least significant first) and lines.
#include <string.h>

#include "util/qelfile_internal.h"

extern "C" uint32_t QELAPI QelFileGetNB(QelFileHandle* f, void* dst, uint32_t count) {
  if (!IsOpen(f) || count == 0) return 0;
  SwitchToReading(f);
  EnsureBuffer(f);
  uint8_t* out = (uint8_t*)dst;
  uint32_t total = 0;
  for (;;) {
    uint32_t take = f->valid - f->cursor;
    if (take > count - total) take = count - total;
    if (take) {
      memcpy(out + total, f->buffer + f->cursor, take);
      f->cursor += take;
      total += take;
    }
    if (total == count) return total;
    uint32_t missing = count - total;
    uint32_t got = 0;
    // Transfers at least as large as the buffer bypass it.
    if (f->capacity == 0 || missing >= f->capacity) {
      PlatFileRead((PlatFile)f->handle, out + total, missing, &got);
      f->offset += got;
      if (got < missing) Rec(f)->sawEnd = 1;
      return total + got;
    }
    PlatFileRead((PlatFile)f->handle, f->buffer, f->capacity, &got);
    f->valid = got;
    f->offset += got;
    f->cursor = 0;
    if (got == 0) {
      Rec(f)->sawEnd = 1;
      return total;
    }
  }
}

extern "C" uint32_t QELAPI QelFilePutNB(QelFileHandle* f, const void* src, uint32_t count) {
  if (!IsOpen(f) || count == 0) return 0;
  SwitchToWriting(f);
  EnsureBuffer(f);
  Rec(f)->sawEnd = 0;
  const uint8_t* in = (const uint8_t*)src;
  uint32_t total = 0;
  for (;;) {
    uint32_t remaining = count - total;
    if (f->cursor > 0 || remaining < f->valid) {
      uint32_t take = f->valid - f->cursor;
      if (take > remaining) take = remaining;
      memcpy(f->buffer + f->cursor, in + total, take);
      f->cursor += take;
      total += take;
    }
    if (total == count) return total;
    WriteOutBuffer(f);
    remaining = count - total;
    if (remaining < f->valid) continue;
    uint64_t before = f->offset;
    SystemWrite(f, in + total, remaining);
    return total + (uint32_t)(f->offset - before);
  }
}

bool GetRawByte(QelFileHandle* f, uint8_t* byte) {
  if (f->mode == kModeReading && f->cursor < f->valid) {
    *byte = f->buffer[f->cursor++];
    return true;
  }
  *byte = 0;
  return QelFileGetNB(f, byte, 1) == 1;
}

// Bit-aware bytes: with b bits of the current byte used, each byte read or written is the next
// eight bits of the stream and spans two file bytes.
extern "C" uint32_t QELAPI QelFileGet(QelFileHandle* f, void* dst, uint32_t count) {
  if (!IsOpen(f) || count == 0) return 0;
  SwitchToReading(f);
  if (f->bitPos == 0) return QelFileGetNB(f, dst, count);
  uint8_t* out = (uint8_t*)dst;
  uint32_t got = QelFileGetNB(f, out, count);
  uint32_t b = f->bitPos;
  uint32_t prev = f->bitBuffer;
  for (uint32_t i = 0; i < got; i++) {
    uint32_t raw = out[i];
    out[i] = (uint8_t)((prev >> b) | (raw << (8 - b)));
    prev = raw;
  }
  f->bitBuffer = prev;
  if (got < count) {
    // The stream ends inside this byte: it gets the last bits (zeros above them), and the
    // partly used byte counts as used, so the position is the end and not the byte before.
    out[got] = (uint8_t)(prev >> b);
    f->bitPos = 0;
    f->bitBuffer = 0;
  }
  return got;
}

extern "C" uint32_t QELAPI QelFilePut(QelFileHandle* f, const void* src, uint32_t count) {
  if (!IsOpen(f) || count == 0) return 0;
  SwitchToWriting(f);
  if (f->bitPos == 0) return QelFilePutNB(f, src, count);
  const uint8_t* in = (const uint8_t*)src;
  uint32_t b = f->bitPos;
  uint32_t total = 0;
  uint8_t chunk[256];
  while (total < count) {
    uint32_t n = count - total < sizeof chunk ? count - total : (uint32_t)sizeof chunk;
    for (uint32_t i = 0; i < n; i++) {
      uint32_t w = f->bitBuffer | ((uint32_t)in[total + i] << b);
      chunk[i] = (uint8_t)w;
      f->bitBuffer = w >> 8;
    }
    uint32_t done = QelFilePutNB(f, chunk, n);  // the pending bits stay pending meanwhile
    total += done;
    if (done < n) break;
  }
  return total;
}

static uint32_t GetValue(QelFileHandle* f, uint32_t bytes) {
  if (!IsOpen(f)) return 0;
  SwitchToReading(f);
  if (f->bitPos == 0 && f->buffer && f->valid - f->cursor >= bytes) {
    const uint8_t* p = f->buffer + f->cursor;
    f->cursor += bytes;
    uint32_t v = 0;
    for (uint32_t i = 0; i < bytes; i++) v |= (uint32_t)p[i] << (8 * i);
    return v;
  }
  uint8_t tmp[4] = {0, 0, 0, 0};  // bytes missing at the end of the file read as zero
  QelFileGet(f, tmp, bytes);
  return (uint32_t)tmp[0] | (uint32_t)tmp[1] << 8 | (uint32_t)tmp[2] << 16 | (uint32_t)tmp[3] << 24;
}

static void PutValue(QelFileHandle* f, uint32_t value, uint32_t bytes) {
  if (!IsOpen(f)) return;
  SwitchToWriting(f);
  if (f->bitPos == 0 && f->buffer && f->valid - f->cursor >= bytes) {
    uint8_t* p = f->buffer + f->cursor;
    for (uint32_t i = 0; i < bytes; i++) p[i] = (uint8_t)(value >> (8 * i));
    f->cursor += bytes;
    Rec(f)->sawEnd = 0;
    return;
  }
  uint8_t tmp[4] = {(uint8_t)value, (uint8_t)(value >> 8), (uint8_t)(value >> 16),
                    (uint8_t)(value >> 24)};
  QelFilePut(f, tmp, bytes);
}

extern "C" uint32_t QELAPI QelFileGet8(QelFileHandle* f) { return GetValue(f, 1); }
extern "C" uint32_t QELAPI QelFileGet16(QelFileHandle* f) { return GetValue(f, 2); }
extern "C" uint32_t QELAPI QelFileGet32(QelFileHandle* f) { return GetValue(f, 4); }
extern "C" void QELAPI QelFilePut8(QelFileHandle* f, uint32_t v) { PutValue(f, v, 1); }
extern "C" void QELAPI QelFilePut16(QelFileHandle* f, uint32_t v) { PutValue(f, v, 2); }
extern "C" void QELAPI QelFilePut32(QelFileHandle* f, uint32_t v) { PutValue(f, v, 4); }

static uint32_t LowBits(uint32_t v, uint32_t k) { return k >= 32 ? v : v & ((1u << k) - 1); }

extern "C" uint32_t QELAPI QelFileGetBits(QelFileHandle* f, uint32_t n) {
  if (!IsOpen(f) || n == 0) return 0;
  n = ((n - 1) % 32) + 1;
  SwitchToReading(f);
  uint32_t whole = n / 8, k = n % 8;
  uint32_t v = whole ? GetValue(f, whole) : 0;
  if (k == 0) return v;
  uint32_t s = whole * 8;
  uint32_t b = f->bitPos;
  uint32_t h = b ? f->bitBuffer >> b : 0;
  uint32_t a = (8 - b) % 8;
  if (a < k) {
    uint8_t r;
    if (!GetRawByte(f, &r)) {
      // The end of the file: the missing bits read as zero and the position stays at the end
      // (a partial byte without its byte would put it one before, and a reader looping on the
      // position would never get past it).
      f->bitPos = 0;
      f->bitBuffer = 0;
      return v | h << s;
    }
    f->bitBuffer = r;
    f->bitPos = (b + k) % 8;
    v |= LowBits(h | (uint32_t)r << a, k) << s;
  } else {
    v |= LowBits(h, k) << s;
    f->bitPos = b + k;
    if (f->bitPos == 8) {
      f->bitPos = 0;
      f->bitBuffer = 0;
    }
  }
  return v;
}

extern "C" void QELAPI QelFilePutBits(QelFileHandle* f, uint32_t value, uint32_t n) {
  if (!IsOpen(f) || n == 0) return;
  n = ((n - 1) % 32) + 1;
  SwitchToWriting(f);
  uint32_t whole = n / 8, k = n % 8;
  if (whole) PutValue(f, value, whole);
  if (k == 0) return;
  uint32_t b = f->bitPos;
  uint32_t w = (b ? f->bitBuffer : 0) | LowBits(value >> (whole * 8), k) << b;
  b += k;
  if (b < 8) {
    f->bitBuffer = w;
    f->bitPos = b;
    return;
  }
  PutRawByte(f, (uint8_t)w);
  f->bitPos = b % 8;
  f->bitBuffer = w >> 8;
}

extern "C" uint32_t QELAPI QelFileBitPos(QelFileHandle* f) { return IsOpen(f) ? f->bitPos : 0; }

extern "C" void QELAPI QelFileByteAlign(QelFileHandle* f) {
  if (!IsOpen(f)) return;
  if (f->mode == kModeWriting) CompletePartialByte(f);
  f->bitPos = 0;
  f->bitBuffer = 0;
}

extern "C" char* QELAPI QelFileGetLine(QelFileHandle* f, char* buffer, int32_t size) {
  if (!buffer) return buffer;
  if (size < 2) {
    if (size == 1) buffer[0] = 0;
    return buffer;
  }
  int32_t n = 0;
  while (IsOpen(f) && n < size - 1) {
    uint64_t s = LearnSize(f);
    if (s != kSizeUnknown && LogicalPosition(f) >= s) break;
    uint8_t c;
    if (QelFileGet(f, &c, 1) != 1) break;  // nothing more to read: the line ends here
    buffer[n++] = (char)c;
    if (c == '\n') break;
  }
  while (n > 0 && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n')) n--;
  buffer[n] = 0;
  return buffer;
}
