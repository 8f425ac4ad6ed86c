// The FLC writer: header, one frame chunk per frame with the cheapest of delta, byte runs and
// plain copy, the ring frame back to the first frame, and the header completed at close.
#include <string.h>

#include "media/flic/flic_format.h"
#include "util/qelfile_internal.h"

namespace {

using namespace flic;

// The header's frame count is 16 bits; the ring frame comes on top of the counted frames.
const int32_t kMaxFrames = 0xFFFF;

void FreeWriter(FlicWriter* w) {
  memset(w, 0, sizeof *w);
  qelfree(w);
}

// Writes one subchunk header and its data.
void PutSubchunk(QelFileHandle* f, uint16_t type, const uint8_t* data, uint32_t size) {
  uint8_t h[kSubchunkHeaderSize];
  Put32(h, kSubchunkHeaderSize + size);
  Put16(h + 4, type);
  QelFilePutNB(f, h, sizeof h);
  QelFilePutNB(f, data, size);
}

// Chooses the pixel subchunk of a frame; type 0 when the frame equals the previous one.
uint16_t ChoosePixels(FlicWriter* w, const uint8_t* pixels, const uint8_t** data, uint32_t* size) {
  uint32_t s = (uint32_t)w->width * (uint32_t)w->height;
  *data = w->work;
  memset(w->work, 0, s);
  if (w->framesWritten > 0) {
    if (memcmp(pixels, w->previous, s) == 0) return 0;
    bool byteDelta = w->width == kByteDeltaWidth && w->height == kByteDeltaHeight;
    uint32_t n = byteDelta
                     ? EncodeByteDelta(pixels, w->previous, w->width, w->height, w->work, kByteDeltaLimit)
                     : EncodeWordDelta(pixels, w->previous, w->width, w->height, w->work, s);
    if (n) {
      *size = n;
      return byteDelta ? kDeltaFli : kDeltaFlc;
    }
  }
  uint32_t n = EncodeByteRun(pixels, w->width, w->height, w->work, s);
  if (n) {
    *size = n;
    return kByteRun;
  }
  *data = pixels;
  *size = s;
  return kCopy;
}

void PutFrame(FlicWriter* w, const uint8_t* pixels, const uint8_t* palette) {
  QelFileHandle* f = w->file;
  if (f->writeError) w->error = 1;
  uint8_t pal[1024];
  uint32_t palSize = 0;
  if (palette) {
    palSize = EncodePalette(palette, w->previousPalette, w->framesWritten == 0, pal);
    if (palSize) memcpy(w->previousPalette, palette, 768);
  }
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  uint16_t type = ChoosePixels(w, pixels, &data, &size);
  uint32_t chunk = kFrameHeaderSize;
  uint32_t count = 0;
  if (palSize) chunk += kSubchunkHeaderSize + palSize, count++;
  if (type) chunk += kSubchunkHeaderSize + size, count++;
  uint8_t h[kFrameHeaderSize] = {};
  Put32(h, chunk);
  Put16(h + 4, kFrameType);
  Put16(h + 6, count);
  QelFilePutNB(f, h, sizeof h);
  if (palSize) PutSubchunk(f, kColor256, pal, palSize);
  if (type) PutSubchunk(f, type, data, size);
  uint32_t s = (uint32_t)w->width * (uint32_t)w->height;
  if (w->framesWritten == 0) {
    memcpy(w->first, pixels, s);
    memcpy(w->firstPalette, w->previousPalette, 768);
    w->secondFrame = QelFileGetPos(f);
  }
  memcpy(w->previous, pixels, s);
  w->framesWritten++;
  if (f->writeError) w->error = 1;
}

}  // namespace

