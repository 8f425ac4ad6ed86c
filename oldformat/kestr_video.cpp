// The run loop of a frame and the change map it keeps. Each run's block-type value gives the type
// and length; the map is marked for the run before its writer runs. A map byte covers 16 blocks
// (row-major over the whole picture) and is 1 when any block of it was written this frame.
#include <string.h>

#include "oldformat/kestr_video.h"

namespace {

struct MapMarker {
  uint8_t* map;
  uint32_t total;   // blocks of the picture
  uint32_t coded;   // blocks the runs so far have covered
  uint32_t marked;  // blocks whose group bytes are final, a multiple of 16
};

void MarkRun(MapMarker* m, uint32_t type, uint32_t run) {
  m->coded = run < m->total - m->coded ? m->coded + run : m->total;
  if (m->marked > m->coded) return;
  if (type == KestrSkipBlock) {
    uint32_t end = m->coded / 16;
    for (uint32_t g = m->marked / 16; g < end; g++) m->map[g] = 0;
    m->marked = end * 16;
  } else {
    // A group touched by a written run stays 1 when a later skip run passes over it.
    uint32_t end = (m->coded + 15) / 16;
    for (uint32_t g = m->marked / 16; g < end; g++) m->map[g] = 1;
    m->marked = end * 16;
  }
}

// Trees a block type reads its data from.
bool TreesPresent(const KestrWorkArea* wa, uint32_t type) {
  switch (type) {
    case KestrMonoBlock: return wa->present[KestrColourTree] && wa->present[KestrPatternTree];
    case KestrFullBlock: return wa->present[KestrPixelTree];
    default: return true;
  }
}

}  // namespace

bool KestrDecodeVideo(const uint8_t* data, uint32_t bytes, KestrWorkArea* wa, KestrBlitParams* p) {
  KestrResetRecentValues(wa);
  MapMarker m = {KestrChangeMap(p), p->blocksPerRow * p->blockRows, 0, 0};
  if (m.total == 0) {
    m.map[0] = 0;
    return true;
  }
  const bool hiColour = (p->format & KestrFormatHiColour) != 0;
  const KestrWriterSet* writers =
      KestrPickWriters(hiColour, p->doubled != 0, (p->format & KestrFormatVersion4) != 0);

  KestrVideoState s;
  BitReaderInit(&s.br, data, data + bytes);
  s.wa = wa;
  s.at = p->destination;
  s.blocksLeft = p->blocksPerRow;
  s.rowsLeft = p->blockRows;
  s.blocksPerRow = p->blocksPerRow;
  s.lineStep = p->lineStep;
  s.rowStep = p->rowStep;
  s.hicolour = p->hicolour;
  s.done = false;
  s.damaged = !wa->present[KestrTypeTree];

  while (!s.done && !s.damaged) {
    uint32_t v = KestrDecodeValue(&s.br, wa, KestrTypeTree);
    uint32_t type = v & 3;
    if (BitReaderDamaged(s.br) || !TreesPresent(wa, type)) {
      s.damaged = true;
      break;
    }
    uint32_t run = KestrRunLengths[(v >> 2) & 63];
    MarkRun(&m, type, run);
    writers->byType[type](&s, run, v);
  }

  uint32_t groups = (m.total + 15) / 16;
  if (s.damaged) {
    // The groups this frame did not reach were not written: clear them and their terminator.
    for (uint32_t g = m.marked / 16; g <= groups; g++) m.map[g] = 0;
  } else {
    m.map[m.marked / 16] = 0;
  }
  return !s.damaged;
}
