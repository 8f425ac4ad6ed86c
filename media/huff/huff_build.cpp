// HuffStartEncode: codes from the counts, and the tree written in pre-order.
//
// The tree comes from a list kept in decreasing order of count, from which the two smallest are
// joined again and again. Where counts tie, the order of the list decides the tree, so the list
// follows one exact rule: a new entry goes behind every entry whose count is at least its own,
// except that when all entries from that place to the end share one count, the entry at that place
// moves to the end and the new entry takes its place. The list is stored reversed (smallest
// first) in an array with room on both sides: the two smallest leave from the front, and an entry
// goes in by moving whichever side of its place is shorter.
#include <string.h>

#include <new>
#include <vector>

#include "media/huff/huff_internal.h"

namespace {

struct Entry {
  uint64_t count;
  uint32_t node;  // a symbol, or kHuffFirstNode + the internal node's number
};

struct SortedList {
  std::vector<Entry> slots;
  size_t base, top;  // entries in slots[base, top), smallest count first

  explicit SortedList(size_t insertions)
      : slots(2 * insertions + 4), base(insertions + 2), top(insertions + 2) {}
  size_t Size() const { return top - base; }

  void Insert(Entry e) {
    // q: the first slot whose count is at least e's; the entries below it come after e.
    size_t lo = base, hi = top;
    while (lo < hi) {
      size_t mid = lo + (hi - lo) / 2;
      if (slots[mid].count >= e.count) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    size_t q = lo;
    if (q == base) {  // behind every entry: the end of the list
      slots[--base] = e;
      return;
    }
    if (slots[base].count == slots[q - 1].count) {
      // All entries from e's place to the end tie: the one at that place goes to the end.
      slots[base - 1] = slots[q - 1];
      slots[q - 1] = e;
      base--;
      return;
    }
    if (q - base <= top - q) {
      memmove(&slots[base - 1], &slots[base], (q - base) * sizeof(Entry));
      base--;
      slots[q - 1] = e;
    } else {
      memmove(&slots[q + 1], &slots[q], (top - q) * sizeof(Entry));
      top++;
      slots[q] = e;
    }
  }
  Entry TakeSmallest() { return slots[base++]; }
};

struct Shape {
  std::vector<uint32_t> left, right;  // children of internal node i
  uint32_t root = 0;
  bool IsLeaf(uint32_t n) const { return n < kHuffFirstNode; }
};

// Lengths and codes by walking from the root; false when a code would pass 30 bits.
bool AssignCodes(HuffTree* t, const Shape& s) {
  struct Item {
    uint32_t node, depth, code;
  };
  std::vector<Item> stack = {{s.root, 0, 0}};
  bool fits = true;
  while (!stack.empty()) {
    Item it = stack.back();
    stack.pop_back();
    if (s.IsLeaf(it.node)) {
      t->lengths[it.node] = (uint8_t)(it.depth > kHuffMaxLength ? kHuffMaxLength : it.depth);
      t->codes[it.node] = it.code;
      continue;
    }
    if (it.depth + 1 > kHuffMaxLength) {
      fits = false;
      continue;
    }
    uint32_t i = it.node - kHuffFirstNode;
    stack.push_back({s.right[i], it.depth + 1, it.code | 1u << it.depth});
    stack.push_back({s.left[i], it.depth + 1, it.code});
  }
  return fits;
}

// Internal nodes under each internal node (itself included).
void CountInternal(const Shape& s, std::vector<uint32_t>* counts) {
  // Children have lower numbers than their parent: one pass upwards fills every count.
  for (uint32_t i = 0; i < s.left.size(); i++) {
    uint32_t c = 1;
    for (uint32_t child : {s.left[i], s.right[i]})
      if (!s.IsLeaf(child)) c += (*counts)[child - kHuffFirstNode];
    (*counts)[i] = c;
  }
}

// The reader jumps over a branch's 0-side in one step: no node on the root's rightmost path may
// have more internal nodes on its 0-side than that step can cover.
bool LeftSidesFit(const Shape& s) {
  std::vector<uint32_t> counts(s.left.size());
  CountInternal(s, &counts);
  for (uint32_t n = s.root; !s.IsLeaf(n);) {
    uint32_t l = s.left[n - kHuffFirstNode];
    if (!s.IsLeaf(l) && counts[l - kHuffFirstNode] > kHuffMaxLeftNodes) return false;
    n = s.right[n - kHuffFirstNode];
  }
  return true;
}

void WriteTree(HuffTree* t, const Shape& s, uint32_t start) {
  std::vector<uint32_t> stack = {start};
  while (!stack.empty()) {
    uint32_t n = stack.back();
    stack.pop_back();
    if (s.IsLeaf(n)) {
      QelFilePutBits(t->output, 0, 1);
      HuffPutLeaf(t, n);
      continue;
    }
    QelFilePutBits(t->output, 1, 1);
    stack.push_back(s.right[n - kHuffFirstNode]);
    stack.push_back(s.left[n - kHuffFirstNode]);
  }
}

// The escape symbols: the smallest values with no count, each above the one before. A value
// whose escape was used more than 31 times becomes a leaf of its own. False when fewer than three
// values are free.
bool ChooseEscapes(HuffTree* t) {
  uint32_t from = 0;
  for (int j = 0; j < 3; j++) {
    uint32_t v = from;
    while (v < 65536 && t->codes[v] != 0) v++;
    if (v == 65536) return false;
    uint32_t hits = t->escapes[j];
    t->escapes[j] = v;
    if (hits > 31) {
      t->codes[v] = hits;
    } else {
      t->lengths[v] = kHuffNoCode;
    }
    from = v + 1;
  }
  return true;
}

void PutEscapes(HuffTree* t) {
  for (int j = 0; j < 3; j++) QelFilePutBits(t->output, t->escapes[j], 16);
}

}  // namespace

namespace {

int32_t StartEncode(HuffTree* t) {
  memset(t->recent, 0, sizeof t->recent);
  if (!t->counted) {
    QelFilePutBits(t->output, 0, 1);
    return 12;
  }
  QelFilePutBits(t->output, 1, 1);
  const bool wide = HuffIsWide(t);
  const uint32_t symbols = HuffSymbols(t);
  if (wide) {
    HuffInitStats(t->lowTree);
    HuffInitStats(t->highTree);
    if (!ChooseEscapes(t)) return -1;
  }

  uint32_t distinct = 0;
  for (uint32_t v = 0; v < symbols; v++) distinct += t->codes[v] != 0 && t->lengths[v] != kHuffNoCode;
  SortedList list(2 * (size_t)distinct + 2);
  for (uint32_t v = 0; v < symbols; v++) {
    if (t->codes[v] == 0 || t->lengths[v] == kHuffNoCode) continue;
    if (wide) {
      HuffAddStat(t->lowTree, v & 0xFF);
      HuffAddStat(t->highTree, v >> 8);
    }
    list.Insert({t->codes[v], v});
  }
  if (wide) {
    if (HuffStartEncode(t->lowTree) < 0 || HuffStartEncode(t->highTree) < 0) return -1;
  }

  if (list.Size() == 1) {
    uint32_t v = list.TakeSmallest().node;
    t->lengths[v] = 0;
    t->codes[v] = 0;
    if (wide) PutEscapes(t);
    QelFilePutBits(t->output, 0, 1);
    HuffPutLeaf(t, v);
    QelFilePutBits(t->output, 0, 1);
    t->symbolsWritten = t->bitsWritten = 0;
    return 20;
  }

  Shape s;
  s.left.reserve(list.Size());
  s.right.reserve(list.Size());
  while (list.Size() > 1) {
    Entry right = list.TakeSmallest();
    Entry left = list.TakeSmallest();
    uint32_t node = kHuffFirstNode + (uint32_t)s.left.size();
    s.left.push_back(left.node);
    s.right.push_back(right.node);
    list.Insert({left.count + right.count, node});
  }
  s.root = list.TakeSmallest().node;
  if (!AssignCodes(t, s)) t->tooLong = 1;
  if (t->tooLong) return -1;
  if (wide) PutEscapes(t);
  QelFilePutBits(t->output, 1, 1);
  if (!LeftSidesFit(s)) return -1;
  // The root's bit is written: its children follow in pre-order.
  const uint32_t r = s.root - kHuffFirstNode;
  WriteTree(t, s, s.left[r]);
  WriteTree(t, s, s.right[r]);
  QelFilePutBits(t->output, 0, 1);
  t->symbolsWritten = t->bitsWritten = 0;
  return (int32_t)(8 * s.left.size() + 16);
}

}  // namespace

extern "C" int32_t QELAPI HuffStartEncode(HuffTree* t) {
  if (!t) return -1;
  // The work arrays are the only allocations: without memory for them the tree cannot be coded.
  try {
    return StartEncode(t);
  } catch (const std::bad_alloc&) {
    return -1;
  }
}
