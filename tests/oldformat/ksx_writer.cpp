/*
 * Codes runs of picture blocks, sound samples and palette changes into the bytes of one old-format
 * file, held in memory until WriteFileBytes stores them. Build is the centre: CollectValues
 * gathers what the runs will need, one big tree is made for each of the four kinds of value, and
 * every frame is then coded with those same trees. A value that was not collected has no code, so
 * Encode throws. EncodeBlocks makes runs from pictures, while Render draws runs directly, without
 * passing through the bit stream. The sound and palette functions return whole chunks for the
 * caller to place in a Frame.
 */
#include "tests/oldformat/ksx_writer.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace ksx {

// Starts a new byte whenever the bit count reaches a multiple of 8, so fields run on across byte
// borders with no gaps. Put(5, 3) then Put(1, 1) gives the single byte 0x0D. n may be 0, which
// writes nothing, and must not exceed 32, the width of value.
void BitWriter::Put(uint32_t value, int n) {
  for (int i = 0; i < n; i++) {
    if (bits % 8 == 0) bytes.push_back(0);
    if ((value >> i) & 1) bytes.back() |= (uint8_t)(1u << (bits % 8));
    bits++;
  }
}

void BitWriter::PutCode(uint32_t code, int length) { Put(code, length); }

// ---- Code trees -------------------------------------------------------------------------------

