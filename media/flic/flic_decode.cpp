// Subchunk decoders of the published flic layout. A subchunk's counts, skips and runs come from
// the file: every read is checked against the subchunk's end and every write is clipped to the
// picture (columns to the width, rows to the height), so damaged data changes pixels at worst.
#include <string.h>

#include "media/flic/flic_format.h"

namespace flic {
namespace {

// Reading position inside one subchunk's data.
struct Cursor {
  const uint8_t* p;
  const uint8_t* end;
  bool Has(uint32_t n) const { return (uint32_t)(end - p) >= n; }
  uint32_t Left() const { return (uint32_t)(end - p); }
};

// Writes `count` bytes of src (or `count` copies of *src when repeat) into row at x, clipped to
// the width. Returns the new x (which may pass the width: later packets then write nothing).
inline int32_t PutBytes(uint8_t* row, int32_t width, int32_t x, const uint8_t* src, uint32_t count,
                        bool repeat) {
  if (x < width) {
    uint32_t room = (uint32_t)(width - x);
    uint32_t n = count < room ? count : room;
    if (repeat) {
      memset(row + x, *src, n);
    } else {
      memcpy(row + x, src, n);
    }
  }
  return x + (int32_t)(count > 0x7FFFFFFFu ? 0x7FFFFFFFu : count);
}

// Word packets: `count` words from src, or one word repeated.
inline int32_t PutWords(uint8_t* row, int32_t width, int32_t x, const uint8_t* src, uint32_t count,
                        bool repeat) {
  if (!repeat) return PutBytes(row, width, x, src, 2 * count, false);
  for (uint32_t i = 0; i < count && x < width; i++) {
    row[x] = src[0];
    if (x + 1 < width) row[x + 1] = src[1];
    x += 2;
  }
  return x;
}

// A line's delta packets: a skip byte, then a signed count of units (1 byte, or 2 for the word
// delta): positive, that many units follow; negative, one unit repeats. False when the data ends
// inside a packet.
bool DeltaPackets(Cursor& c, uint8_t* row, int32_t width, uint32_t packets, uint32_t unit) {
  int32_t x = 0;
  for (uint32_t k = 0; k < packets; k++) {
    if (!c.Has(2)) return false;
    x += c.p[0];
    int32_t count = (int8_t)c.p[1];
    c.p += 2;
    bool repeat = count < 0;
    uint32_t n = (uint32_t)(repeat ? -count : count);
    uint32_t bytes = repeat ? unit : unit * n;
    if (!c.Has(bytes)) return false;
    x = unit == 2 ? PutWords(row, width, x, c.p, n, repeat) : PutBytes(row, width, x, c.p, n, repeat);
    c.p += bytes;
  }
  return true;
}

}  // namespace

void DecodePalette(const uint8_t* data, uint32_t size, bool sixBit, uint8_t* palette) {
  Cursor c = {data, data + size};
  if (!c.Has(2)) return;
  uint32_t packets = Get16(c.p);
  c.p += 2;
  uint32_t entry = 0;
  for (uint32_t i = 0; i < packets && c.Has(2); i++) {
    entry += c.p[0];
    uint32_t count = c.p[1] ? c.p[1] : 256;
    c.p += 2;
    for (uint32_t k = 0; k < count && entry < 256 && c.Has(3); k++, entry++, c.p += 3) {
      for (int j = 0; j < 3; j++) {
        uint32_t v = c.p[j];
        // Six-bit components are widened so that 63 becomes 255.
        palette[entry * 3 + j] = sixBit ? (uint8_t)(((v << 2) | (v >> 4)) & 0xFF) : (uint8_t)v;
      }
    }
    if (entry >= 256) return;
  }
}

void DecodeDeltaFlc(const uint8_t* data, uint32_t size, const Picture& pic) {
  Cursor c = {data, data + size};
  if (!c.Has(2)) return;
  uint32_t lines = Get16(c.p);
  c.p += 2;
  int64_t y = 0;
  for (uint32_t line = 0; line < lines && y < pic.height; line++) {
    // Opcode words up to the line's packet count: skips of lines and the odd last byte.
    uint32_t packets = 0;
    bool gotCount = false;
    while (c.Has(2)) {
      uint32_t w = Get16(c.p);
      c.p += 2;
      if ((w & 0xC000) == 0xC000) {
        y += 0x10000 - w;  // a negative count of lines to skip
        if (y >= pic.height) return;
      } else if ((w & 0xC000) == 0x8000) {
        if (pic.width > 0) pic.pixels[(size_t)y * pic.pitch + pic.width - 1] = (uint8_t)w;
      } else {
        packets = w;
        gotCount = true;
        break;
      }
    }
    if (!gotCount) return;
    if (!DeltaPackets(c, pic.pixels + (size_t)y * pic.pitch, pic.width, packets, 2)) return;
    y++;
  }
}

void DecodeDeltaFli(const uint8_t* data, uint32_t size, const Picture& pic) {
  Cursor c = {data, data + size};
  if (!c.Has(4)) return;
  int64_t y = Get16(c.p);
  uint32_t lines = Get16(c.p + 2);
  c.p += 4;
  for (uint32_t line = 0; line < lines && y < pic.height && c.Has(1); line++, y++) {
    uint32_t packets = *c.p++;
    if (!DeltaPackets(c, pic.pixels + (size_t)y * pic.pitch, pic.width, packets, 1)) return;
  }
}

void DecodeByteRun(const uint8_t* data, uint32_t size, const Picture& pic) {
  Cursor c = {data, data + size};
  for (int32_t y = 0; y < pic.height; y++) {
    // The row's packet-count byte is not trusted (writers leave it 0): packets run to the width.
    if (!c.Has(1)) return;
    c.p++;
    uint8_t* row = pic.pixels + (size_t)y * pic.pitch;
    int32_t x = 0;
    while (x < pic.width) {
      if (!c.Has(1)) return;
      int32_t count = (int8_t)*c.p++;
      if (count > 0) {
        if (!c.Has(1)) return;
        x = PutBytes(row, pic.width, x, c.p, (uint32_t)count, true);
        c.p += 1;
      } else if (count < 0) {
        if (!c.Has((uint32_t)-count)) return;
        x = PutBytes(row, pic.width, x, c.p, (uint32_t)-count, false);
        c.p += -count;
      }
    }
  }
}

void DecodeBlack(const Picture& pic) {
  for (int32_t y = 0; y < pic.height; y++) memset(pic.pixels + (size_t)y * pic.pitch, 0, pic.width);
}

void DecodeCopy(const uint8_t* data, uint32_t size, const Picture& pic) {
  Cursor c = {data, data + size};
  for (int32_t y = 0; y < pic.height && c.Left() > 0; y++) {
    uint32_t n = c.Left() < (uint32_t)pic.width ? c.Left() : (uint32_t)pic.width;
    memcpy(pic.pixels + (size_t)y * pic.pitch, c.p, n);
    c.p += n;
  }
}

}  // namespace flic
