// Portion codings. Each is written once, over a sink that either writes the bits or counts the
// symbols, so the counts that choose the code tables always describe what is written.
// The fill codings follow the writer's rules: BlockTypes, SubBlockTypes, Runs and the offsets
// use a fill only when every value is 0, Colours when every value is equal.
#include "encoder/video/portion_writer.h"

namespace {

struct BitSink {
  BitWriter& w;
  const SymbolCodeWrite* codes;
  void Bits(uint32_t value, uint32_t n) { PutBits(w, value, n); }
  void Symbol(uint32_t table, uint32_t s) { PutSymbol(w, codes[table], s); }
};

struct CountSink {
  uint32_t (*histograms)[16];
  void Bits(uint32_t, uint32_t) {}
  void Symbol(uint32_t table, uint32_t s) { histograms[table][s]++; }
};

bool AllEqual(const int16_t* v, uint32_t n, int32_t value) {
  for (uint32_t i = 0; i < n; i++)
    if (v[i] != value) return false;
  return true;
}

bool InRange(const int16_t* v, uint32_t n, int32_t low, int32_t high) {
  for (uint32_t i = 0; i < n; i++)
    if (v[i] < low || v[i] > high) return false;
  return true;
}

// A magnitude (as a symbol, or in `bits` bits) and, when it is not 0, a sign bit (1 negative).
template <typename Sink>
void MagnitudeAndSign(Sink& s, int32_t v, uint32_t bits) {
  uint32_t m = (uint32_t)(v < 0 ? -v : v);
  if (bits == 0) {
    s.Symbol(0, m);
  } else {
    s.Bits(m, bits);
  }
  if (m != 0) s.Bits(v < 0 ? 1 : 0, 1);
}

// Runs of the previous value (0 at the portion start) folded into the repeat codes 15 (32
// copies), 14 (12), 13 (8) and 12 (4), the last 1 to 4 copies as plain symbols.
template <typename Sink>
void SettleRun(Sink& s, uint32_t previous, uint32_t n) {
  for (; n > 32; n -= 32) s.Symbol(0, 15);
  for (; n >= 13; n -= 12) s.Symbol(0, 14);
  for (; n >= 9; n -= 8) s.Symbol(0, 13);
  for (; n >= 5; n -= 4) s.Symbol(0, 12);
  for (; n > 0; n--) s.Symbol(0, previous);
}

template <typename Sink>
void CodeBlockTypes(Sink& s, const int16_t* v, uint32_t n) {
  if (AllEqual(v, n, 0)) {
    s.Bits(1, 1);
    s.Bits(0, 4);
    return;
  }
  s.Bits(0, 1);
  uint32_t previous = 0, run = 0;
  for (uint32_t i = 0; i < n; i++) {
    if ((uint32_t)v[i] == previous) {
      run++;
      continue;
    }
    SettleRun(s, previous, run);
    run = 0;
    previous = (uint32_t)v[i];
    s.Symbol(0, previous);
  }
  SettleRun(s, previous, run);
}

template <typename Sink>
void CodeColours(Sink& s, const int16_t* v, uint32_t n, uint32_t* previousHigh) {
  bool fill = AllEqual(v, n, v[0]);
  s.Bits(fill ? 1 : 0, 1);
  uint32_t coded = fill ? 1 : n;
  for (uint32_t i = 0; i < coded; i++) {
    uint32_t high = (uint32_t)v[i] >> 4;
    s.Symbol(*previousHigh, high);
    s.Symbol(kColourLowTable, (uint32_t)v[i] & 15);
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
      for (uint32_t i = 0; i < n; i++) {
        s.Symbol(0, (uint32_t)v[i] & 15);
        s.Symbol(0, (uint32_t)v[i] >> 4);
      }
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
        for (uint32_t i = 0; i < n; i++) s.Symbol(0, (uint32_t)v[i]);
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
  return CodePortion(sink, id, values, n, previousHigh);
}

void CountPortion(uint32_t id, const int16_t* values, uint32_t n, uint32_t (*histograms)[16],
                  uint32_t* previousHigh) {
  CountSink sink{histograms};
  if (n > 0) CodePortion(sink, id, values, n, previousHigh);
}