namespace {

// Adds the subtree for leaves[lo, hi) and returns its index; the range must not be empty. The node
// is reached by index throughout because the recursive calls grow the vector, which can move its
// elements and would leave a reference dangling.
int BuildNode(CodeTree& t, const std::vector<uint32_t>& leaves, size_t lo, size_t hi, Shape s) {
  int index = (int)t.nodes.size();
  t.nodes.push_back({});
  if (hi - lo == 1) {
    t.nodes[index].value = (int)leaves[lo];
    return index;
  }
  // A comb splits off one leaf at a time, so four leaves get code lengths 1, 2, 3 and 3, where the
  // balanced shape gives 2 each.
  size_t mid = s == Shape::Balanced ? (lo + hi) / 2 : lo + 1;
  int zero = BuildNode(t, leaves, lo, mid, s);
  int one = BuildNode(t, leaves, mid, hi, s);
  t.nodes[index].zero = zero;
  t.nodes[index].one = one;
  return index;
}

// Walks down from node n, where code holds the path so far and length its number of bits. A tree
// of one leaf ends here at once, giving that value a code of length 0.
void AssignCodes(CodeTree& t, int n, uint32_t code, int length) {
  const CodeTree::Node& node = t.nodes[n];
  if (node.zero < 0) {
    if (length > 32) throw std::runtime_error("code longer than 32 bits");
    t.codes[(uint32_t)node.value] = {code, length};
    return;
  }
  AssignCodes(t, node.zero, code, length + 1);
  // The branch taken at depth length lands in bit length, so the root's choice is bit 0. The test
  // avoids a shift by 32 or more, which is undefined; a leaf that deep throws when it is reached.
  AssignCodes(t, node.one, length < 32 ? code | (1u << length) : code, length + 1);
}

// Writes 1 for an inner node and 0 plus the leaf's value for a leaf, the zero side first. A byte
// tree of two leaves takes 1 + 9 + 9 bits, then the closing bit from WriteShape.
void ShapeNode(BitWriter& w, const CodeTree& t, int n,
               void (*leaf)(BitWriter&, uint32_t, const void*), const void* ctx) {
  const CodeTree::Node& node = t.nodes[n];
  if (node.zero < 0) {
    w.Bit(0);
    leaf(w, (uint32_t)node.value, ctx);
    return;
  }
  w.Bit(1);
  ShapeNode(w, t, node.zero, leaf, ctx);
  ShapeNode(w, t, node.one, leaf, ctx);
}

void RawByteLeaf(BitWriter& w, uint32_t v, const void*) { w.Put(v, 8); }

// Leaves of a big tree are themselves coded, low byte first, with the two byte trees. WriteBigTree
// therefore puts those trees into the stream ahead of this one.
void BigLeaf(BitWriter& w, uint32_t v, const void* ctx) {
  const BigTree* t = (const BigTree*)ctx;
  Encode(w, t->low, v & 0xFF);
  Encode(w, t->high, v >> 8);
}

std::vector<uint32_t> Distinct(std::vector<uint32_t> v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

}  // namespace

CodeTree MakeTree(std::vector<uint32_t> leaves, Shape shape) {
  // Repeated values must go: each would become a leaf of its own, and the code map can keep only
  // one code per value. Sorting also makes the tree independent of the input order.
  leaves = Distinct(leaves);
  CodeTree t;
  if (leaves.empty()) return t;
  BuildNode(t, leaves, 0, leaves.size(), shape);
  AssignCodes(t, 0, 0, 0);
  return t;
}

// Needs a tree with at least one node, since it starts at node 0; the callers here test for an
// empty tree first.
void WriteShape(BitWriter& w, const CodeTree& t, void (*leaf)(BitWriter&, uint32_t, const void*),
                const void* ctx) {
  ShapeNode(w, t, 0, leaf, ctx);
  w.Bit(0);
}

void WriteByteTree(BitWriter& w, const CodeTree& t) { WriteShape(w, t, RawByteLeaf, nullptr); }

// In a tree of one leaf the code has length 0, so this writes no bits at all.
void Encode(BitWriter& w, const CodeTree& t, uint32_t value) {
  auto it = t.codes.find(value);
  if (it == t.codes.end()) throw std::runtime_error("value without a code");
  w.PutCode(it->second.first, it->second.second);
}

// Takes as escapes the three smallest values that are not literals, so that an escape is never
// mistaken for data: literals 0, 1 and 5 give escapes 2, 3 and 4. All three are written with the
// tree, but only the first escapeLeaves of them get a leaf. With no values the tree stays absent.
BigTree MakeBigTree(const std::vector<uint32_t>& values, Shape shape, int escapeLeaves) {
  BigTree t;
  std::vector<uint32_t> literals = Distinct(values);
  if (literals.empty()) return t;
  std::set<uint32_t> used(literals.begin(), literals.end());
  uint32_t next = 0;
  for (int j = 0; j < 3; j++) {
    while (used.count(next)) next++;
    t.escape[j] = next++;
  }
  std::vector<uint32_t> leaves = literals;
  for (int j = 0; j < escapeLeaves && j < 3; j++) {
    t.escapeLeaf[j] = true;
    leaves.push_back(t.escape[j]);
  }
  t.tree = MakeTree(leaves, shape);
  std::vector<uint32_t> lows, highs;
  // Runs over leaves, not literals, because BigLeaf also has to code the bytes of the escape
  // leaves.
  for (uint32_t v : leaves) {
    lows.push_back(v & 0xFF);
    highs.push_back(v >> 8);
  }
  t.low = MakeTree(lows, Shape::Balanced);
  t.high = MakeTree(highs, Shape::Balanced);
  t.present = true;
  return t;
}

void WriteBigTree(BitWriter& w, const BigTree& t) {
  if (!t.present) {
    w.Bit(0);
    return;
  }
  w.Bit(1);
  w.Bit(t.lowPresent);
  if (t.lowPresent) WriteByteTree(w, t.low);
  w.Bit(t.highPresent);
  if (t.highPresent) WriteByteTree(w, t.high);
  for (int j = 0; j < 3; j++) w.Put(t.escape[j], 16);
  WriteShape(w, t.tree, BigLeaf, &t);
}

void ResetRecent(BigTree& t) { t.recent[0] = t.recent[1] = t.recent[2] = 0; }

// Codes value by the escape leaf of the first recent slot that holds it, otherwise by its own
// leaf. The slots are compared before they are updated, so they still show the state after the
// previous value. Following ResetRecent, a leading 0 already matches slot 0.
void EncodeValue(BitWriter& w, BigTree& t, uint32_t value) {
  bool done = false;
  for (int j = 0; j < 3 && t.useEscapes && !done; j++) {
    if (t.escapeLeaf[j] && t.recent[j] == value) {
      Encode(w, t.tree, t.escape[j]);
      done = true;
    }
  }
  if (!done) Encode(w, t.tree, value);
  // Only a repeat of the newest value leaves the slots alone. A match further back is shifted in
  // again without being removed: {7, 5, 3} followed by 5 becomes {5, 7, 5}.
  if (value != t.recent[0]) {
    t.recent[2] = t.recent[1];
    t.recent[1] = t.recent[0];
    t.recent[0] = value;
  }
}

// A tree of n leaves has 2n - 1 nodes, so three leaves need 4 * 5 + 12 = 32 bytes.
size_t BigTreeNodeBytes(const BigTree& t) { return t.present ? 4 * t.tree.NodeCount() + 12 : 4; }

// ---- Video ------------------------------------------------------------------------------------

uint32_t RunLength(int runIndex) {
  // Lengths 60 to 127 have no entry, so such runs must be split. The index must lie in 0 to 63;
  // BlockTypeValue enforces that for coded runs.
  static const uint32_t kLong[5] = {128, 256, 512, 1024, 2048};
  return runIndex < 59 ? (uint32_t)runIndex + 1 : kLong[runIndex - 59];
}

int RunIndexFor(uint32_t length) {
  for (int i = 0; i < 64; i++) {
    if (RunLength(i) == length) return i;
  }
  return -1;
}

// Packs the type into bits 0-1, the run index into bits 2-7 and the colour into bits 8-15. A solid
// run of colour 0x2D with index 63 gives 0x2DFF.
uint32_t BlockTypeValue(const BlockRun& r) {
  if (r.runIndex < 0 || r.runIndex > 63) throw std::runtime_error("run length not in the table");
  return (uint32_t)r.type | (uint32_t)r.runIndex << 2 | (uint32_t)(r.colour & 0xFF) << 8;
}

// The stride through BlockRun::values for one block. Skip and solid blocks carry no values, and
// the sub-mode counts only in version 4.
int ValuesPerBlock(const BlockRun& r, bool version4) {
  switch (r.type) {
    case Mono: return 2;
    case Full:
      if (!version4 || r.subMode == SubFull) return 8;
      return r.subMode == SubHalf ? 4 : 2;
    default: return 0;
  }
}

// The size comes from previous. Only whole 4x4 blocks are drawn: 70x50 has 17 x 12 of them, and
// the last two columns and rows keep their old pixels. A run reaching past the last block is cut
// off there, so one run of 2048 can fill a small picture.
Picture Render(const std::vector<BlockRun>& runs, const Picture& previous, bool version4) {
  Picture p = previous;
  const int bpr = p.width / 4;
  const int total = bpr * (p.height / 4);
  int block = 0;
  for (const BlockRun& r : runs) {
    const int per = ValuesPerBlock(r, version4);
    for (uint32_t i = 0; i < RunLength(r.runIndex) && block < total; i++, block++) {
      const int x0 = (block % bpr) * 4, y0 = (block / bpr) * 4;
      const uint32_t* v = r.values.data() + (size_t)per * i;
      uint8_t px[4][4];
      // Leaves before px is read, as a skipped block never fills it; the loop header still moves
      // on to the next block.
      if (r.type == Skip) continue;
      if (r.type == Solid) {
        for (auto& row : px) for (auto& c : row) c = (uint8_t)r.colour;
      } else if (r.type == Mono) {
        for (int k = 0; k < 16; k++) {
          // Pattern bit k belongs to row k / 4, column k % 4. A set bit picks the high byte of the
          // colour pair, a clear bit the low byte.
          px[k / 4][k % 4] = (uint8_t)(((v[1] >> k) & 1) ? v[0] >> 8 : v[0] & 0xFF);
        }
      } else if (!version4 || r.subMode == SubFull) {
        for (int y = 0; y < 4; y++) {
          // The right-hand pixel pair of a row comes before the left-hand one. Within a pair the
          // low byte is the left pixel.
          uint32_t right = v[2 * y], left = v[2 * y + 1];
          px[y][0] = (uint8_t)left;
          px[y][1] = (uint8_t)(left >> 8);
          px[y][2] = (uint8_t)right;
          px[y][3] = (uint8_t)(right >> 8);
        }
      } else if (r.subMode == SubHalf) {
        for (int h = 0; h < 2; h++) {
          uint32_t right = v[2 * h], left = v[2 * h + 1];
          for (int y = 2 * h; y < 2 * h + 2; y++) {
            px[y][0] = (uint8_t)left;
            px[y][1] = (uint8_t)(left >> 8);
            px[y][2] = (uint8_t)right;
            px[y][3] = (uint8_t)(right >> 8);
          }
        }
      } else {
        for (int h = 0; h < 2; h++) {
          for (int y = 2 * h; y < 2 * h + 2; y++) {
            px[y][0] = px[y][1] = (uint8_t)v[h];
            px[y][2] = px[y][3] = (uint8_t)(v[h] >> 8);
          }
        }
      }
      for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) p.at(x0 + x, y0 + y) = px[y][x];
    }
  }
  return p;
}

