// The writer's pixel encoders: byte runs, the byte-oriented delta (320 x 200 frames) and the
// word-oriented delta. Packet lengths are held to what a signed count byte carries (127), skips
// to what a skip byte carries (255 bytes, or 254 for the word delta, which skips by words); a
// longer skip is split with an empty literal. Each encoder gives up (returns 0) as soon as its
// output would reach the limit, so the caller can fall back to a cheaper form.
#include <string.h>

#include "media/flic/flic_format.h"

namespace flic {
namespace {

// Output bounded by the limit; `full` once a write would reach it.
struct Out {
  uint8_t* base;
  uint32_t size;
  uint32_t limit;
  bool full;
  bool Room(uint32_t n) {
    if (full || (uint64_t)size + n >= limit) full = true;
    return !full;
  }
  void Byte(uint32_t v) {
    if (Room(1)) base[size++] = (uint8_t)v;
  }
  void Word(uint32_t v) {
    if (Room(2)) {
      Put16(base + size, v);
      size += 2;
    }
  }
  void Bytes(const uint8_t* p, uint32_t n) {
    if (Room(n)) {
      memcpy(base + size, p, n);
      size += n;
    }
  }
  // A place written later (a packet count), kept inside the output.
  uint32_t Reserve(uint32_t n) {
    uint32_t at = size;
    if (Room(n)) {
      memset(base + size, 0, n);
      size += n;
    }
    return at;
  }
};

// "The next 4 bytes differ from the previous frame": within the row, at least one byte of the
// four at x is changed (past the row's end there is nothing changed).
inline bool Differs4(const uint8_t* cur, const uint8_t* prev, int32_t x, int32_t width) {
  int32_t end = x + 4 < width ? x + 4 : width;
  for (int32_t i = x; i < end; i++) {
    if (cur[i] != prev[i]) return true;
  }
  return false;
}

inline bool Equal4(const uint8_t* row, int32_t x, int32_t width) {
  return x + 3 < width && row[x] == row[x + 1] && row[x] == row[x + 2] && row[x] == row[x + 3];
}

inline uint32_t WordAt(const uint8_t* row, int32_t w) {
  return (uint32_t)row[2 * w] | (uint32_t)row[2 * w + 1] << 8;
}

int32_t LastChanged(const uint8_t* cur, const uint8_t* prev, int32_t width) {
  for (int32_t x = width - 1; x >= 0; x--) {
    if (cur[x] != prev[x]) return x;
  }
  return -1;
}

// One row of the byte delta; returns false when the row needs more packets than its count byte
// holds.
bool ByteDeltaRow(const uint8_t* cur, const uint8_t* prev, int32_t width, Out& out) {
  uint32_t countAt = out.Reserve(1);
  uint32_t packets = 0;
  int32_t last = LastChanged(cur, prev, width);
  int32_t x = 0;
  while (x <= last) {
    int32_t skip = 0;
    while (cur[x] == prev[x]) x++, skip++;
    while (skip > 255) {
      out.Byte(255);
      out.Byte(0);  // an empty literal carries the rest of a long skip
      packets++;
      skip -= 255;
    }
    out.Byte((uint32_t)skip);
    int32_t n = 1;
    if (Equal4(cur, x, width)) {
      while (n < 127 && x + n < width && cur[x + n] == cur[x] && Differs4(cur, prev, x + n, width)) n++;
      out.Byte((uint32_t)(-n) & 0xFF);
      out.Byte(cur[x]);
    } else {
      while (n < 127 && x + n < width && Differs4(cur, prev, x + n, width) && !Equal4(cur, x + n, width)) n++;
      out.Byte((uint32_t)n);
      out.Bytes(cur + x, (uint32_t)n);
    }
    packets++;
    x += n;
  }
  if (packets > 255) return false;
  if (!out.full) out.base[countAt] = (uint8_t)packets;
  return true;
}

// One row of the word delta (width even).
void WordDeltaRow(const uint8_t* cur, const uint8_t* prev, int32_t width, Out& out) {
  int32_t words = width / 2;
  int32_t lastByte = LastChanged(cur, prev, width);
  int32_t last = lastByte / 2;
  uint32_t countAt = out.Reserve(2);
  uint32_t packets = 0;
  int32_t w = 0;
  while (w <= last) {
    int32_t skip = 0;
    while (WordAt(cur, w) == WordAt(prev, w)) w++, skip += 2;
    while (skip > 254) {
      out.Byte(254);
      out.Byte(0);
      packets++;
      skip -= 254;
    }
    out.Byte((uint32_t)skip);
    int32_t n = 1;
    uint32_t v = WordAt(cur, w);
    if (w == last || WordAt(cur, w + 1) == v) {
      while (n < 127 && w + n < words && WordAt(cur, w + n) == v &&
             Differs4(cur, prev, 2 * (w + n), width))
        n++;
      out.Byte((uint32_t)(-n) & 0xFF);
      out.Word(v);
    } else {
      while (n < 127 && w + n < words && Differs4(cur, prev, 2 * (w + n), width) &&
             !(w + n + 2 < words && WordAt(cur, w + n + 1) == WordAt(cur, w + n) &&
               WordAt(cur, w + n + 2) == WordAt(cur, w + n)))
        n++;
      out.Byte((uint32_t)n);
      out.Bytes(cur + 2 * w, 2u * (uint32_t)n);
    }
    packets++;
    w += n;
  }
  if (!out.full) Put16(out.base + countAt, packets);
}

}  // namespace

uint32_t EncodeByteRun(const uint8_t* frame, int32_t width, int32_t height, uint8_t* base,
                       uint32_t limit) {
  Out out = {base, 0, limit, false};
  for (int32_t y = 0; y < height && !out.full; y++) {
    const uint8_t* row = frame + (size_t)y * width;
    out.Byte(0);  // the packet count is not used by readers; packets run to the width
    int32_t x = 0;
    while (x < width && !out.full) {
      int32_t n = 1;
      if (x + 1 < width && row[x + 1] == row[x]) {
        while (n < 127 && x + n < width && row[x + n] == row[x]) n++;
        out.Byte((uint32_t)n);
        out.Byte(row[x]);
      } else {
        while (n < 127 && x + n < width && !(x + n + 1 < width && row[x + n + 1] == row[x + n])) n++;
        out.Byte((uint32_t)(-n) & 0xFF);
        out.Bytes(row + x, (uint32_t)n);
      }
      x += n;
    }
  }
  return out.full ? 0 : out.size;
}

uint32_t EncodeByteDelta(const uint8_t* frame, const uint8_t* prev, int32_t width, int32_t height,
                         uint8_t* base, uint32_t limit) {
  Out out = {base, 0, limit, false};
  int32_t first = -1, last = -1;
  for (int32_t y = 0; y < height; y++) {
    if (memcmp(frame + (size_t)y * width, prev + (size_t)y * width, width) != 0) {
      if (first < 0) first = y;
      last = y;
    }
  }
  if (first < 0) first = last = 0;
  out.Word((uint32_t)first);
  out.Word((uint32_t)(last - first + 1));
  for (int32_t y = first; y <= last && !out.full; y++) {
    if (!ByteDeltaRow(frame + (size_t)y * width, prev + (size_t)y * width, width, out)) return 0;
  }
  return out.full ? 0 : out.size;
}

uint32_t EncodeWordDelta(const uint8_t* frame, const uint8_t* prev, int32_t width, int32_t height,
                         uint8_t* base, uint32_t limit) {
  Out out = {base, 0, limit, false};
  uint32_t linesAt = out.Reserve(2);
  uint32_t lines = 0;
  int32_t skipped = 0;
  for (int32_t y = 0; y < height && !out.full; y++) {
    const uint8_t* cur = frame + (size_t)y * width;
    const uint8_t* old = prev + (size_t)y * width;
    if (memcmp(cur, old, width) == 0) {
      skipped++;
      continue;
    }
    // A skip word holds at most 16384 lines (its top two bits mark it).
    while (skipped > 0) {
      int32_t n = skipped > 16384 ? 16384 : skipped;
      out.Word((uint32_t)(0x10000 - n));
      skipped -= n;
    }
    WordDeltaRow(cur, old, width, out);
    lines++;
  }
  if (out.full || lines > 0xFFFF) return 0;
  Put16(out.base + linesAt, lines);
  return out.size;
}

uint32_t EncodePalette(const uint8_t* next, const uint8_t* prev, bool whole, uint8_t* out) {
  if (memcmp(next, prev, 768) == 0) return 0;
  uint32_t size = 2, packets = 0, end = 0;
  for (uint32_t e = 0; e < 256;) {
    if (!whole && memcmp(next + 3 * e, prev + 3 * e, 3) == 0) {
      e++;
      continue;
    }
    uint32_t start = e;
    while (e < 256 && (whole || memcmp(next + 3 * e, prev + 3 * e, 3) != 0)) e++;
    out[size++] = (uint8_t)(start - end);
    out[size++] = (uint8_t)(e - start);  // 256 entries are written as 0
    memcpy(out + size, next + 3 * start, 3 * (e - start));
    size += 3 * (e - start);
    packets++;
    end = e;
  }
  Put16(out, packets);
  return size;
}

}  // namespace flic
