/*
 * Expands a track's sample table atoms into arrays and answers look-ups on them by binary search
 * and subtraction. QtReadSampleTable runs its readers in a fixed order, because the chunk runs are
 * checked against the sample and chunk counts stored before them, and the time runs against the
 * sample count. The running totals carry one closing entry, so the extent of item i is entry i + 1
 * minus entry i, even for the last one. The look-ups check no index themselves and rely on a table
 * that was read successfully.
 */
#include "media/quicktime/qt_tables.h"

#include <string.h>

#include "include/qelutil.h"
#include "media/quicktime/qt_bytes.h"

namespace {

// Tables come from the movie's header, which is itself bounded, so a much larger request can
// only come from a damaged count: refused before the allocator sees it.
const uint64_t kMaxTableBytes = 1u << 30;

// The last index i below n with a[i] <= v (0 when none); a rises.
template <typename T>
uint32_t LastAtOrBefore(const T* a, uint32_t n, uint64_t v) {
  // With equal entries the last one wins: in {0, 5, 5, 9} a search for 5 moves lo to 2, then hi to
  // 3, and returns 2.
  uint32_t lo = 0, hi = n;  // answer in [lo, hi)
  while (hi - lo > 1) {
    uint32_t mid = lo + (hi - lo) / 2;
    if ((uint64_t)a[mid] <= v) lo = mid;
    else hi = mid;
  }
  return lo;
}

bool ReadSizes(QtSpan stbl, QtSampleTable* t) {
  QtAtom a;
  if (QtFindChild(stbl, QtTag("stsz"), &a)) {
    if (a.body.size < 12) return false;
    uint32_t common = QtBe32(a.body.data + 4);
    uint32_t count = QtBe32(a.body.data + 8);
    t->sampleCount = count;
    t->constantSize = common;
    // With a common size, or no samples, sizeStart stays null and BytesBetween multiplies by
    // constantSize instead.
    if (common != 0 || count == 0) return true;
    if ((uint64_t)count * 4 > a.body.size - 12) return false;
    t->sizeStart = (uint64_t*)QtAllocArray((uint64_t)count + 1, 8);
    if (!t->sizeStart) return false;
    uint64_t sum = 0;
    for (uint32_t i = 0; i < count; i++) {
      t->sizeStart[i] = sum;
      sum += QtBe32(a.body.data + 12 + 4 * (uint64_t)i);
    }
    t->sizeStart[count] = sum;
    return true;
  }
  if (!QtFindChild(stbl, QtTag("stz2"), &a) || a.body.size < 12) return false;
  uint32_t field = a.body.data[7];
  uint32_t count = QtBe32(a.body.data + 8);
  if (field != 4 && field != 8 && field != 16) return false;
  t->sampleCount = count;
  if (count == 0) return true;
  // Rounded up to whole bytes: three 4-bit sizes are 12 bits and need 2 bytes.
  if (((uint64_t)count * field + 7) / 8 > a.body.size - 12) return false;
  t->sizeStart = (uint64_t*)QtAllocArray((uint64_t)count + 1, 8);
  if (!t->sizeStart) return false;
  const uint8_t* p = a.body.data + 12;
  uint64_t sum = 0;
  for (uint32_t i = 0; i < count; i++) {
    t->sizeStart[i] = sum;
    uint32_t v;
    // Two 4-bit sizes share a byte, high half first: 0x5A gives 5 for sample 0 and 10 for sample
    // 1.
    if (field == 16) v = QtBe16(p + 2 * (uint64_t)i);
    else if (field == 8) v = p[i];
    else v = (i & 1) ? p[i / 2] & 15 : p[i / 2] >> 4;
    sum += v;
  }
  t->sizeStart[count] = sum;
  return true;
}

bool ReadChunkOffsets(QtSpan stbl, QtSampleTable* t) {
  QtAtom a;
  uint32_t width;
  // The 32-bit table wins when both are present.
  if (QtFindChild(stbl, QtTag("stco"), &a)) width = 4;
  else if (QtFindChild(stbl, QtTag("co64"), &a)) width = 8;
  else return false;
  if (a.body.size < 8) return false;
  uint32_t count = QtBe32(a.body.data + 4);
  if ((uint64_t)count * width > a.body.size - 8) return false;
  t->chunkCount = count;
  if (count == 0) return true;
  t->chunkOffset = (uint64_t*)QtAllocArray(count, 8);
  if (!t->chunkOffset) return false;
  const uint8_t* p = a.body.data + 8;
  for (uint32_t i = 0; i < count; i++)
    t->chunkOffset[i] = width == 4 ? QtBe32(p + 4 * (uint64_t)i) : QtBe64(p + 8 * (uint64_t)i);
  return true;
}

// Runs of chunks with the same number of samples, each from its first chunk (from 1) to the next
// run's; the totals must reach the sample count (surplus chunks hold nothing).
bool ReadChunkRuns(QtSpan stbl, QtSampleTable* t) {
  QtAtom a;
  if (!QtFindChild(stbl, QtTag("stsc"), &a) || a.body.size < 8) return false;
  uint32_t runs = QtBe32(a.body.data + 4);
  if ((uint64_t)runs * 12 > a.body.size - 8) return false;
  t->chunkFirstSample = (uint32_t*)QtAllocArray((uint64_t)t->chunkCount + 1, 4);
  if (!t->chunkFirstSample) return false;
  // Without chunks there may be no samples either; the single entry still serves as the closing
  // one.
  if (t->chunkCount == 0) {
    t->chunkFirstSample[0] = 0;
    return t->sampleCount == 0;
  }
  if (runs == 0) return false;
  const uint8_t* p = a.body.data + 8;
  uint64_t total = 0;
  uint32_t chunk = 0;  // chunks filled so far
  for (uint32_t r = 0; r < runs && chunk < t->chunkCount; r++) {
    uint32_t first = QtBe32(p + 12 * (uint64_t)r);
    uint32_t perChunk = QtBe32(p + 12 * (uint64_t)r + 4);
    uint32_t description = QtBe32(p + 12 * (uint64_t)r + 8);
    if (first != chunk + 1) return false;  // the first run starts at chunk 1, each one rises
    if (r == 0) t->descriptionIndex = description;
    else if (description != t->descriptionIndex) return false;
    // The last run reaches to the last chunk. With 5 chunks, 10 samples and runs of 3 from chunk 1
    // and 2 from chunk 3, chunkFirstSample becomes 0, 3, 6, 8, 10 and the closing 10, so the fifth
    // chunk is empty.
    uint32_t end = t->chunkCount;
    if (r + 1 < runs) {
      uint32_t next = QtBe32(p + 12 * (uint64_t)(r + 1));
      if (next <= first) return false;
      if (next - 1 < end) end = next - 1;
    }
    for (; chunk < end; chunk++) {
      // Capped at the sample count, so that surplus chunks start at the end and span no samples.
      t->chunkFirstSample[chunk] = (uint32_t)(total < t->sampleCount ? total : t->sampleCount);
      total += perChunk;
    }
  }
  if (chunk < t->chunkCount || total < t->sampleCount) return false;
  t->chunkFirstSample[t->chunkCount] = t->sampleCount;
  return true;
}

// Time runs of equal sample durations; samples past the sample count are ignored.
bool ReadTimes(QtSpan stbl, QtSampleTable* t) {
  QtAtom a;
  if (!QtFindChild(stbl, QtTag("stts"), &a) || a.body.size < 8) return false;
  uint32_t runs = QtBe32(a.body.data + 4);
  if ((uint64_t)runs * 8 > a.body.size - 8) return false;
  t->runFirstSample = (uint32_t*)QtAllocArray((uint64_t)runs + 1, 4);
  t->runStartTime = (uint64_t*)QtAllocArray((uint64_t)runs + 1, 8);
  t->runDelta = (uint32_t*)QtAllocArray((uint64_t)runs + 1, 4);
  if (!t->runFirstSample || !t->runStartTime || !t->runDelta) return false;
  const uint8_t* p = a.body.data + 8;
  uint32_t kept = 0, sample = 0;
  uint64_t time = 0;
  for (uint32_t r = 0; r < runs && sample < t->sampleCount; r++) {
    uint32_t count = QtBe32(p + 8 * (uint64_t)r);
    uint32_t delta = QtBe32(p + 8 * (uint64_t)r + 4);
    if (count > t->sampleCount - sample) count = t->sampleCount - sample;
    // Empty runs are dropped, so runFirstSample strictly rises and each kept run holds at least
    // one sample.
    if (count == 0) continue;
    // Tested by division before the product is added, since the sum itself could wrap.
    if (delta != 0 && count > (UINT64_MAX - time) / delta) return false;
    t->runFirstSample[kept] = sample;
    t->runStartTime[kept] = time;
    t->runDelta[kept] = delta;
    kept++;
    sample += count;
    time += (uint64_t)count * delta;
  }
  if (sample < t->sampleCount) return false;
  t->timeRuns = kept;
  // The closing entry lets QtSampleAtTime find a run's last sample from the next run's first.
  t->runFirstSample[kept] = sample;
  t->runStartTime[kept] = time;
  t->mediaDuration = time;
  return true;
}

// Bytes of the samples [from, to).
uint64_t BytesBetween(const QtSampleTable* t, uint32_t from, uint32_t to) {
  // Comes first because unitBytes overrides both kinds of size from the file. The caller keeps
  // from <= to <= sampleCount.
  if (t->unitBytes) return (uint64_t)(to - from) * t->unitBytes;
  if (t->sizeStart) return t->sizeStart[to] - t->sizeStart[from];
  return (uint64_t)(to - from) * t->constantSize;
}

}  // namespace

