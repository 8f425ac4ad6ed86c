// Reading a serialised 8-bit tree: leaves carry 8 raw value bits.
#include "oldformat/kestr_trees.h"

bool KestrReadByteTree(BitReader* br, uint32_t* nodes) {
  uint32_t n = KestrReadShape(
      br, nodes, KestrByteTreeMaxNodes,
      [&](uint32_t at) { nodes[at] = 0x80000000u | BitRead(*br, 8); },
      [](uint32_t bytes) { return bytes; });
  return n && !BitReaderDamaged(*br);
}
