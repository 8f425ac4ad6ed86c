// Unpacking the four 16-bit video trees of a file into the work area: each tree's shape and
// leaves, its recent-value leaves, its lookup table, and finally the branch marker that lets the
// decoder tell branches from leaves with one compare.
//
// While a tree is read, leaf words are (value << 16) | 1 and branch words their 1-child distance
// in bytes << 13 (the distance in units of 8 bytes in the high half, the low half 0); the lookup
// tables are built on that form. Once all four trees are in, the lowest value no leaf carries
// becomes the marker, and every word is rewritten: leaves to their value in both halves, branches
// to the marker in the low half.
#include <string.h>

#include "oldformat/kestr_trees.h"

namespace {

const uint32_t kZeroLeaf = 1;  // value 0 in the reading form

uint32_t LookupBits(int k) { return k == KestrTypeTree ? 10 : 12; }

// Every index of the table followed from the root, lowest bit first, until a leaf or until the
// index's bits run out at a branch.
void BuildLookupTable(KestrWorkArea* wa, int k, uint32_t rootOffset) {
  const uint32_t* words = KestrWorkWords(wa);
  const uint32_t bits = LookupBits(k);
  uint32_t* table = wa->tables + k * 4096;
  for (uint32_t i = 0; i < (1u << bits); i++) {
    uint32_t at = rootOffset / 4;
    uint32_t used = 0;
    while (used < bits && (words[at] & 0xFFFF) == 0) {
      at += ((i >> used) & 1) ? (words[at] >> 16) * 2 : 1;
      used++;
    }
    table[i] = (at * 4) << 8 | used;
  }
}

struct TreeSpan {
  uint32_t offset;  // byte offset of the node array in the work area
  uint32_t words;   // words in use: nodes plus spare recent-value leaves
};

// Reads tree k into the node array at byte offset `offset` with room for `capacity` words.
bool ReadBigTree(BitReader* br, KestrWorkArea* wa, int k, uint32_t offset, uint32_t capacity,
                 uint32_t* low, uint32_t* high, TreeSpan* span) {
  uint32_t* nodes = KestrWorkWords(wa) + offset / 4;
  KestrTreeRecord& rec = wa->trees[k];
  rec.resetValue = 0;
  span->offset = offset;
  if (!BitRead1(*br)) {
    // An absent tree gets a single leaf of value 0, so that a damaged frame that asks it for a
    // value reads nothing and stays inside the array.
    wa->present[k] = 0;
    nodes[0] = kZeroLeaf;
    rec.recent[0] = rec.recent[1] = rec.recent[2] = offset;
    span->words = 1;
    uint32_t* table = wa->tables + k * 4096;
    for (uint32_t i = 0; i < (1u << LookupBits(k)); i++) table[i] = offset << 8;
    return true;
  }
  // A subtree flagged absent keeps what the area held (a single 0 leaf before the first tree).
  if (BitRead1(*br) && !KestrReadByteTree(br, low)) return false;
  if (BitRead1(*br) && !KestrReadByteTree(br, high)) return false;
  uint32_t escape[3];
  for (int j = 0; j < 3; j++) escape[j] = BitRead(*br, 16);
  bool taken[3] = {false, false, false};

  // Leaves carry a byte from each subtree; one equal to an escape becomes that recent-value leaf.
  const uint32_t limit = capacity < KestrMaxTreeNodes ? capacity : KestrMaxTreeNodes;
  uint32_t n = KestrReadShape(
      br, nodes, limit,
      [&](uint32_t at) {
        uint32_t v = KestrDecodeByte(br, low);
        v |= KestrDecodeByte(br, high) << 8;
        int j = v == escape[0] ? 0 : v == escape[1] ? 1 : v == escape[2] ? 2 : -1;
        if (j >= 0) {
          nodes[at] = kZeroLeaf;
          rec.recent[j] = offset + 4 * at;
          taken[j] = true;
        } else {
          nodes[at] = v << 16 | 1;
        }
      },
      [](uint32_t bytes) { return bytes << 13; });
  if (!n) return false;
  for (int j = 0; j < 3; j++) {
    if (taken[j]) continue;
    if (n >= capacity) return false;
    nodes[n] = kZeroLeaf;
    rec.recent[j] = offset + 4 * n;
    n++;
  }
  wa->present[k] = 1;
  span->words = n;
  BuildLookupTable(wa, k, offset);
  return !BitReaderDamaged(*br);
}

}  // namespace

bool KestrUnpackTrees(uint8_t* scratch, uint32_t blobSize, KestrWorkArea* wa,
                      const uint32_t nodeSizes[4]) {
  uint32_t* low = reinterpret_cast<uint32_t*>(scratch);
  uint32_t* high = low + KestrByteTreeWords;
  low[0] = high[0] = 0x80000000u;
  BitReader br;
  BitReaderInit(&br, scratch + 4096, scratch + 4096 + blobSize);
  TreeSpan spans[4];
  uint32_t offset = KestrWorkHeaderSize();
  for (int k = 0; k < 4; k++) {
    wa->nodeSizes[k] = nodeSizes[k];
    if (!ReadBigTree(&br, wa, k, offset, nodeSizes[k] / 4, low, high, &spans[k])) return false;
    offset += nodeSizes[k];
  }
  if (BitReaderDamaged(br)) return false;

  // Which values the leaves carry, recent-value and spare leaves (value 0) included.
  uint8_t* used = scratch;
  memset(used, 0, 8192);
  uint32_t* words = KestrWorkWords(wa);
  for (int k = 0; k < 4; k++) {
    const uint32_t* nodes = words + spans[k].offset / 4;
    for (uint32_t i = 0; i < spans[k].words; i++) {
      if (nodes[i] & 1) used[nodes[i] >> 19] |= (uint8_t)(1u << ((nodes[i] >> 16) & 7));
    }
  }
  uint32_t marker = 0;
  while (marker < 65536 && (used[marker >> 3] & (1u << (marker & 7)))) marker++;
  if (marker == 65536) return false;
  wa->branchMarker = (uint16_t)marker;

  for (int k = 0; k < 4; k++) {
    uint32_t* nodes = words + spans[k].offset / 4;
    for (uint32_t i = 0; i < spans[k].words; i++) {
      uint32_t w = nodes[i];
      nodes[i] = (w & 1) ? (w >> 16) | (w & 0xFFFF0000u) : (w & 0xFFFF0000u) | marker;
    }
  }
  return true;
}

void KestrResetRecentValues(KestrWorkArea* wa) {
  uint32_t* words = KestrWorkWords(wa);
  for (int k = 0; k < 4; k++) {
    const KestrTreeRecord& r = wa->trees[k];
    for (int j = 0; j < 3; j++) words[r.recent[j] / 4] = r.resetValue;
  }
}
