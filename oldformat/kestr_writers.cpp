// Block writers, one per block type and output form (8-bit or 15/16-bit pixels, rows written once
// or twice). Each handles a whole run in its own loop. A pixel row of a block travels as one
// 32-bit word of four palette indexes, pixel 0 in the low byte; 15/16-bit output turns it into
// two words of two pixels each through the hi-colour table.
#include <string.h>

#include "oldformat/kestr_video.h"

const uint16_t KestrRunLengths[64] = {
    1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,  16,  17,  18,  19,  20,   21, 22,
    23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37,  38,  39,  40,  41,  42,   43, 44,
    45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 128, 256, 512, 1024, 2048};

namespace {

// Masks that pick the high colour of a mono block: entry b covers the two pixel rows that one
// pattern byte describes (bits 0-3 the first row's pixels 0-3, bits 4-7 the second row's).
struct MonoPatterns {
  uint32_t rows[256][2];
};

constexpr MonoPatterns MakeMonoPatterns() {
  MonoPatterns t{};
  for (uint32_t b = 0; b < 256; b++) {
    for (uint32_t r = 0; r < 2; r++) {
      uint32_t m = 0;
      for (uint32_t i = 0; i < 4; i++) {
        if (b & (1u << (4 * r + i))) m |= 0xFFu << (8 * i);
      }
      t.rows[b][r] = m;
    }
  }
  return t;
}

constexpr MonoPatterns kMonoPatterns = MakeMonoPatterns();

inline void Store32(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
  p[2] = (uint8_t)(v >> 16);
  p[3] = (uint8_t)(v >> 24);
}

struct Pixels8 {
  static const int kBytes = 1;
  static void Row(uint8_t* p, uint32_t four, const uint16_t*) { Store32(p, four); }
  static void Fill(uint8_t* p, uint32_t index, uint32_t pixels, const uint16_t*) {
    memset(p, (int)index, pixels);
  }
};

struct Pixels16 {
  static const int kBytes = 2;
  static void Row(uint8_t* p, uint32_t four, const uint16_t* hc) {
    Store32(p, hc[four & 0xFF] | (uint32_t)hc[(four >> 8) & 0xFF] << 16);
    Store32(p + 4, hc[(four >> 16) & 0xFF] | (uint32_t)hc[four >> 24] << 16);
  }
  static void Fill(uint8_t* p, uint32_t index, uint32_t pixels, const uint16_t* hc) {
    uint32_t two = hc[index] * 0x10001u;
    for (uint32_t i = 0; i < pixels; i += 2) Store32(p + 2 * i, two);
  }
};

// Pixel row r (0 to 3) of the block at `block`: one output line, or two consecutive ones.
template <class P, bool kDoubled>
inline void PutRow(const KestrVideoState* s, uint8_t* block, int r, uint32_t four) {
  if (kDoubled) {
    uint8_t* line = block + 2 * r * s->lineStep;
    P::Row(line, four, s->hicolour);
    P::Row(line + s->lineStep, four, s->hicolour);
  } else {
    P::Row(block + r * s->lineStep, four, s->hicolour);
  }
}

// Moves past `n` blocks of the current block row (n <= blocks left in it).
template <class P>
inline void Advance(KestrVideoState* s, uint32_t n) {
  s->at += 4 * P::kBytes * n;
  s->blocksLeft -= n;
  if (s->blocksLeft == 0) {
    s->at += s->rowStep;
    s->blocksLeft = s->blocksPerRow;
    if (--s->rowsLeft == 0) s->done = true;
  }
}

// After a block that read data: stop the frame once the data is used up.
inline bool RanOut(KestrVideoState* s) {
  if (!BitReaderDamaged(s->br)) return false;
  s->damaged = true;
  s->done = true;
  return true;
}

inline uint32_t Decode(KestrVideoState* s, int tree) { return KestrDecodeValue(&s->br, s->wa, tree); }

// Two pixel-pair values as one row: the first gives pixels 2 and 3, the second pixels 0 and 1.
inline uint32_t PairRow(KestrVideoState* s) {
  uint32_t right = Decode(s, KestrPixelTree);
  uint32_t left = Decode(s, KestrPixelTree);
  return left | right << 16;
}

// Writes up to `run` blocks with `block` (which reads one block's data and writes its rows),
// stopping the frame once its data is used up.
template <class P, class Block>
inline void EachBlock(KestrVideoState* s, uint32_t run, Block block) {
  for (; run && !s->done; run--) {
    block();
    if (RanOut(s)) return;
    Advance<P>(s, 1);
  }
}

template <class P, bool kDoubled>
void WriteMono(KestrVideoState* s, uint32_t run, uint32_t) {
  EachBlock<P>(s, run, [s] {
    uint32_t colours = Decode(s, KestrColourTree);
    uint32_t pattern = Decode(s, KestrPatternTree);
    uint32_t low = (colours & 0xFF) * 0x01010101u;
    uint32_t flip = low ^ ((colours >> 8) * 0x01010101u);
    const uint32_t* top = kMonoPatterns.rows[pattern & 0xFF];
    const uint32_t* bottom = kMonoPatterns.rows[pattern >> 8];
    PutRow<P, kDoubled>(s, s->at, 0, low ^ (flip & top[0]));
    PutRow<P, kDoubled>(s, s->at, 1, low ^ (flip & top[1]));
    PutRow<P, kDoubled>(s, s->at, 2, low ^ (flip & bottom[0]));
    PutRow<P, kDoubled>(s, s->at, 3, low ^ (flip & bottom[1]));
  });
}

template <class P, bool kDoubled>
void FullBlocks(KestrVideoState* s, uint32_t run) {
  EachBlock<P>(s, run, [s] {
    for (int r = 0; r < 4; r++) PutRow<P, kDoubled>(s, s->at, r, PairRow(s));
  });
}

// Each value covers two rows: its low byte the 2x2 square of columns 0-1, its high byte columns 2-3.
template <class P, bool kDoubled>
void DoubleBlocks(KestrVideoState* s, uint32_t run) {
  EachBlock<P>(s, run, [s] {
    for (int r = 0; r < 4; r += 2) {
      uint32_t v = Decode(s, KestrPixelTree);
      uint32_t four = (v & 0xFF) * 0x0101u | ((v >> 8) * 0x0101u) << 16;
      PutRow<P, kDoubled>(s, s->at, r, four);
      PutRow<P, kDoubled>(s, s->at, r + 1, four);
    }
  });
}

// Each pixel row is written to two rows of the block.
template <class P, bool kDoubled>
void HalfBlocks(KestrVideoState* s, uint32_t run) {
  EachBlock<P>(s, run, [s] {
    for (int r = 0; r < 4; r += 2) {
      uint32_t four = PairRow(s);
      PutRow<P, kDoubled>(s, s->at, r, four);
      PutRow<P, kDoubled>(s, s->at, r + 1, four);
    }
  });
}

template <class P, bool kDoubled>
void WriteFull2(KestrVideoState* s, uint32_t run, uint32_t) {
  FullBlocks<P, kDoubled>(s, run);
}

// Version 4 runs of full blocks start with their sub-mode: 1 double, 0 1 half, 0 0 full.
template <class P, bool kDoubled>
void WriteFull4(KestrVideoState* s, uint32_t run, uint32_t) {
  if (BitRead1(s->br)) {
    DoubleBlocks<P, kDoubled>(s, run);
  } else if (BitRead1(s->br)) {
    HalfBlocks<P, kDoubled>(s, run);
  } else {
    FullBlocks<P, kDoubled>(s, run);
  }
}

template <class P>
void WriteSkip(KestrVideoState* s, uint32_t run, uint32_t) {
  while (run && !s->done) {
    uint32_t n = run < s->blocksLeft ? run : s->blocksLeft;
    Advance<P>(s, n);
    run -= n;
  }
}

// As many blocks of the run as the block row still holds at once, one whole line per output line.
template <class P, bool kDoubled>
void WriteSolid(KestrVideoState* s, uint32_t run, uint32_t value) {
  const uint32_t index = (value >> 8) & 0xFF;
  const int lines = kDoubled ? 8 : 4;
  while (run && !s->done) {
    uint32_t n = run < s->blocksLeft ? run : s->blocksLeft;
    for (int l = 0; l < lines; l++) P::Fill(s->at + l * s->lineStep, index, 4 * n, s->hicolour);
    Advance<P>(s, n);
    run -= n;
  }
}

template <class P, bool kDoubled>
constexpr KestrWriterSet MakeSet(bool version4) {
  return KestrWriterSet{{&WriteMono<P, kDoubled>,
                         version4 ? &WriteFull4<P, kDoubled> : &WriteFull2<P, kDoubled>,
                         &WriteSkip<P>, &WriteSolid<P, kDoubled>}};
}

// Indexed by version 4, doubled, hi-colour (bit 2, 1, 0).
const KestrWriterSet kWriterSets[8] = {
    MakeSet<Pixels8, false>(false), MakeSet<Pixels16, false>(false),
    MakeSet<Pixels8, true>(false),  MakeSet<Pixels16, true>(false),
    MakeSet<Pixels8, false>(true),  MakeSet<Pixels16, false>(true),
    MakeSet<Pixels8, true>(true),   MakeSet<Pixels16, true>(true)};

}  // namespace

const KestrWriterSet* KestrPickWriters(bool hiColour, bool doubled, bool version4) {
  return &kWriterSets[(version4 ? 4 : 0) | (doubled ? 2 : 0) | (hiColour ? 1 : 0)];
}
