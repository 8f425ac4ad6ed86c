// The residue code's events, found by the writers' walk with its bits counted, not written.
#include "encoder/video/coefficient_writer.h"
#include "encoder/video/residue_walk.h"

namespace {

constexpr ResidueValueTable MakePlaneValues() {
  ResidueValueTable t{};
  for (uint32_t p = 0; p < 8; p++)
    for (uint32_t b = 0; b < 256; b++) {
      uint32_t magnitude = b < 128 ? b : 256 - b, kept = magnitude >> p << p;
      t.value[p][b] = (uint8_t)(b < 128 ? kept : 256 - kept);
    }
  return t;
}

constexpr ResidueValueTable kPlaneValues = MakePlaneValues();
static_assert(kPlaneValues.value[0][0x80] == 0x80 && kPlaneValues.value[7][0x80] == 0x80 &&
                  kPlaneValues.value[2][0xFF] == 0 && kPlaneValues.value[1][0xF9] == 0xFA &&
                  kPlaneValues.value[3][0x7F] == 0x78,
              "-128 stays itself, -1 is 0 above its plane, -7 is -6 from plane 1, 127 is 120 from 3");

// Each event slot is written whether or not the event happened, and the count moves on by it.
struct EventSink {
  ResidueEvents* out;
  uint32_t bits, count, limit;
  void Put(uint32_t, uint32_t n) { bits += n; }
  void PutLong(uint64_t, uint32_t n) { bits += n; }
  uint32_t Room() const { return limit - count; }
  bool Event(uint32_t pixel, uint32_t plane, uint32_t happened) {
    out->bits[count] = bits;
    out->entry[count] = (uint8_t)pixel;
    out->plane[count] = (uint8_t)plane;
    count += happened;
    return count < limit;
  }
};

}  // namespace

extern const ResidueValueTable ResidueValuesAtPlane = kPlaneValues;

uint32_t ResidueCodeEvents(const int8_t residue[64], uint32_t limit, ResidueEvents* events) {
  ResidueMagnitudes m;
  LoadResidueMagnitudes(residue, &m);
  int32_t top = ResidueTop(m.all);
  events->count = 0;
  if (top < 0 || limit == 0) return 0;
  EventSink sink{events, 3, 0, limit};  // after the 3-bit top plane
  ResidueWalk<EventSink> walk(m, sink);
  walk.Run((uint32_t)top);
  events->count = sink.count;
  return sink.count;
}