void* QtAllocArray(uint64_t count, uint32_t elemSize) {
  // The limit also keeps the product within the 32-bit size passed on below.
  if (count == 0 || count * elemSize > kMaxTableBytes) return nullptr;
  return qelmalloc((uint32_t)(count * elemSize));
}

// The table is zeroed without freeing, so it must not own arrays on entry. After a failure, arrays
// already allocated stay in it for QtFreeSampleTable.
bool QtReadSampleTable(QtSpan stbl, QtSampleTable* t) {
  memset(t, 0, sizeof *t);
  return ReadSizes(stbl, t) && ReadChunkOffsets(stbl, t) && ReadChunkRuns(stbl, t) &&
         ReadTimes(stbl, t);
}

void QtFreeSampleTable(QtSampleTable* t) {
  qelfree(t->sizeStart);
  qelfree(t->chunkOffset);
  qelfree(t->chunkFirstSample);
  qelfree(t->runFirstSample);
  qelfree(t->runStartTime);
  qelfree(t->runDelta);
  memset(t, 0, sizeof *t);
}

bool QtChunksInside(const QtSampleTable* t, uint64_t fileSize) {
  for (uint32_t c = 0; c < t->chunkCount; c++) {
    uint64_t bytes = BytesBetween(t, t->chunkFirstSample[c], t->chunkFirstSample[c + 1]);
    // An empty chunk reads nothing, so its offset may point anywhere.
    if (bytes == 0) continue;
    // Subtracting avoids a sum that could wrap: 200 bytes at offset 900 of a 1000-byte file exceed
    // the 100 left.
    if (t->chunkOffset[c] > fileSize || bytes > fileSize - t->chunkOffset[c]) return false;
  }
  return true;
}

