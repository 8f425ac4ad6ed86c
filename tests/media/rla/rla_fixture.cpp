/*
 * Builds an RLA file in memory, with its numbers stored big-endian. MakeRla fills the header,
 * reserves the offset table, then appends each row's planes through PlaneRecord and notes where
 * the row began. Planes32 and PlanesFloat split 32-bit values into planes that a caller can add to
 * a row.
 */
#include "tests/media/rla/rla_fixture.h"

#include <string.h>

namespace rlatest {

static void Be16(Bytes& b, size_t at, int v) {
  b[at] = (uint8_t)(v >> 8);
  b[at + 1] = (uint8_t)v;
}

Bytes PlaneRecord(const Bytes& plane) {
  Bytes rec(2);  // the byte count, filled in at the end
  size_t n = plane.size();
  for (size_t x = 0; x < n;) {
    size_t run = 1;
    while (x + run < n && run < 128 && plane[x + run] == plane[x]) run++;
    if (run >= 2) {
      // Codes 1 to 127 mean 2 to 128 copies: five 9s become 4, 9.
      rec.push_back((uint8_t)(run - 1));
      rec.push_back(plane[x]);
      x += run;
      continue;
    }
    size_t lit = 1;
    while (x + lit < n && lit < 128 && !(x + lit + 1 < n && plane[x + lit] == plane[x + lit + 1])) lit++;
    // Literals stop before the next equal pair: 1, 2, 3, 3 gives 0xFE, 1, 2, then 1, 3.
    rec.push_back((uint8_t)(256 - lit));
    rec.insert(rec.end(), plane.begin() + x, plane.begin() + x + lit);
    x += lit;
  }
  // The count leaves out its own two bytes and must fit in 16 bits.
  Be16(rec, 0, (int)rec.size() - 2);
  return rec;
}

Bytes MakeRla(const RlaSpec& s) {
  Bytes f(740, 0);
  // Window edges are inclusive, hence the - 1.
  int right = s.left + s.width - 1;
  int low = s.bottom, high = s.bottom + s.height - 1;
  Be16(f, 0, s.left);  // the full window: the same as the active one
  Be16(f, 2, right);
  Be16(f, 4, s.bottomUp ? low : high);
  Be16(f, 6, s.bottomUp ? high : low);
  Be16(f, 8, s.left);
  Be16(f, 10, right);
  Be16(f, 12, s.bottomUp ? low : high);
  Be16(f, 14, s.bottomUp ? high : low);
  Be16(f, 16, 0);
  Be16(f, 18, 1);
  Be16(f, 20, s.channels);
  Be16(f, 22, s.mattes);
  Be16(f, 24, 0);
  Be16(f, 26, s.revision);
  memcpy(f.data() + 400, s.program.data(), s.program.size() < 64 ? s.program.size() : 64);
  Be16(f, 658, s.channelBits);
  Be16(f, 662, s.matteBits);
  size_t table = f.size();
  f.resize(table + 4 * (size_t)s.height, 0);
  // Rows go into the file bottom row first when the image is stored bottom-up.
  for (int i = 0; i < s.height; i++) {
    // With height 3 stored bottom-up, table entry 0 takes rows[2].
    int row = s.bottomUp ? s.height - 1 - i : i;
    uint32_t at = (uint32_t)f.size();
    for (int k = 0; k < 4; k++) f[table + 4 * (size_t)i + k] = (uint8_t)(at >> (24 - 8 * k));
    for (const Bytes& plane : s.rows[row]) {
      Bytes rec = PlaneRecord(plane);
      f.insert(f.end(), rec.begin(), rec.end());
    }
  }
  return f;
}

std::vector<Bytes> Planes32(const std::vector<uint32_t>& values) {
  std::vector<Bytes> p(4, Bytes(values.size()));
  for (size_t x = 0; x < values.size(); x++) {
    for (int k = 0; k < 4; k++) p[k][x] = (uint8_t)(values[x] >> (24 - 8 * k));
  }
  return p;
}

std::vector<Bytes> PlanesFloat(const std::vector<float>& values) {
  std::vector<uint32_t> bits(values.size());
  // Copies the bit pattern; a numeric conversion would lose fractions and NaN.
  for (size_t x = 0; x < values.size(); x++) memcpy(&bits[x], &values[x], 4);
  return Planes32(bits);
}

}  // namespace rlatest
