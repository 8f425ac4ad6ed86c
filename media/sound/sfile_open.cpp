// SFileOpen, SFileReset and SFileClose: the kinds probed in their fixed order, the start and end
// of the range, the delivered format; refilling the read buffer from whichever kind is open.
#include <string.h>

#include "media/sound/sfile_internal.h"

namespace {

const char kOpenFailed[] = "Error opening the audio input file.";

bool ExtensionIs(const char* name, const char* ext) {
  const char* e = HasExtension((char*)name);
  if (!e) return false;
  for (; *e && *ext; e++, ext++) {
    char c = *e >= 'a' && *e <= 'z' ? (char)(*e - 32) : *e;
    if (c != *ext) return false;
  }
  return *e == 0 && *ext == 0;
}

// The name with `ext` appended when it has no extension; false when that would not fit.
bool WithExtension(const char* name, const char* ext, char* out, size_t size) {
  size_t n = strlen(name);
  size_t add = HasExtension((char*)name) ? 0 : strlen(ext);
  if (n + add >= size) return false;
  memcpy(out, name, n);
  memcpy(out + n, ext, add);
  out[n + add] = 0;
  return true;
}

// A negative value -n is frame n: (n - 1) periods for a start, n for an end, in ms; n ms
// without video.
int64_t StartMs(int32_t v, uint32_t period) {
  if (v >= 0) return v;
  int64_t n = -(int64_t)v;
  return period ? (n - 1) * period / 100 : n;
}
int64_t EndMs(int32_t v, uint32_t period) {
  if (v >= 0) return v;
  int64_t n = -(int64_t)v;
  return period ? n * period / 100 : n;
}

void FreeRecord(SFileRecord* r) {
  memset(r, 0, sizeof(SFileRecord) + sizeof(SFileExtra));
  qelfree(r);
}

}  // namespace

void SFileReport(SFileRecord* r, const char* text, uint32_t kind) {
  if (r && r->callback) r->callback(text, (int32_t)kind);
}

uint64_t SFileApplyRange(SFileRecord* r, int64_t s, int64_t e) {
  if (s + e == 0) return 0;
  if (s < 0) s = 0;
  uint64_t fb = r->sourceFrameBytes;
  uint64_t perSecond = fb * r->sourceRate;
  uint64_t skip = perSecond * (uint64_t)s / 1000 / fb * fb;
  if (skip >= r->sourceBytes) return 0;
  r->sourceBytes -= skip;
  if (e >= s) {
    uint64_t limit = perSecond * (uint64_t)(e - s) / 1000 / fb * fb;
    if (r->sourceBytes > limit) r->sourceBytes = limit;
  }
  return skip;
}

