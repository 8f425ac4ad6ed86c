// How the reader reads its file: whole 4 KB pieces on 4 KB boundaries of the file through a
// read-ahead ring, large requests straight into the destination in 16 KB pieces, or (no ring)
// one read per request.
#pragma once
#include <stdint.h>

#include "oldformat/kestr_reader.h"

// The file calls the reader makes; tests replace them to watch the reading pattern.
struct KestrFileOps {
  bool (*read)(PlatFile f, void* dst, uint32_t count, uint32_t* done);
  bool (*seek)(PlatFile f, uint64_t pos, uint64_t* actual);
};
void KestrSetFileOps(const KestrFileOps* ops);  // null restores the platform's

// Delivers the next `count` bytes of the file; a short result sets the read error.
uint32_t KestrRead(KestrHandle* h, uint8_t* dst, uint32_t count);
// One read-ahead step: a 4 KB piece into the ring when it has room. Returns the bytes read.
uint32_t KestrReadAheadStep(KestrHandle* h);
// Moves the reader to `pos` (an absolute file offset): from the ring when it holds it, else by a
// seek followed by a read up to the next 4 KB boundary.
void KestrReadFrom(KestrHandle* h, uint64_t pos);
// After the position has reached `pos` by reading: fills the ring up to the next 4 KB boundary.
void KestrAlignRing(KestrHandle* h, uint64_t pos);
