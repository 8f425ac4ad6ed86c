// Frame sequencing: positioning a stored frame, preparing it (chunks and palette), advancing,
// wrapping at the end of the stored frames (through the ring frame when the file has one) and
// seeking.
#include <string.h>

#include "oldformat/kestr_internal.h"
#include "oldformat/kestr_io.h"

namespace {

uint32_t StoredLength(const KestrHandle* h, uint32_t frame) { return h->sizes[frame] & ~3u; }

// Ring mode: the frame at the reader's position, into the frame buffer.
void ReadCurrent(KestrHandle* h) {
  h->framePtr = nullptr;
  uint32_t length = StoredLength(h, h->currentFrame);
  if (KestrRead(h, h->frameBuffer, length) == length) h->framePtr = h->frameBuffer;
}

void PointAtCurrent(KestrHandle* h) {
  h->framePtr = h->frameBuffer + h->offsets[h->currentFrame];
}

}  // namespace

void KestrPositionFrame(KestrHandle* h) {
  if (h->currentFrame == 0) {
    memset(h->palette, 0, sizeof h->palette + sizeof h->paletteSpare);
    // Sound decoders carry the end of the previous pass into their next frame: start afresh.
    KestrFreeTrackDecoders(h);
  }
  h->framePtr = nullptr;
  if (h->currentFrame >= h->presentFrames) return;
  if (h->readAll) {
    PointAtCurrent(h);
    return;
  }
  KestrReadFrom(h, h->frameDataOffset + h->offsets[h->currentFrame]);
  ReadCurrent(h);
}

void KestrPrepareFrame(KestrHandle* h) {
  const uint32_t frames = h->header.frames;
  const bool ring = (h->header.fileFlags & KestrFlagRing) != 0;
  if (h->currentFrame >= frames) {
    if (!ring) {
      h->currentFrame = 0;
      KestrPositionFrame(h);
    } else if (h->currentFrame > frames) {
      h->currentFrame = 1 < frames ? 1 : frames;
      KestrPositionFrame(h);
    } else if (h->currentFrame < h->presentFrames) {
      // The ring frame itself follows the last frame directly.
      if (h->readAll) {
        PointAtCurrent(h);
      } else {
        ReadCurrent(h);
      }
    } else {
      h->framePtr = nullptr;
    }
  }
  h->currentLength = StoredLength(h, h->currentFrame);
  h->paletteChanged = 0;
  memset(&h->chunks, 0, sizeof h->chunks);
  if (!h->framePtr) {
    h->state = h->readError ? KestrReadFailed : KestrFrameMissing;
    return;
  }
  h->state = 0;
  if (!KestrLocateChunks(h->framePtr, h->currentLength, h->types[h->currentFrame],
                         h->header.trackWords, &h->chunks)) {
    h->state |= KestrFrameDamaged;
  }
  if (h->chunks.palette) {
    if (!KestrApplyPalette(h->palette, h->chunks.palette, h->chunks.paletteBytes)) {
      h->state |= KestrFrameDamaged;
    }
    if ((int64_t)h->currentFrame != h->lastPaletteFrame) {
      h->paletteChanged = 1;
      h->paletteSeen = 1;
    }
  }
  if (h->state & KestrFrameDamaged) {
    // A frame whose chunks do not add up gives neither sound nor video.
    const uint8_t* palette = h->chunks.palette;
    uint32_t paletteBytes = h->chunks.paletteBytes;
    memset(&h->chunks, 0, sizeof h->chunks);
    h->chunks.palette = palette;
    h->chunks.paletteBytes = paletteBytes;
  }
}

void KestrAdvance(KestrHandle* h) {
  if (!h) return;
  if (h->readError) {
    h->currentFrame++;
    return;
  }
  h->currentFrame++;
  if (h->currentFrame < h->header.frames) {
    if (h->currentFrame >= h->presentFrames) {
      h->framePtr = nullptr;
    } else if (h->readAll) {
      PointAtCurrent(h);
    } else {
      ReadCurrent(h);
    }
  }
  KestrPrepareFrame(h);
}

void KestrSeek(KestrHandle* h, uint32_t frame) {
  if (!h || h->readError) return;
  uint32_t target = frame ? frame - 1 : 0;
  if (target >= h->header.frames) target = h->header.frames - 1;
  // The palette built up to here is replaced, so whatever frame becomes current announces its
  // own palette chunk again (a caller that restarts has cleared its copy of the palette).
  h->lastPaletteFrame = -1;
  if (target == h->currentFrame && target != 0) return;
  h->currentFrame = target;
  KestrPositionFrame(h);
  KestrPrepareFrame(h);
}
