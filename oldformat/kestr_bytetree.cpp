// Reading a serialised 8-bit tree. The shape comes in pre-order: bit 1 opens a branch, bit 0 is a
// leaf (8 raw value bits follow) or, once the root is complete, the end of the tree. Branches
// wait for their 1-child on a stack; the stack is kept as a chain through the branch words
// themselves (each holds the index of the branch below it until its distance is known), so no
// storage beyond the node array is needed however deep the tree.
#include "oldformat/kestr_trees.h"

namespace {
const uint32_t kRootMark = 0xFFFFFFFFu;
const uint32_t kEndMark = 0xFFFFFFFEu;
}  // namespace

bool KestrReadByteTree(KestrBitReader* br, uint32_t* nodes) {
  uint32_t top = kRootMark;
  uint32_t n = 0;
  for (;;) {
    if (KestrBitsGet1(br)) {
      if (top == kEndMark || n >= KestrByteTreeMaxNodes) return false;
      nodes[n] = top;
      top = n++;
      continue;
    }
    if (top == kEndMark) break;
    if (n >= KestrByteTreeMaxNodes) return false;
    nodes[n++] = 0x80000000u | KestrBitsGet(br, 8);
    if (top == kRootMark) {
      top = kEndMark;
    } else {
      uint32_t t = top;
      top = nodes[t];
      nodes[t] = 4 * (n - t);
    }
  }
  return !KestrBitsOverrun(br);
}