extern "C" SFileRecord* QELAPI SFileOpen(const char* name, int32_t rate, int32_t bits,
                                         int32_t channels, int32_t start, int32_t end,
                                         int32_t track, uint32_t rawFormat, uint32_t skipLow,
                                         uint32_t skipHigh, StatusCallback callback) {
  if (!name) return nullptr;
  uint32_t bytes = (uint32_t)(sizeof(SFileRecord) + sizeof(SFileExtra));
  SFileRecord* r = (SFileRecord*)qelmalloc(bytes);
  if (!r) return nullptr;
  memset(r, 0, bytes);
  SFileExtra* x = SFileExtraOf(r);
  r->callback = callback;
  r->programFile = -1;

  char probe[sizeof r->name];
  // A name the record cannot hold would be opened cut: refused as unopenable.
  if (!WithExtension(name, ".wav", probe, sizeof probe)) {
    SFileReport(r, kOpenFailed, 2);
    FreeRecord(r);
    return nullptr;
  }
  strcpy(r->name, probe);

  // A list needs the list reader; while it is not part of the build a list cannot be opened.
  if (ExtensionIs(name, ".LST") && !SFileListReaderAvailable()) {
    FreeRecord(r);
    return nullptr;
  }

  bool opened = false, refused = false;
  uint64_t skip = (uint64_t)skipHigh << 32 | skipLow;
  if (SFileOpenWave(r, probe, rawFormat, skip)) {
    opened = true;
  } else {
    char other[sizeof r->name];
    if (WithExtension(name, ".ksx", other, sizeof other) &&
        SFileOpenKestrix(r, other, track, &refused)) {
      opened = true;
    } else if (!refused && WithExtension(name, ".ziv", other, sizeof other) &&
               SFileOpenMovie(r, other, track, &refused)) {
      opened = true;
    } else if (!refused && ExtensionIs(name, ".EXE") &&
               SFileOpenProgram(r, name, track, &refused)) {
      opened = true;
    } else if (!refused && WithExtension(name, ".avi", other, sizeof other) &&
               SFileOpenAvi(r, other, track)) {
      opened = true;
    } else if (!refused && WithExtension(name, ".mov", other, sizeof other) &&
               SFileOpenQuickTime(r, other, track)) {
      opened = true;
    }
  }
  if (!opened) {
    if (!refused) SFileReport(r, kOpenFailed, 2);
    SFileCloseSource(r);
    FreeRecord(r);
    return nullptr;
  }

  int64_t s = StartMs(start, x->framePeriod), e = EndMs(end, x->framePeriod);
  uint64_t skipped = SFileApplyRange(r, s, e);
  if (r->sourceKind == SFileWave) {
    r->dataStart += skipped;
  } else if (r->sourceKind == SFileAvi) {
    // The skip is whole sample frames: the stream is read from that many samples later.
    r->aviStartSample += (uint32_t)(skipped / r->sourceFrameBytes);
    r->aviSample = r->aviResetSample = r->aviStartSample;
  } else {
    r->discard = skipped;
    x->discardFirst = skipped;
    r->discardReset = (uint32_t)skipped;
  }
  SFileRewindSource(r);

  r->bytesLeft = r->sourceBytes;
  r->finished = r->sourceBytes == 0;
  r->outputRate = rate > 0 ? (uint32_t)rate : r->sourceRate;
  r->outputBits = bits == 8 || bits == 16 ? (uint32_t)bits : r->sourceBits;
  r->outputChannels = channels == 1 || channels == 2 ? (uint32_t)channels : r->sourceChannels;
  r->outputFrameBytes = r->outputBits * r->outputChannels / 8;
  return r;
}

bool SFileRefill(SFileRecord* r) {
  SFileExtra* x = SFileExtraOf(r);
  uint32_t fb = r->sourceFrameBytes;
  uint32_t leftover = r->readEnd - r->readPos;
  if (!r->readBuffer) {
    uint32_t capacity = r->readSize + fb;
    r->readBuffer = (uint8_t*)qelmalloc(capacity);
    if (!r->readBuffer) return false;
    x->capacity = capacity;
  } else if (r->readPos) {
    memmove(r->readBuffer, r->readBuffer + r->readPos, leftover);
  }
  r->readPos = 0;
  r->readEnd = leftover;
  while (r->readEnd < fb && r->bytesLeft > 0 && !x->sourceEnded) {
    uint64_t want = r->readSize > r->readEnd ? r->readSize - r->readEnd : 0;
    if (want > r->bytesLeft) want = r->bytesLeft;
    if (want == 0) want = fb;
    uint32_t got = SFileFetch(r, (uint32_t)want);
    if (got > r->bytesLeft) got = (uint32_t)r->bytesLeft;  // the end of the range
    r->readEnd += got;
    r->bytesLeft -= got;
    // A source that ends (a movie's last frame, a file shorter than it said) leaves what came.
    if (x->sourceEnded) r->bytesLeft = 0;
  }
  return r->readEnd >= fb;
}

extern "C" void QELAPI SFileReset(SFileRecord* r) {
  if (!r) return;
  SFileExtra* x = SFileExtraOf(r);
  r->readEnd = r->readPos = 0;
  SFileRewindSource(r);
  r->bytesLeft = r->sourceBytes;
  r->discard = x->discardFirst;
  r->finished = r->sourceBytes == 0;
  // The conversion starts over too, so a reset input delivers what it delivered after the open.
  x->sourceEnded = false;
  x->started = false;
  x->samplesMade = x->samplesRead = 0;
  r->outputSamples = r->sourceSamples = 0;
  r->nextLeft = r->nextRight = r->interpLeft = r->interpRight = r->stepLeft = r->stepRight = 0;
}

extern "C" void QELAPI SFileClose(SFileRecord* r) {
  if (!r) return;
  SFileCloseSource(r);
  qelfree(r->readBuffer);
  FreeRecord(r);
}
