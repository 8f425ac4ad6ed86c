#include "encoder/video/run_fill.h"

#include <string.h>

#include "codec/video/tables.h"
#include "encoder/video/block_ops.h"

uint32_t ChooseRunScan(const uint8_t block[64]) { return Dsp().chooseRunScan(block); }

// Each scan scored pair by pair along its order.
uint32_t PlainChooseRunScan(const uint8_t block[64]) {
  uint32_t best = 0, bestScore = UINT32_MAX;
  for (uint32_t s = 0; s < 16; s++) {
    const uint8_t* scan = RunBlockScans[s];
    uint32_t score = 1;
    for (int p = 1; p < 64; p++) {
      int32_t d = (int32_t)block[scan[p]] - block[scan[p - 1]];
      score += (uint32_t)(d < 0 ? -d : d) + (d != 0 ? 1 : 0);
    }
    if (score < bestScore) {
      bestScore = score;
      best = s;
    }
  }
  return best;
}

void ScanBlock(const uint8_t block[64], uint32_t scan, uint8_t scanned[64]) {
  const uint8_t* order = RunBlockScans[scan & 15];
  for (int p = 0; p < 64; p++) scanned[p] = block[order[p]];
}

void UnscanBlock(const uint8_t scanned[64], uint32_t scan, uint8_t block[64]) {
  const uint8_t* order = RunBlockScans[scan & 15];
  for (int p = 0; p < 64; p++) block[order[p]] = scanned[p];
}

void RunFillCacheStart(RunFillCache* cache, const uint8_t values[64]) {
  for (uint32_t s = 0; s < 64; s++) {
    cache->limit[s] = (uint8_t)(64 - s < 16 ? 64 - s : 16);
    cache->length[s] = 1;
    cache->low[s] = cache->high[s] = values[s];
    cache->cut[s] = 0;  // not yet tried: any tolerance may lengthen it
    cache->sortedLength[s] = 0;
    cache->started[s] = 0;
  }
  cache->fill = 1;
  cache->tolerance = 0;
}

namespace {

inline uint32_t Median(const uint8_t* sorted, uint32_t n) {
  return n & 1 ? sorted[n / 2] : ((uint32_t)sorted[n / 2 - 1] + sorted[n / 2]) >> 1;
}

// Runs are short and many (at tolerance 0 nearly every value is one). A run of n values is
// written with two stores of 8, 4 or 2 bytes that overlap in its middle, never past its end: the
// runs behind it may be kept from an earlier fill. (A plain loop becomes a call to memset.)
inline void Fill(uint8_t* out, uint32_t value, uint32_t n) {
  uint64_t v = 0x0101010101010101ull * (uint8_t)value;
  if (n >= 8) {
    memcpy(out, &v, 8);
    memcpy(out + n - 8, &v, 8);
  } else if (n >= 4) {
    memcpy(out, &v, 4);
    memcpy(out + n - 4, &v, 4);
  } else if (n >= 2) {
    memcpy(out, &v, 2);
    memcpy(out + n - 2, &v, 2);
  } else {
    out[0] = (uint8_t)value;
  }
}

// Without a cache: each run grows value by value, keeping its minimum and maximum.
uint32_t FillAlone(const uint8_t values[64], uint32_t tolerance, uint8_t filled[64]) {
  uint32_t next = 256;
  for (uint32_t s = 0; s < 64;) {
    uint32_t low = values[s], high = values[s], n = 1;
    while (n < 16 && s + n < 64) {
      uint32_t v = values[s + n];
      uint32_t l = v < low ? v : low, h = v > high ? v : high;
      if (h - l > tolerance) {
        if (h - l < next) next = h - l;
        break;
      }
      low = l;
      high = h;
      n++;
    }
    uint8_t sorted[16];
    memcpy(sorted, values + s, n);
    SortBytes(sorted, n);
    Fill(filled + s, Median(sorted, n), n);
    s += n;
  }
  return next;
}

}  // namespace

