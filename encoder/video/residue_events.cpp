// The residue code's events, found by the writers' walk with its bits counted, not written.
#include "encoder/video/coefficient_writer.h"
#include "encoder/video/residue_walk.h"

namespace {

// Each event slot is written whether or not the event happened, and the count moves on by it.
// The values are found once the events are known, from each one's plane.
struct EventSink {
  ResidueEvents* out;
  uint32_t bits, count, limit;
  uint8_t plane[128];
  void Put(uint32_t, uint32_t n) { bits += n; }
  void PutLong(uint64_t, uint32_t n) { bits += n; }
  bool Event(uint32_t pixel, uint32_t eventPlane, uint32_t happened) {
    out->bits[count] = bits;
    out->entry[count] = (uint8_t)pixel;
    plane[count] = (uint8_t)eventPlane;
    count += happened;
    return count < limit;
  }
};

}  // namespace

uint32_t ResidueCodeEvents(const int8_t residue[64], uint32_t limit, ResidueEvents* events) {
  ResidueMagnitudes m;
  LoadResidueMagnitudes(residue, &m);
  int32_t top = ResidueTop(m.all);
  events->count = 0;
  if (top < 0 || limit == 0) return 0;
  EventSink sink;
  sink.out = events;
  sink.bits = 3;  // after the 3-bit top plane
  sink.count = 0;
  sink.limit = limit;
  ResidueWalk<EventSink> walk(m, sink);
  walk.Run((uint32_t)top);
  for (uint32_t i = 0; i < sink.count; i++)
    events->value[i] = (int16_t)ResidueValueAt(m, events->entry[i], sink.plane[i]);
  events->count = sink.count;
  return sink.count;
}
