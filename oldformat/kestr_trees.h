// Prefix-code trees of the Kestrix format. 8-bit trees (byte leaves) code sound differences and
// the bytes of 16-bit leaf values; the four 16-bit trees of a file (pattern, colour pair, pixel
// pair, block type) code the video, each with three leaves that stand for the last three values.
#pragma once
#include <stdint.h>
#include <string.h>

#include "codec/video/bitreader.h"
#include "oldformat/kestr_format.h"

// 8-bit tree: node words in pre-order; a leaf is 0x80000000 | value, a branch the byte distance to
// its 1-child (its 0-child is the next word). 511 nodes hold any tree of 256 leaves.
enum { KestrByteTreeWords = 512, KestrByteTreeMaxNodes = 511 };

// Reads one serialised 8-bit tree into nodes[KestrByteTreeWords]. False when the shape is invalid,
// too large, or runs past the end of the stream.
bool KestrReadByteTree(BitReader* br, uint32_t* nodes);

// Reads a tree's shape in pre-order into nodes[0..limit): bit 1 opens a branch, bit 0 is a leaf
// (leaf(n) reads its value and writes word n) or, once the root is complete, the end. Branches
// wait for their 1-child on a stack kept as a chain through their own words (each holds the
// index of the branch below it until its distance is known), so no storage beyond the node
// array is needed however deep the tree; branch(bytes) makes a branch word from the distance to
// its 1-child. Returns the node count, or 0 when the shape is invalid or does not fit.
template <class Leaf, class Branch>
uint32_t KestrReadShape(BitReader* br, uint32_t* nodes, uint32_t limit, Leaf leaf, Branch branch) {
  const uint32_t kRootMark = 0xFFFFFFFFu, kEndMark = 0xFFFFFFFEu;
  uint32_t top = kRootMark;
  uint32_t n = 0;
  for (;;) {
    if (BitRead1(*br)) {
      if (top == kEndMark || n >= limit) return 0;
      nodes[n] = top;
      top = n++;
      continue;
    }
    if (top == kEndMark) return n;
    if (n >= limit) return 0;
    leaf(n++);
    if (top == kRootMark) {
      top = kEndMark;
    } else {
      uint32_t t = top;
      top = nodes[t];
      nodes[t] = branch(4 * (n - t));
    }
  }
}

inline uint32_t KestrDecodeByte(BitReader* br, const uint32_t* nodes) {
  uint32_t i = 0;
  uint32_t w = nodes[0];
  while (!(w & 0x80000000u)) {
    i += BitRead1(*br) ? w / 4 : 1;
    w = nodes[i];
  }
  return w & 0xFF;
}

// The recent values of one 16-bit tree are three leaf words, named by their byte offsets from the
// start of the work area (offsets, not pointers, so the record is the same in every build).
struct KestrTreeRecord {
  uint32_t resetValue;  // written into the three leaves at the start of every frame (always 0)
  uint32_t recent[3];
};

// The four video trees of an open file: lookup tables, branch marker, tree records, then the four
// node arrays back to back (sized by the header's node sizes).
struct KestrWorkArea {
  uint32_t nodeSizes[4];
  // Lookup tables of the pattern, colour-pair and pixel-pair trees (4096 entries each, 12 bits)
  // and of the block-type tree (1024 entries, 10 bits). Entry: the byte offset, from the start of
  // the work area, of the node reached, shifted left 8, OR the bits the path used.
  uint32_t tables[3 * 4096 + 1024];
  uint16_t branchMarker;  // the low half of every branch word; no leaf holds this value
  uint16_t pad;
  KestrTreeRecord trees[4];
  uint8_t present[4];  // 0 for a tree the file does not carry
  uint8_t spare[16];
};

static_assert(sizeof(KestrWorkArea) == 53352, "the fixed part of the work area is 53352 bytes");
static_assert(offsetof(KestrWorkArea, branchMarker) == 16 + 4 * (3 * 4096 + 1024), "layout");

inline uint32_t KestrWorkHeaderSize() { return (uint32_t)sizeof(KestrWorkArea); }

// A header's node size as the reader reserves it: a multiple of 4, at least one word, and no more
// than any tree can use.
inline uint32_t KestrNormaliseNodeSize(uint32_t size) {
  if (size > KestrMaxNodeBytes) size = KestrMaxNodeBytes;
  size &= ~3u;
  return size < 4 ? 4 : size;
}

// Unpacks the trees blob (blobSize bytes at scratch + 4096) into the work area, whose node arrays
// have the given (normalised) sizes. The scratch is at least max(8192, 4096 + blobSize) bytes and
// 4-byte aligned; its first 8192 bytes are overwritten. False when the trees are damaged, do not
// fit their node arrays, or leave no value free for the branch marker.
bool KestrUnpackTrees(uint8_t* scratch, uint32_t blobSize, KestrWorkArea* wa,
                      const uint32_t nodeSizes[4]);

// Writes each tree's reset value into its three recent-value leaves (start of every frame).
void KestrResetRecentValues(KestrWorkArea* wa);

inline uint32_t* KestrWorkWords(KestrWorkArea* wa) { return reinterpret_cast<uint32_t*>(wa); }

// Decodes one 16-bit value from tree k and updates the tree's recent values.
inline uint32_t KestrDecodeValue(BitReader* br, KestrWorkArea* wa, int k) {
  const uint32_t bits = k == KestrTypeTree ? 10 : 12;
  uint32_t e = wa->tables[k * 4096 + BitPeek(*br, bits)];
  BitSkip(*br, e & 0xFF);
  uint32_t* words = KestrWorkWords(wa);
  uint32_t at = (e >> 8) / 4;
  uint32_t w = words[at];
  const uint32_t marker = wa->branchMarker;
  while ((w & 0xFFFF) == marker) {
    at += BitRead1(*br) ? (w >> 16) * 2 : 1;
    w = words[at];
  }
  // A leaf word holds its value in both halves, so it is also the word a recent-value leaf takes.
  const KestrTreeRecord& r = wa->trees[k];
  uint32_t r0 = words[r.recent[0] / 4];
  if ((w & 0xFFFF) != (r0 & 0xFFFF)) {
    words[r.recent[2] / 4] = words[r.recent[1] / 4];
    words[r.recent[1] / 4] = r0;
    words[r.recent[0] / 4] = w;
  }
  return w & 0xFFFF;
}