uint32_t MedianRunFill(const uint8_t values[64], uint32_t tolerance, uint8_t filled[64],
                       RunFillCache* cache) {
  if (!cache) return FillAlone(values, tolerance, filled);
  if (tolerance < cache->tolerance) {  // the run lengths only ever grow: start them again
    for (uint32_t s = 0; s < 64; s++) {
      cache->length[s] = 1;
      cache->low[s] = cache->high[s] = values[s];
      cache->cut[s] = 0;
      cache->started[s] = 0;
    }
  }
  cache->tolerance = tolerance;
  uint32_t last = cache->fill++, now = last + 1;
  uint8_t* out = cache->filled;
  uint32_t next = 256;
  for (uint32_t s = 0; s < 64;) {
    uint32_t n = cache->length[s];
    if (cache->cut[s] > tolerance) {  // the run from s stays as it was
      if (cache->cut[s] < next) next = cache->cut[s];
      bool written = cache->started[s] == last;
      cache->started[s] = now;
      if (written) {
        s += n;
        continue;
      }
    } else {
      uint32_t limit = cache->limit[s], lo = cache->low[s], hi = cache->high[s];
      uint32_t cut = 256;
      while (n < limit) {
        uint32_t v = values[s + n];
        uint32_t l = v < lo ? v : lo, h = v > hi ? v : hi;
        if (h - l > tolerance) {
          cut = h - l;
          break;
        }
        lo = l;
        hi = h;
        n++;
      }
      if (cut < next) next = cut;
      cache->length[s] = (uint8_t)n;
      cache->low[s] = (uint8_t)lo;
      cache->high[s] = (uint8_t)hi;
      cache->cut[s] = (uint16_t)cut;
      cache->started[s] = now;
    }
    // Runs of one value and runs of up to three values need no sorting (most runs at the low
    // tolerances, and the first fills of every start).
    uint32_t low = cache->low[s], high = cache->high[s];
    if (low == high || n <= 3) {
      uint32_t median = n == 2 ? (low + high) >> 1
                        : n == 3 ? (uint32_t)values[s] + values[s + 1] + values[s + 2] - low - high
                                 : low;
      Fill(out + s, median, n);
      s += n;
      continue;
    }
    uint8_t* sorted = cache->sorted[s];
    uint32_t kept = cache->sortedLength[s];
    if (kept < n) {
      Dsp().insertSorted(sorted, kept, values + s + kept, n - kept);
      cache->sortedLength[s] = (uint8_t)n;
    } else if (kept > n) {
      uint8_t own[16];
      memcpy(own, values + s, n);
      SortBytes(own, n);
      Fill(out + s, Median(own, n), n);
      s += n;
      continue;
    }
    Fill(out + s, Median(sorted, n), n);
    s += n;
  }
  memcpy(filled, out, 64);
  return next;
}

void SplitRuns(const uint8_t v[64], RunSplit* split) {
  split->count = 0;
  split->lastSingle = false;
  uint32_t i = 0;
  while (i < 63) {
    uint32_t n = 1;
    bool repeat = v[i] == v[i + 1];
    if (repeat) {
      while (n < 16 && i + n < 64 && v[i + n] == v[i]) n++;
    } else {
      // A literal run takes each value that differs from the one after it; at the end of the
      // block the last value (which has none after it) joins a run that has room.
      while (n < 16 && i + n < 63 && v[i + n] != v[i + n + 1]) n++;
      if (n < 16 && i + n == 63) n++;
    }
    uint32_t k = split->count++;
    split->start[k] = (uint8_t)i;
    split->length[k] = (uint8_t)n;
    split->repeat[k] = repeat;
    i += n;
  }
  split->lastSingle = i == 63;
}

// The split of SplitRuns, counted as it goes (this runs for every tolerance of every block): a
// run at a time from the mask of equal neighbours, its length from the count of like bits.
uint32_t RunBlockCost(uint32_t colourCost, const uint8_t v[64], uint32_t runCost) {
  uint64_t equal = Dsp().equalNeighbours(v);
  uint32_t colours = 0, runs = 0, i = 0;
  while (i < 63) {
    uint32_t n;
    if (equal >> i & 1) {
      // Values i to i + k are equal, k the set bits from i on (bit 63 is clear, so i + k < 64).
      uint32_t k = (uint32_t)__builtin_ctzll(~(equal >> i));
      n = k + 1 < 16 ? k + 1 : 16;
      colours++;
    } else {
      // Each value that differs from the one after it, up to value 62.
      uint32_t k = (uint32_t)__builtin_ctzll((equal >> (i + 1)) | (1ull << (62 - i)));
      n = k + 1 < 16 ? k + 1 : 16;
      if (n < 16 && i + n == 63) n++;
      colours += n;
    }
    runs++;
    i += n;
  }
  if (i == 63) colours++;
  return colours * colourCost + runs * (runCost + 256);
}
