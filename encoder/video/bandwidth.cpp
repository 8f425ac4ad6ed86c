// The slope queue is an AVL tree over nodes from one caller-provided array; a popped node is
// reused for the record's next step, so the tree never holds more nodes than records.
#include "encoder/video/bandwidth.h"

namespace {

enum { kMaxDepth = 64 };

inline bool Less(const SlopeNode& a, const SlopeNode& b) {
  // bits is never 0 on a hull (its points cost strictly more one after another); 1 keeps the
  // comparison defined whatever a record holds.
  uint64_t da = a.bits ? a.bits : 1, db = b.bits ? b.bits : 1;
  return SlopeGreater(b.fall, db, a.fall, da);
}

// Rotations with the balance rules that hold for any balances of the two nodes involved.
int32_t RotateLeft(SlopeNode* n, int32_t p) {
  int32_t r = n[p].child[1];
  n[p].child[1] = n[r].child[0];
  n[r].child[0] = p;
  int32_t rb = n[r].balance;
  n[p].balance = n[p].balance - 1 - (rb > 0 ? rb : 0);
  int32_t pb = n[p].balance;
  n[r].balance = rb - 1 + (pb < 0 ? pb : 0);
  return r;
}

int32_t RotateRight(SlopeNode* n, int32_t p) {
  int32_t l = n[p].child[0];
  n[p].child[0] = n[l].child[1];
  n[l].child[1] = p;
  int32_t lb = n[l].balance;
  n[p].balance = n[p].balance + 1 - (lb < 0 ? lb : 0);
  int32_t pb = n[p].balance;
  n[l].balance = lb + 1 + (pb > 0 ? pb : 0);
  return l;
}

// A subtree whose balance reached +2 or -2, balanced again; returns its new root.
int32_t Fix(SlopeNode* n, int32_t p) {
  if (n[p].balance > 0) {
    if (n[n[p].child[1]].balance < 0) n[p].child[1] = RotateRight(n, n[p].child[1]);
    return RotateLeft(n, p);
  }
  if (n[n[p].child[0]].balance > 0) n[p].child[0] = RotateLeft(n, n[p].child[0]);
  return RotateRight(n, p);
}

inline void Attach(SlopeQueue* q, const int32_t* path, const int32_t* side, int32_t depth,
                   int32_t subtree) {
  if (depth == 0) {
    q->root = subtree;
  } else {
    q->nodes[path[depth - 1]].child[side[depth - 1]] = subtree;
  }
}

}  // namespace

void SlopeQueueStart(SlopeQueue* q, SlopeNode* storage, uint32_t capacity) {
  q->nodes = storage;
  q->capacity = capacity;
  q->used = 0;
  q->root = -1;
  q->freeList = -1;
  q->size = 0;
}

void SlopeQueuePush(SlopeQueue* q, int32_t fall, uint32_t bits, uint32_t record) {
  SlopeNode* n = q->nodes;
  int32_t k;
  if (q->freeList >= 0) {
    k = q->freeList;
    q->freeList = n[k].child[0];
  } else {
    if (q->used == q->capacity) return;  // cannot happen: one node per record
    k = (int32_t)q->used++;
  }
  n[k] = SlopeNode{fall, bits, record, 0, {-1, -1}};
  q->size++;
  if (q->root < 0) {
    q->root = k;
    return;
  }
  int32_t path[kMaxDepth], side[kMaxDepth], depth = 0;
  for (int32_t at = q->root; at >= 0; depth++) {
    path[depth] = at;
    side[depth] = Less(n[k], n[at]) ? 0 : 1;
    at = n[at].child[side[depth]];
  }
  n[path[depth - 1]].child[side[depth - 1]] = k;
  // Back up the path: a subtree that grew changes its parent's balance, until one absorbs it.
  for (int32_t i = depth - 1; i >= 0; i--) {
    int32_t p = path[i];
    n[p].balance += side[i] ? 1 : -1;
    if (n[p].balance == 0) break;
    if (n[p].balance == 1 || n[p].balance == -1) continue;
    Attach(q, path, side, i, Fix(n, p));
    break;  // a rotation after an insertion restores the subtree's height
  }
}

bool SlopeQueuePop(SlopeQueue* q, uint32_t* record) {
  if (q->root < 0) return false;
  SlopeNode* n = q->nodes;
  int32_t path[kMaxDepth], side[kMaxDepth], depth = 0;
  int32_t at = q->root;
  while (n[at].child[1] >= 0) {
    path[depth] = at;
    side[depth] = 1;
    depth++;
    at = n[at].child[1];
  }
  *record = n[at].record;
  Attach(q, path, side, depth, n[at].child[0]);
  n[at].child[0] = q->freeList;
  q->freeList = at;
  q->size--;
  // Every node on the path lost height on its larger side.
  for (int32_t i = depth - 1; i >= 0; i--) {
    int32_t p = path[i];
    n[p].balance -= 1;
    if (n[p].balance == -1) break;  // it was balanced: its height stays
    if (n[p].balance == 0) continue;
    int32_t top = Fix(n, p);
    Attach(q, path, side, i, top);
    if (n[top].balance != 0) break;  // the rotation kept the subtree's height
  }
  return true;
}

void AllocateBandwidth(uint32_t budget, BlockRecord* records, uint32_t count, SlopeNode* nodes) {
  // Bytes to 1/256 bit; a budget beyond 32 signed bits counts as the largest one.
  uint64_t product = (uint64_t)budget * 2048;
  int64_t remaining = product > 2147483647u ? 2147483647 : (int64_t)product;
  SlopeQueue q;
  SlopeQueueStart(&q, nodes, SlopeQueueNodes(count));
  for (uint32_t i = 0; i < count; i++) {
    BlockRecord& b = records[i];
    b.position = 0;
    if (b.count == 0) continue;
    remaining -= b.bits[0];
    if (b.count >= 2) {
      b.bitsToNext = (uint32_t)(b.bits[1] - b.bits[0]);
      SlopeQueuePush(&q, (int32_t)(b.errors[0] - b.errors[1]), b.bitsToNext, i);
    }
  }
  uint32_t i;
  while (remaining > 0 && SlopeQueuePop(&q, &i)) {
    BlockRecord& b = records[i];
    remaining -= b.bitsToNext;
    uint32_t p = ++b.position;
    if (p + 1 < b.count) {
      b.bitsToNext = (uint32_t)(b.bits[p + 1] - b.bits[p]);
      SlopeQueuePush(&q, (int32_t)(b.errors[p] - b.errors[p + 1]), b.bitsToNext, i);
    }
  }
  for (uint32_t k = 0; k < count; k++) {
    BlockRecord& b = records[k];
    if (b.count == 0) {
      b.chosenType = b.chosenParameter = b.chosenBits = b.chosenError = 0;
      continue;
    }
    uint32_t p = b.position;
    b.chosenType = b.types[p];
    b.chosenParameter = (uint16_t)b.parameters[p];
    b.chosenBits = (uint32_t)b.bits[p];
    b.chosenError = b.errors[p];
  }
}