namespace {

// One 4x4 block before runs are formed. Values stays empty for skip and solid, and colour matters
// only for solid.
struct Block {
  int type, colour, subMode;
  std::vector<uint32_t> values;
};

Block ChooseBlock(const uint8_t px[4][4], bool version4) {
  std::set<uint8_t> colours;
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) colours.insert(px[y][x]);
  Block b{Full, 0, SubFull, {}};
  if (colours.size() == 1) {
    b.type = Solid;
    b.colour = px[0][0];
    return b;
  }
  if (colours.size() == 2) {
    // The set is ordered, so the smaller colour is the low byte and the larger one is what a set
    // pattern bit means. If only the top row has the larger colour, the pattern is 0x000F.
    uint32_t lo = *colours.begin(), hi = *colours.rbegin();
    uint32_t pattern = 0;
    for (int k = 0; k < 16; k++) {
      if (px[k / 4][k % 4] == hi) pattern |= 1u << k;
    }
    b.type = Mono;
    b.values = {lo | hi << 8, pattern};
    return b;
  }
  auto pair = [&](int y, int x) { return (uint32_t)px[y][x] | (uint32_t)px[y][x + 1] << 8; };
  if (version4) {
    bool squares = true, rows = true;
    for (int h = 0; h < 2; h++) {
      for (int c = 0; c < 2; c++) {
        uint8_t v = px[2 * h][2 * c];
        squares = squares && px[2 * h][2 * c + 1] == v && px[2 * h + 1][2 * c] == v &&
                  px[2 * h + 1][2 * c + 1] == v;
      }
      for (int x = 0; x < 4; x++) rows = rows && px[2 * h][x] == px[2 * h + 1][x];
    }
    // Must be tested before rows: four even 2x2 squares also have equal row pairs, so the other
    // order would never reach this shorter form, with 2 values instead of 4.
    if (squares) {
      b.subMode = SubDouble;
      b.values = {(uint32_t)px[0][0] | (uint32_t)px[0][2] << 8,
                  (uint32_t)px[2][0] | (uint32_t)px[2][2] << 8};
      return b;
    }
    if (rows) {
      b.subMode = SubHalf;
      b.values = {pair(0, 2), pair(0, 0), pair(2, 2), pair(2, 0)};
      return b;
    }
  }
  for (int y = 0; y < 4; y++) {
    b.values.push_back(pair(y, 2));
    b.values.push_back(pair(y, 0));
  }
  return b;
}

