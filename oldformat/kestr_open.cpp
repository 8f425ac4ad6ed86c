// Opening and closing a Kestrix file. Every size and count of the header is checked against the
// bytes the source holds, in 64-bit arithmetic, before anything is allocated from it, so a
// damaged header fails cleanly and a cut file opens with its missing frames marked.
#include <string.h>

#include "include/qelutil.h"
#include "oldformat/kestr_internal.h"
#include "oldformat/kestr_io.h"
#include "oldformat/kestr_trace.h"
#include "oldformat/kestr_trees.h"

namespace {

char g_openError[64];

const uint32_t kPiece = 4096;
const uint64_t kUnknownSize = ~0ull;
// Without a file size to check against, counts are still held to what a real file could carry.
const uint64_t kMaxBlindFrames = 1u << 20;
const uint32_t kMaxRing = 1u << 30;
// In every mode, whatever the size of the source: the trees of four 16-bit code tables take far
// less than this, and a frame longer than the largest ring is taken for one past the end of the
// source, so every buffer sized from these words stays clear of 32-bit wrapping.
const uint64_t kMaxTrees = 1u << 24;
const uint32_t kMaxFrameBytes = kMaxRing;
// A source without a size is read whole only up to this much (and only as far as it goes).
const uint64_t kMaxBlindReadAll = kMaxRing;

// Fails the open: the trace and, without its line end, the text KestrOpenError gives.
bool Fail(const char* trace) {
  KestrTrace(trace);
  size_t n = strcspn(trace, "\r\n");
  if (n >= sizeof g_openError) n = sizeof g_openError - 1;
  memcpy(g_openError, trace, n);
  g_openError[n] = 0;
  return false;
}

// Reads the next `count` bytes of the source during the open; false when they are not all there.
bool OpenRead(KestrHandle* h, void* dst, uint64_t count) {
  if (h->memoryImage) {
    if (count > h->imageSize - h->imageCursor) return false;
    memcpy(dst, h->image + h->imageCursor, (size_t)count);
    h->imageCursor += count;
    return true;
  }
  if (count > 0xFFFFFFFFu) return false;
  return KestrRead(h, (uint8_t*)dst, (uint32_t)count) == count && !h->readError;
}

bool ValidMagic(const KestrHeader& hd) {
  return memcmp(hd.magic, "KSX2", 4) == 0 || memcmp(hd.magic, "KSX4", 4) == 0;
}

bool ReadHeader(KestrHandle* h, uint64_t available) {
  if (!OpenRead(h, &h->header, sizeof h->header) || !ValidMagic(h->header)) {
    return Fail("Wasn't a Kestrix file\r\n");
  }
  KestrHeader& hd = h->header;
  // The header is little-endian in the file; every word is taken through KestrLoad32.
  uint32_t* words = reinterpret_cast<uint32_t*>(&hd);
  for (size_t i = 1; i < sizeof hd / 4; i++) words[i] = KestrLoad32((const uint8_t*)&words[i]);
  uint64_t n = (uint64_t)hd.frames + (hd.fileFlags & KestrFlagRing);
  uint64_t tablesEnd = sizeof hd + 5 * n;
  bool blind = available == kUnknownSize;
  if (hd.width < 1 || hd.width > KestrMaxSide || hd.height < 1 || hd.height > KestrMaxSide ||
      hd.frames < 1 || hd.treesSize > kMaxTrees || (blind && n > kMaxBlindFrames) ||
      (!blind && (tablesEnd > available || hd.treesSize > available - tablesEnd))) {
    return Fail("Damaged Kestrix header\r\n");
  }
  h->storedFrames = (uint32_t)n;
  return true;
}

bool ReadTables(KestrHandle* h) {
  const uint32_t n = h->storedFrames;
  uint64_t bytes = 4ull * n + 8ull * (n + 1) + n + 4;
  if (bytes > 0xFFFF0000u) return Fail("Couldn't allocate track table\r\n");
  h->tables = qelmalloc((uint32_t)bytes);
  if (!h->tables) return Fail("Couldn't allocate track table\r\n");
  memset(h->tables, 0, (size_t)bytes);
  uint8_t* p = (uint8_t*)h->tables;
  h->offsets = (uint64_t*)p;
  h->sizes = (uint32_t*)(p + 8ull * (n + 1));
  h->types = p + 8ull * (n + 1) + 4ull * n;
  if (!OpenRead(h, h->sizes, 4ull * n) || !OpenRead(h, h->types, n)) {
    return Fail("Wasn't a Kestrix file\r\n");
  }
  for (uint32_t i = 0; i < n; i++) h->sizes[i] = KestrLoad32((const uint8_t*)&h->sizes[i]);
  h->offsets[0] = 0;
  for (uint32_t i = 0; i < n; i++) h->offsets[i + 1] = h->offsets[i] + (h->sizes[i] & ~3u);
  return true;
}

bool ReadTrees(KestrHandle* h) {
  uint32_t sizes[4];
  uint64_t work = KestrWorkHeaderSize();
  for (int k = 0; k < 4; k++) {
    sizes[k] = KestrNormaliseNodeSize(h->header.nodeSizes[k]);
    work += sizes[k];
  }
  h->work = (KestrWorkArea*)qelmalloc((uint32_t)work);
  if (!h->work) return Fail("Couldn't allocate Kestr structure\r\n");
  memset(h->work, 0, (size_t)work);
  uint32_t treesSize = h->header.treesSize;
  uint64_t scratchSize = ((uint64_t)treesSize + 4099) & ~3ull;
  if (scratchSize < 8192) scratchSize = 8192;
  uint8_t* scratch = (uint8_t*)qelmalloc((uint32_t)scratchSize);
  if (!scratch) return Fail("Couldn't allocate input buffer\r\n");
  bool ok = OpenRead(h, scratch + kPiece, treesSize);
  if (ok) ok = KestrUnpackTrees(scratch, treesSize, h->work, sizes);
  qelfree(scratch);
  return ok || Fail("Damaged Kestrix trees\r\n");
}

// The frames the source holds completely, given the bytes after the frame data offset. A size
// word past the bound ends them as the end of the source would.
void CountPresentFrames(KestrHandle* h, uint64_t dataAvailable) {
  uint32_t k = 0;
  while (k < h->storedFrames && (h->sizes[k] & ~3u) <= kMaxFrameBytes &&
         h->offsets[k + 1] <= dataAvailable) {
    k++;
  }
  h->presentFrames = k;
}

struct RateFigures {
  uint32_t largest;  // largest length of a present frame
  uint64_t total;    // sum of the present frames' size words as stored
  uint64_t peak;     // largest sum of one second's worth of consecutive size words
};

RateFigures MeasureRate(const KestrHandle* h, uint64_t framesPerSecond) {
  RateFigures r = {0, 0, 0};
  const uint32_t n = h->presentFrames;
  for (uint32_t i = 0; i < n; i++) {
    r.total += h->sizes[i];
    uint32_t length = h->sizes[i] & ~3u;
    if (length > r.largest) r.largest = length;
  }
  if ((uint64_t)n - 1 < framesPerSecond) {
    r.peak = r.total;
    return r;
  }
  // Windows of fps words starting at frames 1 to n - 1 - fps, slid along in one pass.
  const uint32_t fps = (uint32_t)framesPerSecond;
  uint64_t sum = 0;
  for (uint32_t i = 1; i <= fps; i++) sum += h->sizes[i];
  for (uint32_t s = 1; s + fps <= n - 1; s++) {
    if (s > 1) sum += (uint64_t)h->sizes[s + fps - 1] - h->sizes[s - 1];
    if (sum > r.peak) r.peak = sum;
  }
  return r;
}

uint32_t RingSize(const KestrHeader& hd, const RateFigures& r, int32_t ioSize) {
  uint64_t c;
  if (ioSize == -1) {
    c = hd.frameTime == 0 ? 0x3000 : r.peak;
    if (c > r.total / 4) c = r.total / 4;
    if (c < 0x3000) c = 0x3000;
  } else {
    c = ioSize > 0 ? (uint32_t)ioSize : 0;
  }
  c = (c + kPiece - 1) & ~(uint64_t)(kPiece - 1);
  if (c < 8192) c = 8192;
  if (c > kMaxRing) c = kMaxRing;
  return (uint32_t)c;
}

bool SetUpReading(KestrHandle* h, uint32_t flags, int32_t ioSize, bool blind) {
  const uint64_t dataBytes = h->offsets[h->presentFrames];
  uint64_t ft = KestrFrameTime100k(h->header.frameTime);
  uint64_t fps = ft ? 100000 / ft : 100000;
  if (fps < 1) fps = 1;
  RateFigures rate = MeasureRate(h, fps);
  uint32_t ring = 0;
  bool readAll = (flags & KestrOpenReadAll) || h->memoryImage;
  if (!readAll) {
    ring = RingSize(h->header, rate, ioSize);
    readAll = rate.total * 4 / 5 <= ring;
  }
  if (h->memoryImage) {
    h->readAll = 1;
    h->frameBuffer = const_cast<uint8_t*>(h->image + h->imageCursor);
    h->framePtr = h->frameBuffer;
    return true;
  }
  if (readAll) {
    if (dataBytes > 0xFFFFFFFFu - 64 || (blind && dataBytes > kMaxBlindReadAll)) {
      return Fail("Couldn't allocate I/O buffer\r\n");
    }
    h->frameBuffer = (uint8_t*)qelmalloc((uint32_t)dataBytes + 8);
    if (!h->frameBuffer) return Fail("Couldn't allocate I/O buffer\r\n");
    h->readAll = 1;
    // A source that ends early (a pipe of a cut file, a read error) keeps the frames it gave
    // whole; the rest are missing, never decoded from bytes that were not read.
    uint32_t got = KestrRead(h, h->frameBuffer, (uint32_t)dataBytes);
    if (got < dataBytes) {
      h->readError = 0;
      CountPresentFrames(h, got);
      if (h->presentFrames == 0) return Fail("The Kestrix file holds no complete frame\r\n");
    }
    if (h->ownsFile) PlatFileClose(h->file);
    h->file = PLAT_NO_FILE;
    h->ownsFile = 0;
    h->framePtr = h->frameBuffer;
    return true;
  }
  h->ringBase = (uint8_t*)qelmalloc(ring + kPiece);
  h->frameBuffer = (uint8_t*)qelmalloc(rate.largest + 8);
  if (!h->ringBase || !h->frameBuffer) return Fail("Couldn't allocate I/O buffer\r\n");
  h->ringSize = ring;
  h->ringRead = h->ringWrite = h->ringBase;
  h->ringLimit = h->ringBase + ring;
  KestrAlignRing(h, h->frameDataOffset);
  uint32_t length = h->sizes[0] & ~3u;
  h->framePtr = KestrRead(h, h->frameBuffer, length) == length ? h->frameBuffer : nullptr;
  return true;
}

void ApplyOutputMode(KestrHandle* h, uint32_t flags) {
  uint32_t& ff = h->header.fileFlags;
  switch (flags & KestrOpenPlain) {
    case KestrOpenInterlaced: ff = (ff & ~6u) | KestrFlagInterlaced; break;
    case KestrOpenDoubled: ff = (ff & ~6u) | KestrFlagDoubled; break;
    case KestrOpenPlain: ff &= ~6u; break;
  }
  uint32_t mode = KestrLineMode(ff);
  if (mode == KestrFlagInterlaced) h->openFlags |= KestrOpenInterlaced;
  if (mode == KestrFlagDoubled) h->openFlags |= KestrOpenDoubled;
  if (mode == KestrFlagInterlaced || mode == KestrFlagDoubled) h->header.height *= 2;
}

// Frees what the handle owns and closes a file it opened; the record itself stays.
void Release(KestrHandle* h) {
  KestrFreeTrackDecoders(h);
  if (h->ownsFile && h->file != PLAT_NO_FILE) PlatFileClose(h->file);
  h->file = PLAT_NO_FILE;
  KestrFreeOutput(h);
  qelfree(h->work);
  qelfree(h->tables);
  if (!h->memoryImage) qelfree(h->frameBuffer);
  qelfree(h->ringBase);
}

KestrHandle* Open(const void* source, uint32_t flags, int32_t ioSize, uint64_t imageSize) {
  KestrTraceInit();
  g_openError[0] = 0;
  if (!source) return nullptr;
  const bool memory = (flags & KestrOpenImage) != 0;
  PlatFile file = PLAT_NO_FILE;
  bool owns = false;
  uint64_t start = 0;
  KestrHandle* record = nullptr;
  if (memory) {
    // nothing to open
  } else if (flags & KestrOpenHandle) {
    if (flags & KestrOpenCallerRecord) {
      record = (KestrHandle*)const_cast<void*>(source);
      int32_t word;
      memcpy(&word, record, sizeof word);
      file = (PlatFile)(intptr_t)word;
    } else {
      file = (PlatFile)(intptr_t)source;
    }
    KestrTraceNumber("KestrOpen - file handle: ", (int64_t)file);
    if (file != PLAT_NO_FILE && !PlatFileTell(file, &start)) file = PLAT_NO_FILE;
  } else {
    KestrTraceText("KestrOpen - file: ", (const char*)source);
    file = PlatFileOpen((const char*)source, PlatOpenRead);
    owns = true;
  }
  if (!memory && file == PLAT_NO_FILE) {
    Fail("Couldn't open the Kestrix file\r\n");
    return nullptr;
  }

  KestrHandle* h = record ? record : (KestrHandle*)qelmalloc(sizeof(KestrHandle));
  if (!h) {
    Fail("Couldn't allocate Kestr structure\r\n");
    if (owns) PlatFileClose(file);
    return nullptr;
  }
  memset(h, 0, sizeof *h);
  h->callerRecord = record != nullptr;
  h->file = file;
  h->ownsFile = owns;
  h->memoryImage = memory;
  h->image = memory ? (const uint8_t*)source : nullptr;
  h->imageSize = imageSize;
  h->startOffset = start;
  h->position = start;
  h->lastPaletteFrame = -1;

  uint64_t available = kUnknownSize;
  uint64_t fileSize = 0;
  if (memory) {
    available = imageSize;
  } else if (PlatFileSize(file, &fileSize)) {
    available = fileSize > start ? fileSize - start : 0;
  }

  bool ok = ReadHeader(h, available) && ReadTables(h) && ReadTrees(h);
  if (ok) {
    uint64_t dataStart = sizeof(KestrHeader) + 5ull * h->storedFrames + h->header.treesSize;
    h->frameDataOffset = start + dataStart;
    CountPresentFrames(h, available == kUnknownSize ? kUnknownSize : available - dataStart);
    ok = h->presentFrames > 0 || Fail("The Kestrix file holds no complete frame\r\n");
  }
  ok = ok && SetUpReading(h, flags, ioSize, available == kUnknownSize);
  if (!ok) {
    Release(h);
    bool caller = h->callerRecord;
    memset(h, 0, sizeof *h);
    if (!caller) qelfree(h);
    return nullptr;
  }
  KestrPrepareFrame(h);
  h->openFlags = flags & (KestrOpenImage | KestrOpenReadAll | KestrOpenHandle | KestrOpenCallerRecord);
  if (h->memoryImage) h->openFlags |= KestrOpenReadAll;
  if (flags & KestrOpenFillRing) {
    while (KestrReadAheadStep(h)) {
    }
  }
  ApplyOutputMode(h, flags);
  KestrTraceNumber("KestrOpen returned: ", (int64_t)(intptr_t)h);
  return h;
}

}  // namespace

KestrHandle* KestrOpen(const void* source, uint32_t flags, int32_t ioSize) {
  // An image without its size could not be bounded; KestrOpenMemory takes both.
  if (flags & KestrOpenImage) {
    Fail("A memory image needs its size\r\n");
    return nullptr;
  }
  return Open(source, flags, ioSize, 0);
}

KestrHandle* KestrOpenMemory(const void* image, uint64_t size, uint32_t flags) {
  flags &= ~(KestrOpenHandle | KestrOpenCallerRecord);
  return Open(image, flags | KestrOpenImage | KestrOpenReadAll, 0, size);
}

const char* KestrOpenError() { return g_openError; }

uint32_t KestrFrameState(const KestrHandle* h) { return h ? h->state : 0; }

void KestrClose(KestrHandle* h) {
  KestrTraceNumber("KestrClose: ", (int64_t)(intptr_t)h);
  if (!h) return;
  Release(h);
  KestrFreeSoundScratch();
  bool caller = h->callerRecord;
  memset(h, 0, sizeof *h);
  if (!caller) qelfree(h);
}