extern "C" FlicWriter* QELAPI QelOFlicCreate(const char* name, int32_t width, int32_t height,
                                              int32_t speed) {
  if (!name || width <= 0 || height <= 0 || (width & 1) || width > 0xFFFF || height > 0xFFFF) {
    return nullptr;
  }
  // Three frame buffers beside the record, in one 32-bit block.
  uint64_t s = (uint64_t)width * (uint64_t)height;
  if (3 * s + sizeof(FlicWriter) > 0xF0000000u) return nullptr;
  char full[1024];
  size_t n = strlen(name);
  if (n + 5 > sizeof full) return nullptr;
  memcpy(full, name, n + 1);
  if (!HasExtension(full)) memcpy(full + n, ".flc", 5);

  uint8_t h[kHeaderSize] = {};
  Put16(h + kOffType, kTypeFlc);
  Put16(h + kOffWidth, (uint32_t)width);
  Put16(h + kOffHeight, (uint32_t)height);
  Put16(h + kOffDepth, 8);
  Put16(h + kOffFlags, 3);
  Put32(h + kOffSpeed, (uint32_t)(speed < 0 ? speed / -100 : speed));
  Put32(h + kOffFineTime, (uint32_t)(speed < 0 ? speed : 0));
  bool vga = width == kByteDeltaWidth && height == kByteDeltaHeight;
  Put16(h + kOffAspectX, vga ? 6 : 1);
  Put16(h + kOffAspectY, vga ? 5 : 1);
  Put32(h + kOffFirstFrame, kHeaderSize);

  uint8_t *previous = nullptr, *first = nullptr, *work = nullptr;
  BatchAlloc((void**)&previous, (uint32_t)s);
  BatchAlloc((void**)&first, (uint32_t)s);
  BatchAlloc((void**)&work, (uint32_t)s);
  FlicWriter* w = (FlicWriter*)BatchAllocCommit(sizeof(FlicWriter));
  if (!w) return nullptr;
  QelFileHandle* f = QelFileCreate((int32_t)kFileBuffer, full);
  if (!f) {
    qelfree(w);
    return nullptr;
  }
  QelFilePutNB(f, h, sizeof h);
  QelFileFlush(f, 0);
  if (f->writeError) {
    QelFileClose(f);
    qelfree(w);
    return nullptr;
  }
  memset(w, 0, sizeof *w);
  w->file = f;
  w->width = width;
  w->height = height;
  w->previous = previous;
  w->first = first;
  w->work = work;
  memset(previous, 0, (size_t)s);
  memset(first, 0, (size_t)s);
  return w;
}

extern "C" int32_t QELAPI QelOFlicPutNext(FlicWriter* w, const uint8_t* pixels, const uint8_t* palette) {
  if (!w || !pixels) return 0;
  // A frame past what the header can count is refused rather than written and lost.
  if (w->framesWritten >= kMaxFrames) {
    w->error = 1;
    return 0;
  }
  PutFrame(w, pixels, palette);
  return w->error ? 0 : 1;
}

extern "C" uint32_t QELAPI QelOFlicClose(FlicWriter* w) {
  if (!w) return 0;
  QelFileHandle* f = w->file;
  int32_t frames = w->framesWritten;
  // The ring frame leads from the last frame back to the first, palette included, so that a
  // player that loops through it shows the first frame as it was.
  PutFrame(w, w->first, w->framesWritten ? w->firstPalette : nullptr);
  uint64_t size = QelFileGetPos(f);
  uint8_t h[kHeaderSize];
  QelFileSetPos(f, 0);
  if (QelFileGet(f, h, kHeaderSize) == kHeaderSize) {
    Put32(h + kOffSize, (uint32_t)size);
    Put16(h + kOffFrames, (uint32_t)frames);
    Put32(h + kOffSecondFrame, (uint32_t)w->secondFrame);
    QelFileSetPos(f, 0);
    QelFilePutNB(f, h, kHeaderSize);
  } else {
    w->error = 1;
  }
  bool ok = QelFileCloseChecked(f) && !w->error;
  FreeWriter(w);
  return ok ? (uint32_t)size : 0;
}