// Splits a count of blocks into lengths the run-length table holds.
std::vector<uint32_t> SplitRun(uint32_t n) {
  // Takes the longest table length that fits, again and again: 200 becomes 128, 59 and 13. Length
  // 1 is in the table, so the loop always ends, and 0 gives an empty list.
  std::vector<uint32_t> out;
  while (n) {
    uint32_t best = 1;
    for (int i = 0; i < 64; i++) {
      if (RunLength(i) <= n && RunLength(i) > best) best = RunLength(i);
    }
    out.push_back(best);
    n -= best;
  }
  return out;
}

}  // namespace

// Works in two passes: classify each block, then join neighbours into runs. A previous picture
// must have the same size as target, because one index addresses both; with none, no block is
// skipped.
std::vector<BlockRun> EncodeBlocks(const Picture& target, const Picture* previous, bool version4) {
  const int bpr = target.width / 4, rows = target.height / 4;
  std::vector<Block> blocks;
  for (int by = 0; by < rows; by++) {
    for (int bx = 0; bx < bpr; bx++) {
      uint8_t px[4][4];
      bool same = previous != nullptr;
      for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 4; x++) {
          size_t i = (size_t)(by * 4 + y) * target.width + bx * 4 + x;
          px[y][x] = target.px[i];
          if (previous && previous->px[i] != px[y][x]) same = false;
        }
      }
      blocks.push_back(same ? Block{Skip, 0, SubFull, {}} : ChooseBlock(px, version4));
    }
  }
  std::vector<BlockRun> runs;
  for (size_t i = 0; i < blocks.size();) {
    size_t j = i + 1;
    // A run stores its colour and sub-mode once, so solid blocks must agree in colour and full
    // blocks in sub-mode. Mono blocks may differ freely, since each brings its own values.
    while (j < blocks.size() && blocks[j].type == blocks[i].type &&
           (blocks[i].type != Solid || blocks[j].colour == blocks[i].colour) &&
           (blocks[i].type != Full || blocks[j].subMode == blocks[i].subMode)) {
      j++;
    }
    size_t at = i;
    // Each piece takes the values of its own blocks only, and at marks where the next piece
    // begins.
    for (uint32_t length : SplitRun((uint32_t)(j - i))) {
      BlockRun r;
      r.type = blocks[i].type;
      r.colour = blocks[i].colour;
      r.subMode = blocks[i].subMode;
      r.runIndex = RunIndexFor(length);
      for (size_t k = at; k < at + length; k++) {
        r.values.insert(r.values.end(), blocks[k].values.begin(), blocks[k].values.end());
      }
      at += length;
      runs.push_back(r);
    }
    i = j;
  }
  return runs;
}

