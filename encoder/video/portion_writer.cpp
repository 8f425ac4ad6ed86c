// Portion codings. Each is written once, over a sink that either writes the bits or counts the
// symbols, so the counts that choose the code tables always describe what is written.
// The fill codings follow the writer's rules: BlockTypes, SubBlockTypes, Runs and the offsets
// use a fill only when every value is 0, Colours when every value is equal.
#include "encoder/video/portion_writer.h"

#include <string.h>

namespace {

// Repeat codes of a block-type run of 0 to 32 copies: 14 (12 copies), 13 (8), 12 (4), and the
// copies left over as plain symbols, each taken while what is left allows it.
struct RunFold {
  uint8_t fourteens, thirteens, twelves, copies;
};
struct RunFolds {
  RunFold fold[33];
  constexpr RunFolds() : fold() {
    for (uint32_t n = 0; n <= 32; n++) {
      uint32_t left = n;
      RunFold f{0, 0, 0, 0};
      for (; left >= 13; left -= 12) f.fourteens++;
      for (; left >= 9; left -= 8) f.thirteens++;
      for (; left >= 5; left -= 4) f.twelves++;
      f.copies = (uint8_t)left;
      fold[n] = f;
    }
  }
};
static constexpr RunFolds kRunFolds;

// kRepeats.bits[l][k]: k copies of an l-bit code side by side are the code times this.
struct Repeats {
  uint32_t bits[8][5];
  constexpr Repeats() : bits() {
    for (uint32_t l = 0; l < 8; l++)
      for (uint32_t k = 1; k < 5; k++) bits[l][k] = bits[l][k - 1] | (1u << (l * (k - 1)));
  }
};
static constexpr Repeats kRepeats;

// Writes the bits. The writer is a copy of the caller's, given back when the portion is done,
// so that its fields stay in registers instead of being reloaded after every store of a word.
// Codes are at most 7 bits, so two symbols (or a symbol and a bit) go in one put.
struct BitSink {
  BitWriter w;
  const SymbolCodeWrite* codes;
  void Bits(uint32_t value, uint32_t n) { PutBits(w, value, n); }
  void Symbol(uint32_t table, uint32_t s) { PutSymbol(w, codes[table], s); }
  void Symbols(uint32_t t1, uint32_t s1, uint32_t t2, uint32_t s2) {
    uint32_t l1 = codes[t1].length[s1];
    PutBits(w, codes[t1].code[s1] | (uint32_t)codes[t2].code[s2] << l1,
            l1 + codes[t2].length[s2]);
  }
  // A symbol and then the low n bits (0 or 1) of value.
  void SymbolBits(uint32_t table, uint32_t s, uint32_t value, uint32_t n) {
    uint32_t l = codes[table].length[s];
    PutBits(w, codes[table].code[s] | value << l, l + n);
  }
  // k (0 to 4) copies of a symbol.
  void Repeat(uint32_t table, uint32_t s, uint32_t k) {
    uint32_t l = codes[table].length[s];
    PutBits(w, codes[table].code[s] * kRepeats.bits[l][k], l * k);
  }
  void Many(uint32_t table, uint32_t s, uint32_t k) {
    for (; k > 4; k -= 4) Repeat(table, s, 4);
    Repeat(table, s, k);
  }
  // A fold's repeat codes of table 0 and its copies of previous: at most 8 codes, 56 bits,
  // gathered first and put in two.
  void Fold(uint32_t previous, const RunFold& f) {
    const SymbolCodeWrite& c = codes[0];
    uint64_t bits = 0;
    uint32_t n = 0;
    const uint32_t symbols[4] = {14, 13, 12, previous}, counts[4] = {f.fourteens, f.thirteens,
                                                                      f.twelves, f.copies};
    for (uint32_t i = 0; i < 4; i++) {
      uint32_t l = c.length[symbols[i]];
      bits |= (uint64_t)(c.code[symbols[i]] * kRepeats.bits[l][counts[i]]) << n;
      n += l * counts[i];
    }
    uint32_t first = n < 32 ? n : 32;
    PutBits(w, (uint32_t)bits, first);
    PutBits(w, (uint32_t)(bits >> first), n - first);
  }
};

struct CountSink {
  uint32_t (*histograms)[16];
  void Bits(uint32_t, uint32_t) {}
  void Symbol(uint32_t table, uint32_t s) { histograms[table][s]++; }
  void Symbols(uint32_t t1, uint32_t s1, uint32_t t2, uint32_t s2) {
    histograms[t1][s1]++;
    histograms[t2][s2]++;
  }
  void SymbolBits(uint32_t table, uint32_t s, uint32_t, uint32_t) { histograms[table][s]++; }
  void Repeat(uint32_t table, uint32_t s, uint32_t k) { histograms[table][s] += k; }
  void Many(uint32_t table, uint32_t s, uint32_t k) { histograms[table][s] += k; }
  void Fold(uint32_t previous, const RunFold& f) {
    histograms[0][14] += f.fourteens;
    histograms[0][13] += f.thirteens;
    histograms[0][12] += f.twelves;
    histograms[0][previous] += f.copies;
  }
};

bool AllEqual(const int16_t* v, uint32_t n, int32_t value) {
  for (uint32_t i = 0; i < n; i++)
    if (v[i] != value) return false;
  return true;
}

// Over every value with no early way out, so that the compiler takes several at a time.
bool InRange(const int16_t* v, uint32_t n, int32_t low, int32_t high) {
  int16_t least = INT16_MAX, most = INT16_MIN;
  for (uint32_t i = 0; i < n; i++) {
    least = v[i] < least ? v[i] : least;
    most = v[i] > most ? v[i] : most;
  }
  return least >= low && most <= high;
}

// A magnitude (as a symbol, or in `bits` bits) and, when it is not 0, a sign bit (1 negative).
template <typename Sink>
void MagnitudeAndSign(Sink& s, int32_t v, uint32_t bits) {
  uint32_t m = (uint32_t)(v < 0 ? -v : v), sign = v < 0 ? 1 : 0, signed_ = m != 0 ? 1 : 0;
  if (bits == 0) {
    s.SymbolBits(0, m, sign, signed_);
  } else {
    s.Bits((m & ((1u << bits) - 1)) | sign << bits, bits + signed_);
  }
}

// Runs of the previous value (0 at the portion start) folded into the repeat codes 15 (32
// copies), 14 (12), 13 (8) and 12 (4), the last 1 to 4 copies as plain symbols.
template <typename Sink>
void SettleRun(Sink& s, uint32_t previous, uint32_t n) {
  uint32_t thirtyTwos = (n - (n != 0 ? 1 : 0)) / 32;  // while more than 32 are left
  s.Many(0, 15, thirtyTwos);
  s.Fold(previous, kRunFolds.fold[n - 32 * thirtyTwos]);
}

// Bit k for k from 1 to m - 1 (m at most 64): p[k] differs from p[k - 1]. Four values at a time:
// bit 15 of each 16-bit lane of their difference is set when the lane is not 0, and a multiply
// brings the four lanes' bits side by side (every product bit lands alone, so nothing carries).
uint64_t ChangesAfterFirst(const int16_t* p, uint32_t m) {
  const uint64_t low15 = 0x7fff7fff7fff7fffull, lanes = 0x0001000100010001ull;
  const uint64_t gather = 1 + (1ull << 15) + (1ull << 30) + (1ull << 45);
  uint64_t changes = 0;
  uint32_t k = 1;
  for (; k + 4 <= m; k += 4) {
    uint64_t a, b;
    memcpy(&a, p + k, 8);
    memcpy(&b, p + k - 1, 8);
    uint64_t x = a ^ b;
    uint64_t nonzero = ((((x & low15) + low15) | x) >> 15) & lanes;
    changes |= ((nonzero * gather) >> 45 & 15) << k;
  }
  for (; k < m; k++) changes |= (uint64_t)(p[k] != p[k - 1]) << k;
  return changes;
}

// Each value that differs from the one before (0 before the first) settles the run behind it and
// is coded; the changes are found 64 values at a time as a mask, and visited bit by bit.
template <typename Sink>
void CodeBlockTypes(Sink& s, const int16_t* v, uint32_t n) {
  if (AllEqual(v, n, 0)) {
    s.Bits(1, 1);
    s.Bits(0, 4);
    return;
  }
  s.Bits(0, 1);
  uint32_t previous = 0, start = 0;
  for (uint32_t base = 0; base < n; base += 64) {
    const int16_t* p = v + base;
    uint32_t m = n - base < 64 ? n - base : 64;
    uint64_t changes = ChangesAfterFirst(p, m);
    changes |= base == 0 ? (uint64_t)(p[0] != 0) : (uint64_t)(p[0] != p[-1]);
    for (; changes; changes &= changes - 1) {
      uint32_t i = base + (uint32_t)__builtin_ctzll(changes);
      SettleRun(s, previous, i - start);
      previous = (uint32_t)v[i];
      s.Symbol(0, previous);
      start = i + 1;
    }
  }
  SettleRun(s, previous, n - start);
}

template <typename Sink>
void CodeColours(Sink& s, const int16_t* v, uint32_t n, uint32_t* previousHigh) {
  bool fill = AllEqual(v, n, v[0]);
  s.Bits(fill ? 1 : 0, 1);
  uint32_t coded = fill ? 1 : n;
  for (uint32_t i = 0; i < coded; i++) {
    uint32_t high = (uint32_t)v[i] >> 4;
    s.Symbols(*previousHigh, high, kColourLowTable, (uint32_t)v[i] & 15);
    *previousHigh = high;
  }
}

template <typename Sink>
void CodeDc(Sink& s, const int16_t* v, uint32_t n, bool signedFirst) {
  if (signedFirst) {
    MagnitudeAndSign(s, v[0], 10);
  } else {
    s.Bits((uint32_t)v[0], 11);
  }
  for (uint32_t i = 1; i < n; i += 8) {
    uint32_t group = n - i < 8 ? n - i : 8;
    uint32_t width = 0;
    for (uint32_t j = 0; j < group; j++) {
      int32_t d = (int16_t)(uint16_t)(v[i + j] - v[i + j - 1]);
      uint32_t m = (uint32_t)(d < 0 ? -d : d), bits = 0;
      for (; m; m >>= 1) bits++;
      if (bits > width) width = bits;
    }
    s.Bits(width, 4);
    if (width == 0) continue;
    for (uint32_t j = 0; j < group; j++) {
      int32_t d = (int16_t)(uint16_t)(v[i + j] - v[i + j - 1]);
      MagnitudeAndSign(s, d, width);
    }
  }
}

bool DcCodable(const int16_t* v, uint32_t n, bool signedFirst) {
  if (signedFirst ? (v[0] < -1023 || v[0] > 1023) : (v[0] < 0 || v[0] > 2047)) return false;
  for (uint32_t i = 1; i < n; i++)
    if ((int16_t)(uint16_t)(v[i] - v[i - 1]) == -32768) return false;  // 16 bits of magnitude
  return true;
}

template <typename Sink>
bool CodePortion(Sink& s, uint32_t id, const int16_t* v, uint32_t n, uint32_t* previousHigh) {
  switch (id) {
    case BundleBlockTypes:
    case BundleSubBlockTypes:
      if (!InRange(v, n, 0, 11)) return false;
      CodeBlockTypes(s, v, n);
      return true;
    case BundleColours:
      if (!InRange(v, n, 0, 255)) return false;
      CodeColours(s, v, n, previousHigh);
      return true;
    case BundlePatterns:
      if (!InRange(v, n, 0, 255)) return false;
      for (uint32_t i = 0; i < n; i++) s.Symbols(0, (uint32_t)v[i] & 15, 0, (uint32_t)v[i] >> 4);
      return true;
    case BundleXOffsets:
    case BundleYOffsets: {
      if (!InRange(v, n, -15, 15)) return false;
      bool fill = AllEqual(v, n, 0);
      s.Bits(fill ? 1 : 0, 1);
      if (fill) {
        s.Bits(0, 4);
      } else {
        for (uint32_t i = 0; i < n; i++) MagnitudeAndSign(s, v[i], 0);
      }
      return true;
    }
    case BundleIntraDC:
    case BundleInterDC:
      if (!DcCodable(v, n, id == BundleInterDC)) return false;
      CodeDc(s, v, n, id == BundleInterDC);
      return true;
    case BundleRuns: {
      if (!InRange(v, n, 0, 15)) return false;
      bool fill = AllEqual(v, n, 0);
      s.Bits(fill ? 1 : 0, 1);
      if (fill) {
        s.Bits(0, 4);
      } else {
        uint32_t i = 0;
        for (; i + 1 < n; i += 2) s.Symbols(0, (uint32_t)v[i], 0, (uint32_t)v[i + 1]);
        if (i < n) s.Symbol(0, (uint32_t)v[i]);
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

void WriteEmptyPortion(BitWriter& w, uint32_t countBits) { PutBits(w, 0, countBits); }

bool WritePortion(BitWriter& w, uint32_t id, const int16_t* values, uint32_t n,
                  uint32_t countBits, const SymbolCodeWrite* codes, uint32_t* previousHigh) {
  if (n == 0 || n >= (1u << countBits)) return false;
  PutBits(w, n, countBits);
  BitSink sink{w, codes};
  bool codable = CodePortion(sink, id, values, n, previousHigh);
  w = sink.w;
  return codable;
}

void CountPortion(uint32_t id, const int16_t* values, uint32_t n, uint32_t (*histograms)[16],
                  uint32_t* previousHigh) {
  CountSink sink{histograms};
  if (n > 0) CodePortion(sink, id, values, n, previousHigh);
}