uint64_t QtSampleSize(const QtSampleTable* t, uint32_t s) { return BytesBetween(t, s, s + 1); }

uint32_t QtChunkOfSample(const QtSampleTable* t, uint32_t s) {
  // Chunks without samples share their first sample with the next one; the last chunk starting
  // at or before s is the one that holds it.
  return LastAtOrBefore(t->chunkFirstSample, t->chunkCount, s);
}

// The chunk's offset plus the bytes of the samples before s in that chunk; samples of a chunk lie
// back to back.
uint64_t QtSampleOffset(const QtSampleTable* t, uint32_t s) {
  uint32_t c = QtChunkOfSample(t, s);
  return t->chunkOffset[c] + BytesBetween(t, t->chunkFirstSample[c], s);
}

// With 4 samples of 10 and then 3 of 20, sample 5 is in the run starting at sample 4 and time 40,
// so its time is 40 + 1 * 20 = 60.
uint64_t QtSampleTime(const QtSampleTable* t, uint32_t s) {
  uint32_t r = LastAtOrBefore(t->runFirstSample, t->timeRuns, s);
  return t->runStartTime[r] + (uint64_t)(s - t->runFirstSample[r]) * t->runDelta[r];
}

uint32_t QtSampleAtTime(const QtSampleTable* t, uint64_t time) {
  if (t->sampleCount == 0) return 0;
  if (time >= t->mediaDuration) return t->sampleCount - 1;
  // Runs of zero duration share their start time with the next run, and the search takes the later
  // one. In the example at QtSampleTime, time 75 falls in the second run and gives 4 + 35 / 20 =
  // sample 5.
  uint32_t r = LastAtOrBefore(t->runStartTime, t->timeRuns, time);
  uint32_t last = t->runFirstSample[r + 1] - 1;
  if (t->runDelta[r] == 0) return last;
  uint64_t s = t->runFirstSample[r] + (time - t->runStartTime[r]) / t->runDelta[r];
  return s > last ? last : (uint32_t)s;
}