// ---- Sound ------------------------------------------------------------------------------------

namespace {

// head bytes, then `body`, then zeros up to `size` (at least head + body).
std::vector<uint8_t> Joined(const std::vector<uint8_t>& head, const std::vector<uint8_t>& body,
                            size_t size) {
  std::vector<uint8_t> c(std::max(size, head.size() + body.size()), 0);
  if (!head.empty()) memcpy(c.data(), head.data(), head.size());
  if (!body.empty()) memcpy(c.data() + head.size(), body.data(), body.size());
  return c;
}

std::vector<uint8_t> Le32Bytes(uint32_t v) {
  return {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
}

}  // namespace

std::vector<uint8_t> PcmChunk(const std::vector<uint8_t>& pcm) {
  // The length word counts its own 4 bytes as well as the samples.
  return Joined(Le32Bytes((uint32_t)(4 + pcm.size())), pcm, 0);
}

// The length covers both leading words and the padding: 5 data bytes give 8 + 5 rounded up to 16.
std::vector<uint8_t> CompressedChunk(uint32_t decodedSize, const std::vector<uint8_t>& data) {
  uint32_t length = (uint32_t)((8 + data.size() + 3) & ~(size_t)3);
  std::vector<uint8_t> head = Le32Bytes(length), u = Le32Bytes(decodedSize);
  head.resize(8);
  memcpy(head.data() + 4, u.data(), 4);
  return Joined(head, data, length);
}

// Stores the first frame of samples as it is and codes the rest as differences from the frame
// before. Two passes are needed, because the trees are built from all differences and precede them
// in the stream. Bytes at the end that do not fill a frame are not coded, though they count in the
// default decoded size.
std::vector<uint8_t> HuffmanChunk(const std::vector<uint8_t>& pcm, SoundFormat f, Shape shape,
                                  int64_t decodedSize) {
  const int channels = f.stereo ? 2 : 1;
  const size_t frames = pcm.size() / f.FrameBytes();
  auto sample = [&](size_t i, int c) -> uint32_t {
    size_t at = i * f.FrameBytes() + (size_t)c * (f.sixteen ? 2 : 1);
    return f.sixteen ? pcm[at] | (uint32_t)pcm[at + 1] << 8 : pcm[at];
  };
  const uint32_t mask = f.sixteen ? 0xFFFF : 0xFF;
  // Differences per tree role: per channel, the difference (8-bit) or its low and high bytes.
  const int roles = channels * (f.sixteen ? 2 : 1);
  std::vector<std::vector<uint32_t>> symbols(roles);
  for (size_t i = 1; i < frames; i++) {
    for (int c = 0; c < channels; c++) {
      // The mask makes differences wrap, so they fit the tree's values: in 8 bits, 250 followed by
      // 4 gives 10.
      uint32_t d = (sample(i, c) - sample(i - 1, c)) & mask;
      if (f.sixteen) {
        symbols[2 * c].push_back(d & 0xFF);
        symbols[2 * c + 1].push_back(d >> 8);
      } else {
        symbols[c].push_back(d);
      }
    }
  }
  BitWriter w;
  w.Bit(1);
  w.Bit(f.stereo);
  w.Bit(f.sixteen);
  std::vector<CodeTree> trees(roles);
  for (int j = 0; j < roles; j++) {
    trees[j] = MakeTree(symbols[j], shape);
    // A presence bit stands in for the tree when there are no differences, as with a single frame.
    // A constant signal does have a tree, of one leaf, and its differences then take no bits.
    w.Bit(trees[j].NodeCount() > 0);
    if (trees[j].NodeCount()) WriteByteTree(w, trees[j]);
  }
  if (frames) {
    // The starting samples go last channel first and, in 16 bits, high byte first. The differences
    // below run the other way in both respects.
    for (int c = channels - 1; c >= 0; c--) {
      uint32_t s = sample(0, c);
      if (f.sixteen) w.Put(s >> 8, 8);
      w.Put(s & 0xFF, 8);
    }
    // Every role received one symbol per frame from frame 1 on, so k is i - 1 for all of them.
    size_t k = 0;
    for (size_t i = 1; i < frames; i++) {
      for (int c = 0; c < channels; c++) {
        if (f.sixteen) {
          Encode(w, trees[2 * c], symbols[2 * c][k]);
          Encode(w, trees[2 * c + 1], symbols[2 * c + 1][k]);
        } else {
          Encode(w, trees[c], symbols[c][k]);
        }
      }
      k++;
    }
  }
  uint32_t u = decodedSize >= 0 ? (uint32_t)decodedSize : (uint32_t)pcm.size();
  return CompressedChunk(u, w.bytes);
}

// ---- Palette ------------------------------------------------------------------------------------

uint8_t Widen6(uint32_t v) { return (uint8_t)((v << 2) | (v >> 4)); }

// Byte 0 holds the chunk's length in units of 4 bytes, itself included: 6 codes make 2 units, 8
// bytes. One byte can count at most 255 units, which leaves room for 1019 code bytes.
std::vector<uint8_t> PaletteChunk(const std::vector<uint8_t>& codes) {
  size_t units = (1 + codes.size() + 3) / 4;
  if (units > 255) throw std::runtime_error("palette chunk too long");
  return Joined({(uint8_t)units}, codes, 4 * units);
}

// A code with the top bit set keeps 1 to 128 entries; otherwise three 6-bit components, all below
// 0x80, replace one entry. An unchanged palette becomes two bytes of 0xFF. Both palettes must hold
// 768 bytes.
std::vector<uint8_t> PaletteCodes(const Palette& previous, const Palette& next) {
  std::vector<uint8_t> codes;
  auto same = [&](int i) {
    return std::equal(previous.begin() + 3 * i, previous.begin() + 3 * i + 3, next.begin() + 3 * i);
  };
  // Undoes Widen6, which repeats the top two bits at the bottom: 32 widens to 130, and 130 >> 2 is
  // 32 again.
  auto six = [](uint8_t v) { return (uint8_t)(v >> 2); };
  int i = 0;
  while (i < 256) {
    if (same(i)) {
      int n = 1;
      while (i + n < 256 && n < 128 && same(i + n)) n++;
      codes.push_back((uint8_t)(0x80 | (n - 1)));
      i += n;
    } else {
      codes.push_back(six(next[3 * i]));
      codes.push_back(six(next[3 * i + 1]));
      codes.push_back(six(next[3 * i + 2]));
      i++;
    }
  }
  return codes;
}

// ---- Files --------------------------------------------------------------------------------------

namespace {

// Stores the low byte first, over four bytes that must already exist in out.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) out[at + i] = (uint8_t)(v >> (8 * i));
}

}  // namespace

