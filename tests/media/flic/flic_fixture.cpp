/*
 * Builds FLIC animations in memory, byte by byte, and lists the chunks of a finished one. The
 * picture generators give frames and palettes that depend on their arguments alone, and the
 * encoders turn these into payloads. A payload is then wrapped from the inside out: subchunk,
 * frame chunk, file. Each wrapper needs the finished bytes of the layer inside it, because its
 * size field counts them. Numbers are stored low byte first.
 */
#include "tests/media/flic/flic_fixture.h"

#include <string.h>

namespace flictest {

void Put16(Bytes& b, uint32_t v) {
  b.push_back((uint8_t)v);
  b.push_back((uint8_t)(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
uint32_t Get16(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8; }
// Get16 returns an unsigned value, so the upper half can be shifted into the top bit without
// signed overflow.
uint32_t Get32(const Bytes& b, size_t at) { return Get16(b, at) | Get16(b, at + 2) << 16; }

// Overwrites bytes that must already exist, unlike Put16, which appends. That lets a size or count
// be filled in once it is known.
static void Set16(Bytes& b, size_t at, uint32_t v) {
  b[at] = (uint8_t)v;
  b[at + 1] = (uint8_t)(v >> 8);
}
static void Set32(Bytes& b, size_t at, uint32_t v) {
  Set16(b, at, v & 0xFFFF);
  Set16(b, at + 2, v >> 16);
}

// Fields not set here stay zero, among them the file size at offset 0, which File fills in. A
// negative fine is stored as its two's complement bits: -1 becomes four 0xFF bytes.
Bytes Header(uint16_t type, int width, int height, int frames, uint32_t speed, int32_t fine,
             uint32_t firstFrame) {
  Bytes h(128, 0);
  Set16(h, 4, type);
  Set16(h, 6, (uint32_t)frames);
  Set16(h, 8, (uint32_t)width);
  Set16(h, 10, (uint32_t)height);
  Set16(h, 12, 8);
  Set32(h, 16, speed);
  Set32(h, 26, (uint32_t)fine);
  Set32(h, 80, firstFrame);
  return h;
}

// The size counts its own 6-byte prefix: 10 data bytes give 16. An odd length is kept as it is,
// with no padding byte.
Bytes Subchunk(uint16_t type, const Bytes& data) {
  Bytes b;
  Put32(b, (uint32_t)(6 + data.size()));
  Put16(b, type);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

Bytes FrameChunk(const std::vector<Bytes>& subchunks, uint16_t type) {
  Bytes body;
  for (const Bytes& s : subchunks) body.insert(body.end(), s.begin(), s.end());
  Bytes b;
  Put32(b, (uint32_t)(16 + body.size()));
  Put16(b, type);
  Put16(b, (uint32_t)subchunks.size());
  // Size, type and count fill 8 bytes; this zeroes the other 8 of the 16-byte chunk header. It
  // must come before the body is appended.
  b.resize(16, 0);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// The header is taken by value, so the caller's stays unchanged. The size is set last and includes
// the header: 128 bytes and one 16-byte chunk give 144.
Bytes File(Bytes header, const std::vector<Bytes>& chunks) {
  for (const Bytes& c : chunks) header.insert(header.end(), c.begin(), c.end());
  Set32(header, 0, (uint32_t)header.size());
  return header;
}

Bytes PaletteData(const std::vector<PalettePacket>& packets) {
  Bytes b;
  Put16(b, (uint32_t)packets.size());
  for (const PalettePacket& p : packets) {
    b.push_back((uint8_t)p.skip);
    b.push_back((uint8_t)(p.entries.size() / 3));  // 256 wraps to 0
    b.insert(b.end(), p.entries.begin(), p.entries.end());
  }
  return b;
}

// Byte runs: a repeat for three or more equal bytes, literals otherwise; the packet count byte
// is filled in (the reader must not depend on it either way).
Bytes ByteRunData(const Bytes& px, int width, int height) {
  Bytes b;
  for (int y = 0; y < height; y++) {
    // Each row is packed on its own, so no run crosses into the next one.
    const uint8_t* row = px.data() + (size_t)y * width;
    size_t countAt = b.size();
    b.push_back(0);
    int packets = 0;
    for (int x = 0; x < width;) {
      int run = 1;
      while (x + run < width && run < 127 && row[x + run] == row[x]) run++;
      // A repeat stores its count as it is, a literal as 256 - n: five literal bytes give 251. The
      // delta encoders below use the opposite signs.
      if (run >= 3) {
        b.push_back((uint8_t)run);
        b.push_back(row[x]);
        x += run;
      } else {
        int n = 0;
        while (x + n < width && n < 127) {
          int r = 1;
          while (x + n + r < width && r < 3 && row[x + n + r] == row[x + n]) r++;
          // Stops the literal where a repeat of three begins. At n = 0 that can't happen, since
          // run was below 3, so x moves on by at least one.
          if (r >= 3) break;
          n++;
        }
        b.push_back((uint8_t)(256 - n));
        b.insert(b.end(), row + x, row + x + n);
        x += n;
      }
      packets++;
    }
    b[countAt] = (uint8_t)packets;
  }
  return b;
}

// The byte delta: changed rows from the first to the last; in each row, spans of changed bytes
// (gaps under three bytes joined), a span of one repeated byte as a repeat packet. A gap past 255
// is bridged by copying one unchanged byte.
Bytes DeltaFliData(const Bytes& prev, const Bytes& cur, int width, int height) {
  int first = -1, last = -1;
  for (int y = 0; y < height; y++) {
    if (memcmp(prev.data() + (size_t)y * width, cur.data() + (size_t)y * width, width)) {
      if (first < 0) first = y;
      last = y;
    }
  }
  Bytes b;
  if (first < 0) first = last = 0;
  Put16(b, (uint32_t)first);
  Put16(b, (uint32_t)(last - first + 1));
  for (int y = first; y <= last; y++) {
    const uint8_t* c = cur.data() + (size_t)y * width;
    const uint8_t* p = prev.data() + (size_t)y * width;
    size_t countAt = b.size();
    b.push_back(0);
    int packets = 0;
    int x = 0;
    for (;;) {
      int next = x;
      while (next < width && c[next] == p[next]) next++;
      if (next >= width) break;
      // Here next is at least x + 256, so the byte at x + 255 is unchanged and copying it alters
      // nothing. Skip 255 plus one copied byte advances x by 256.
      if (next - x > 255) {
        b.push_back(255);
        b.push_back(1);
        b.push_back(c[x + 255]);
        x += 256;
        packets++;
        continue;
      }
      int skip = next - x;
      x = next;
      int end = x + 1;
      while (end < width && end - x < 127) {
        if (c[end] != p[end]) {
          end++;
          continue;
        }
        int gap = 0;
        while (end + gap < width && gap < 3 && c[end + gap] == p[end + gap]) gap++;
        // A short gap is joined only if a changed byte follows in this row and the span stays
        // within 127 bytes. Two equal bytes between changes are copied; three end the span.
        if (gap >= 3 || end + gap >= width || end + gap - x > 127) break;
        end += gap;
      }
      int n = end - x;
      bool same = true;
      for (int i = 1; i < n; i++) same = same && c[x + i] == c[x];
      b.push_back((uint8_t)skip);
      if (same && n >= 2) {
        b.push_back((uint8_t)(256 - n));
        b.push_back(c[x]);
      } else {
        b.push_back((uint8_t)n);
        b.insert(b.end(), c + x, c + end);
      }
      x = end;
      packets++;
    }
    b[countAt] = (uint8_t)packets;
  }
  return b;
}

// The word delta: runs of unchanged lines as skip words, an odd width's last byte by its own
// opcode, and per line packets of changed words (repeats for three or more equal words). A gap
// past 254 bytes is bridged by copying one unchanged word.
Bytes DeltaFlcData(const Bytes& prev, const Bytes& cur, int width, int height) {
  Bytes b;
  Put16(b, 0);
  int lines = 0, skipped = 0;
  int words = width / 2;
  for (int y = 0; y < height; y++) {
    const uint8_t* c = cur.data() + (size_t)y * width;
    const uint8_t* p = prev.data() + (size_t)y * width;
    if (!memcmp(c, p, width)) {
      skipped++;
      continue;
    }
    // Three unchanged lines give 0xFFFD. The word is written only when a changed line follows, so
    // unchanged lines at the bottom leave no trace.
    if (skipped) Put16(b, (uint32_t)(0x10000 - skipped));
    skipped = 0;
    if ((width & 1) && c[width - 1] != p[width - 1]) Put16(b, 0x8000 | c[width - 1]);
    size_t countAt = b.size();
    Put16(b, 0);
    int packets = 0;
    auto word = [](const uint8_t* r, int w) { return r[2 * w] | r[2 * w + 1] << 8; };
    int w = 0;
    for (;;) {
      int next = w;
      while (next < words && word(c, next) == word(p, next)) next++;
      if (next >= words) break;
      // 128 or more unchanged words: skip 127 of them (254 bytes), copy the next, and go on 128
      // words later.
      if (2 * (next - w) > 254) {
        b.push_back(254);
        b.push_back(1);
        b.push_back(c[2 * (w + 127)]);
        b.push_back(c[2 * (w + 127) + 1]);
        w += 128;
        packets++;
        continue;
      }
      b.push_back((uint8_t)(2 * (next - w)));
      w = next;
      int run = 1;
      while (w + run < words && run < 127 && word(c, w + run) == word(c, w)) run++;
      if (run >= 3) {
        b.push_back((uint8_t)(256 - run));
        b.push_back(c[2 * w]);
        b.push_back(c[2 * w + 1]);
        w += run;
      } else {
        int end = w + 1;
        while (end < words && end - w < 127 && word(c, end) != word(p, end)) end++;
        b.push_back((uint8_t)(end - w));
        b.insert(b.end(), c + 2 * w, c + 2 * end);
        w = end;
      }
      packets++;
    }
    Set16(b, countAt, (uint32_t)packets);
    lines++;
  }
  // Counts only the lines that carry packets or a last byte; skipped lines are left out.
  Set16(b, 0, (uint32_t)lines);
  return b;
}

// A gradient of values 16 to 79, a box that moves with n, and six scattered pixels for isolated
// changes. Width must be at least 3 and height at least 2, or the divisors of the box position
// drop to zero or below.
Bytes SpriteFrame(int width, int height, int n) {
  Bytes f((size_t)width * height);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) f[(size_t)y * width + x] = (uint8_t)(16 + (y * 64 / height));
  }
  int bw = width / 5 + 3, bh = height / 4 + 2;
  int bx = (n * 7) % (width - bw + 1), by = (n * 3) % (height - bh + 1);
  for (int y = by; y < by + bh; y++) {
    for (int x = bx; x < bx + bw; x++) f[(size_t)y * width + x] = (uint8_t)(100 + ((x - bx) ^ (y - by)) % 40);
  }
  uint32_t s = 2654435761u * (uint32_t)(n + 1);
  for (int i = 0; i < 6; i++) {
    s = s * 1103515245u + 12345u;
    f[(s >> 8) % f.size()] = (uint8_t)(200 + n % 50);
  }
  return f;
}

// A xorshift generator, so long runs are unlikely. The + 1 keeps seed 0 from giving state 0, which
// xorshift never leaves.
Bytes NoiseFrame(int width, int height, uint32_t seed) {
  Bytes f((size_t)width * height);
  uint32_t s = seed * 2654435761u + 1;
  for (uint8_t& v : f) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    v = (uint8_t)(s >> 11);
  }
  return f;
}

// Values wrap at 256, so another seed shifts the three components by different amounts: 3, 1 and
// 11 per step.
Bytes TestPalette(uint32_t seed) {
  Bytes p(768);
  for (int i = 0; i < 256; i++) {
    p[3 * i] = (uint8_t)(i + seed * 3);
    p[3 * i + 1] = (uint8_t)(255 - i + seed);
    p[3 * i + 2] = (uint8_t)(i * 7 + seed * 11);
  }
  return p;
}

std::vector<ChunkInfo> WalkChunks(const Bytes& file, uint32_t first) {
  std::vector<ChunkInfo> out;
  size_t at = first;
  while (at + 16 <= file.size()) {
    ChunkInfo c;
    c.offset = (uint32_t)at;
    c.size = Get32(file, at);
    c.type = Get16(file, at + 4);
    uint32_t n = Get16(file, at + 6);
    size_t s = at + 16;
    // Both the stated count and the chunk's end bound this loop, so a subchunk of size 0 can't
    // hold it forever.
    for (uint32_t i = 0; i < n && s + 6 <= at + c.size; i++) {
      c.subSizes.push_back(Get32(file, s));
      c.subTypes.push_back(Get16(file, s + 4));
      s += Get32(file, s);
    }
    out.push_back(c);
    // A size below 16 can't cover the chunk's own header, and 0 would never advance. Such a chunk
    // is still listed, then the walk ends.
    if (c.size < 16) break;
    at += c.size;
  }
  return out;
}

}  // namespace flictest
