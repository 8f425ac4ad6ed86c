// Frame by frame decoding and seeking. Frame chunk sizes come from the file: a chunk is read only
// when it lies inside the file, so a damaged size can neither allocate wildly nor read past
// the end.
#include <string.h>

#include "media/flic/flic_format.h"

namespace {

using namespace flic;

bool EnsureScratch(FlicReader* r, uint32_t size) {
  if (size <= r->scratchSize && r->scratch) return true;
  uint8_t* block = (uint8_t*)qelmalloc(size ? size : 1);
  if (!block) return false;
  qelfree(r->scratch);
  r->scratch = block;
  r->scratchSize = size;
  return true;
}

void Rewind(FlicReader* r) {
  QelFileSetPos(r->file, r->firstFrame);
  r->framesDecoded = 0;
}

// Walks a frame's subchunks; returns true when one of them changed the palette.
bool DecodeSubchunks(FlicReader* r, const uint8_t* data, uint32_t size, uint32_t count,
                     uint8_t* buffer) {
  Picture pic = {buffer, r->width, r->height, r->pitch};
  bool palette = false;
  uint32_t at = 0;
  for (uint32_t i = 0; i < count && size - at >= kSubchunkHeaderSize; i++) {
    uint32_t chunk = Get32(data + at);
    // A subchunk smaller than its own header, or larger than what is left, ends the frame.
    if (chunk < kSubchunkHeaderSize || chunk > size - at) break;
    const uint8_t* d = data + at + kSubchunkHeaderSize;
    uint32_t n = chunk - kSubchunkHeaderSize;
    switch (Get16(data + at + 4)) {
      case kColor256:
        DecodePalette(d, n, false, r->palette);
        palette = true;
        break;
      case kColor64:
        DecodePalette(d, n, true, r->palette);
        palette = true;
        break;
      case kDeltaFlc:
        DecodeDeltaFlc(d, n, pic);
        break;
      case kDeltaFli:
        DecodeDeltaFli(d, n, pic);
        break;
      case kBlack:
        DecodeBlack(pic);
        break;
      case kByteRun:
        DecodeByteRun(d, n, pic);
        break;
      case kCopy:
        DecodeCopy(d, n, pic);
        break;
      default:
        break;
    }
    at += chunk;
  }
  return palette;
}

void ClearPadding(FlicReader* r, uint8_t* buffer) {
  if (r->pitch > r->width) {
    for (int32_t y = 0; y < r->height; y++) {
      memset(buffer + (size_t)y * r->pitch + r->width, 0, (size_t)(r->pitch - r->width));
    }
  }
  if (r->roundedHeight > r->height) {
    memset(buffer + (size_t)r->height * r->pitch, 0,
           (size_t)(r->roundedHeight - r->height) * r->pitch);
  }
}

}  // namespace

extern "C" int32_t QELAPI QelFlicGetNext(FlicReader* r, uint8_t* buffer) {
  if (!r || !r->file || !buffer) return 0;
  if (r->framesDecoded >= r->frameCount) Rewind(r);
  if (r->framesDecoded == 0) memset(buffer, 0, (size_t)r->pitch * r->roundedHeight);
  QelFileHandle* f = r->file;
  uint64_t fileSize = QelFileSize(f);
  uint8_t h[kFrameHeaderSize];
  uint32_t size;
  // Chunks at frame positions that are not frames (a prefix chunk, for one) are stepped over
  // without being counted.
  for (;;) {
    uint64_t start = QelFileGetPos(f);
    if (QelFileGet(f, h, kFrameHeaderSize) != kFrameHeaderSize) {
      QelFileSetPos(f, start);
      return 1;
    }
    size = Get32(h);
    if (size < kFrameHeaderSize) {
      QelFileSetPos(f, start);
      return 1;
    }
    if (Get16(h + 4) == kFrameType) break;
    QelFileSetPos(f, start + size);
  }
  uint64_t at = QelFileGetPos(f);
  uint32_t dataSize = size - kFrameHeaderSize;
  int32_t result = 1;
  if (at <= fileSize && dataSize <= fileSize - at) {
    if (!EnsureScratch(r, dataSize)) return 0;
    if (QelFileGet(f, r->scratch, dataSize) == dataSize) {
      r->lastFrameSize = dataSize;
      if (DecodeSubchunks(r, r->scratch, dataSize, Get16(h + 6), buffer)) result = 2;
    }
  } else {
    // A frame that claims more than the file holds is cut short: nothing of it is decoded.
    QelFileSetPos(f, fileSize);
  }
  r->framesDecoded++;
  if (r->framesDecoded == 1) ClearPadding(r, buffer);
  return result;
}

extern "C" int32_t QELAPI QelFlicGoto(FlicReader* r, int32_t frame, uint8_t* buffer) {
  if (!r || !r->file || !buffer) return 0;
  int32_t target = frame < 0 ? 0 : frame > r->frameCount ? r->frameCount : frame;
  if (target <= r->framesDecoded) Rewind(r);
  int32_t result = 1;
  while (r->framesDecoded < target) {
    int32_t before = r->framesDecoded;
    int32_t got = QelFlicGetNext(r, buffer);
    if (got == 0) return 0;
    if (got == 2) result = 2;
    // The file ended before the target: stay at the last frame that could be read.
    if (r->framesDecoded == before) break;
  }
  return result;
}