// Has to visit the same values as the coding loop in Build, pairing of mono values included. Each
// value then has a leaf of its own, even when no escape applies to it.
void CollectValues(const File& f, std::vector<uint32_t> out[4]) {
  for (const Frame& fr : f.frames) {
    // Build copies raw video as it stands, so runs in such a frame need no codes.
    if (!fr.rawVideo.empty()) continue;
    for (const BlockRun& r : fr.runs) {
      out[3].push_back(BlockTypeValue(r));
      if (r.type == Mono) {
        for (size_t i = 0; i + 1 < r.values.size(); i += 2) {
          out[1].push_back(r.values[i]);
          out[0].push_back(r.values[i + 1]);
        }
      } else if (r.type == Full) {
        out[2].insert(out[2].end(), r.values.begin(), r.values.end());
      }
    }
  }
}

std::vector<uint8_t> Build(File f) {
  std::vector<uint32_t> values[4];
  CollectValues(f, values);
  BigTree trees[4];
  for (int k = 0; k < 4; k++) {
    // A single 0 is enough to make the tree present when no frame uses it.
    if (values[k].empty() && f.forcePresent[k]) values[k].push_back(0);
    trees[k] = MakeBigTree(values[k], f.shape[k], f.escapeLeaves[k]);
  }
  // An override replaces only the written blob. The frames are still coded with the built trees,
  // and the default node sizes come from them too.
  std::vector<uint8_t> blob = f.treesOverride;
  if (blob.empty()) {
    BitWriter w;
    for (int k = 0; k < 4; k++) WriteBigTree(w, trees[k]);
    blob = w.bytes;
  }

  std::vector<std::vector<uint8_t>> frames;
  std::vector<uint8_t> types;
  for (const Frame& fr : f.frames) {
    std::vector<uint8_t> data = fr.palette;
    uint8_t type = fr.palette.empty() ? 0 : 1;
    for (const auto& s : fr.sound) {
      // Bit 0 marks a palette and bit 1 + track a sound chunk, so tracks 0 to 6 fit the byte. The
      // map yields its chunks in rising track order.
      type |= (uint8_t)(2u << s.first);
      data.insert(data.end(), s.second.begin(), s.second.end());
    }
    if (!fr.rawVideo.empty()) {
      data.insert(data.end(), fr.rawVideo.begin(), fr.rawVideo.end());
    } else {
      BitWriter w;
      // Each frame starts with zeroed recent values, so its codes do not depend on the frames
      // before it.
      for (auto& t : trees) ResetRecent(t);
      for (const BlockRun& r : fr.runs) {
        EncodeValue(w, trees[3], BlockTypeValue(r));
        if (f.version4 && r.type == Full) {
          // Written once per run, right after its type value: 1 for doubled, 0 1 for half and 0 0
          // for full.
          if (r.subMode == SubDouble) {
            w.Bit(1);
          } else {
            w.Bit(0);
            w.Bit(r.subMode == SubHalf);
          }
        }
        if (r.type == Mono) {
          for (size_t i = 0; i + 1 < r.values.size(); i += 2) {
            EncodeValue(w, trees[1], r.values[i]);
            EncodeValue(w, trees[0], r.values[i + 1]);
          }
        } else if (r.type == Full) {
          for (uint32_t v : r.values) EncodeValue(w, trees[2], v);
        }
      }
      data.insert(data.end(), w.bytes.begin(), w.bytes.end());
    }
    while (data.size() % 4) data.push_back(0);
    // The data is now a multiple of 4 long, which leaves the low two bits of its size word free
    // for sizeFlagBits.
    frames.push_back(data);
    types.push_back(type);
  }

  const size_t n = frames.size();
  const uint32_t ring = f.fileFlags & 1;
  std::vector<uint8_t> out(104, 0);
  memcpy(out.data(), f.version4 ? "KSX4" : "KSX2", 4);
  Put32(out, 4, f.width);
  Put32(out, 8, f.height);
  // The ring frame is left out of this count but still gets a size word, a type byte and data:
  // four frames with the flag set are stored as 3.
  Put32(out, 12, (uint32_t)(n - ring));
  Put32(out, 16, (uint32_t)f.frameTime);
  Put32(out, 20, f.fileFlags);
  Put32(out, 52, (uint32_t)blob.size());
  for (int k = 0; k < 4; k++) {
    int64_t size = f.nodeSizes[k] >= 0 ? f.nodeSizes[k] : (int64_t)BigTreeNodeBytes(trees[k]);
    Put32(out, 56 + 4 * k, (uint32_t)size);
  }
  // These end at byte 100; header bytes not written here stay zero.
  for (int k = 0; k < 7; k++) Put32(out, 72 + 4 * k, f.trackWords[k]);
  for (size_t i = 0; i < n; i++) {
    out.resize(out.size() + 4);
    Put32(out, out.size() - 4, (uint32_t)frames[i].size() | (f.frames[i].sizeFlagBits & 3));
  }
  // The blob follows all size words and type bytes, so with four frames it starts at 104 + 16 + 4
  // = 124.
  out.insert(out.end(), types.begin(), types.end());
  out.insert(out.end(), blob.begin(), blob.end());
  for (const auto& fr : frames) out.insert(out.end(), fr.begin(), fr.end());
  return out;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* fp = fopen(path.c_str(), "wb");
  if (!fp) return false;
  bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
  // Closing comes first in the expression so that it happens even after a short write. Its result
  // counts because buffered data may fail to reach the disk only then.
  return fclose(fp) == 0 && ok;
}

}  // namespace ksx
