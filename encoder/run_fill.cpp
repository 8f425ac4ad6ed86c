/*
 * Turns an 8-bit 64-value block into a line of values along one of 16 scans, levels that line into
 * runs of up to 16, and prices the result. A scan is chosen by how little neighbouring values
 * change, and the block is then reordered by it. Filling and costing work on values already in
 * scan order, and unscanning with the same scan number puts them back.
 */
#include "encoder/run_fill.h"

#include <string.h>

#include "codec/tables.h"
#include "encoder/block_ops.h"

uint32_t ChooseRunScan(const uint8_t block[64]) {
  uint32_t best = 0, bestScore = UINT32_MAX;
  for (uint32_t s = 0; s < 16; s++) {
    const uint8_t* scan = RunBlockScans[s];
    uint32_t score = 1;
    for (int p = 1; p < 64; p++) {
      int32_t d = (int32_t)block[scan[p]] - block[scan[p - 1]];
      score += (uint32_t)(d < 0 ? -d : d) + (d != 0 ? 1 : 0);
    }
    // On a tie the lowest scan number stays, because only a strictly smaller score replaces it.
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

// Clearing the lengths is enough, since a run has at least one value and so never matches 0.
// Needed whenever the values change: entries are matched by start and length only.
void RunFillCacheClear(RunFillCache* cache) { memset(cache->length, 0, sizeof cache->length); }

uint32_t MedianRunFill(const uint8_t values[64], uint32_t tolerance, uint8_t filled[64],
                       RunFillCache* cache) {
  uint32_t next = 256;
  for (uint32_t s = 0; s < 64;) {
    uint32_t low = values[s], high = values[s], n = 1;
    while (n < 16 && s + n < 64) {
      uint32_t v = values[s + n];
      uint32_t l = v < low ? v : low, h = v > high ? v : high;
      if (h - l > tolerance) {
        // The smallest spread that stopped a run is returned: any tolerance from the current one
        // up to just below it gives the same runs. 256 means no run was stopped by its spread.
        if (h - l < next) next = h - l;
        break;
      }
      low = l;
      high = h;
      n++;
    }
    uint32_t fill;
    if (cache && cache->length[s] == n) {
      fill = cache->fill[s];
    } else {
      uint8_t sorted[16];
      memcpy(sorted, values + s, n);
      SortBytes(sorted, n);
      // An even count takes the mean of the middle two, rounded down: 3, 4, 8, 9 gives 6.
      fill = n & 1 ? sorted[n / 2] : ((uint32_t)sorted[n / 2 - 1] + sorted[n / 2]) >> 1;
      if (cache) {
        cache->length[s] = (uint8_t)n;
        cache->fill[s] = (uint8_t)fill;
      }
    }
    memset(filled + s, (int)fill, n);
    s += n;
  }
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
  // A run ending at position 62 leaves the last value outside every run, even if it equals its
  // neighbour.
  split->lastSingle = i == 63;
}

uint32_t RunBlockCost(uint32_t colourCost, const uint8_t values[64], uint32_t runCost) {
  RunSplit split;
  SplitRuns(values, &split);
  uint32_t cost = 0;
  for (uint32_t k = 0; k < split.count; k++)
    cost += (split.repeat[k] ? colourCost : split.length[k] * colourCost) + runCost + 256;
  if (split.lastSingle) cost += colourCost;
  return cost;
}
