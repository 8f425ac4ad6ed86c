// The output description and frame decoding. Block steps follow the picture's geometry: a block
// row covers blocks-per-row x 4 pixels, so a width that is not a multiple of 4 leaves its last
// columns unwritten instead of shifting every later block row.
#include <string.h>

#include "include/qelutil.h"
#include "oldformat/kestr_hicolour.h"
#include "oldformat/kestr_internal.h"
#include "oldformat/kestr_video.h"

void KestrFreeOutput(KestrHandle* h) {
  qelfree(h->output);
  h->output = nullptr;
  h->outputSize = 0;
  h->hicolour = nullptr;
}

// Fills the block that KestrDecodeFrame hands to the decoder. A bad format, a picture that does
// not fit or a failed allocation drops the output already set; a null buffer drops it too but
// returns true.
bool KestrSetOutput(KestrHandle* h, int32_t x, int32_t y, int32_t pitch, int32_t destHeight,
                    void* buffer, uint32_t format) {
  if (!h) return false;
  const uint32_t kind = format & ~KestrOutputBottomUp;
  if (!buffer || (kind != KestrOutput8 && kind != KestrOutput555 && kind != KestrOutput565)) {
    KestrFreeOutput(h);
    return buffer == nullptr;
  }
  const bool interlaced = (h->openFlags & KestrOpenPlain) == KestrOpenInterlaced;
  const bool doubled = (h->openFlags & KestrOpenPlain) == KestrOpenDoubled;
  const uint32_t width = h->header.width;
  // The header height is already doubled in these two modes, so a height of 480 means 240 stored
  // lines.
  const uint32_t stored = (interlaced || doubled) ? h->header.height / 2 : h->header.height;
  const uint32_t b = kind ? 2 : 1;
  const uint32_t blocksPerRow = width / 4;
  const uint32_t blockRows = stored / 4;
  // Output lines the blocks reach: the last stored row lands on line 2r when interlaced.
  const int64_t lines = interlaced ? 8 * (int64_t)blockRows - 1
                                   : (doubled ? 8 : 4) * (int64_t)blockRows;
  // Only whole blocks are measured: width 10 gives 2 blocks, so at x = 1 in 16-bit output the
  // pitch must be at least (1 + 8) * 2 = 18 bytes.
  if (x < 0 || y < 0 || pitch <= 0 || destHeight < 0 ||
      ((int64_t)x + 4 * blocksPerRow) * b > pitch ||
      (blockRows && (int64_t)y + lines > destHeight)) {
    KestrFreeOutput(h);
    return false;
  }

  const uint32_t mapArea = (KestrChangeMapSize(width, stored) + 3) & ~3u;
  const uint32_t needed = (uint32_t)sizeof(KestrBlitParams) + mapArea + (b == 2 ? 512 : 0);
  if (!h->output || h->outputSize < needed) {
    KestrBlitParams* block = (KestrBlitParams*)qelmalloc(needed);
    if (!block) {
      KestrFreeOutput(h);
      return false;
    }
    memset(block, 0, needed);
    // The old table lies inside the block about to be freed, so it has to be copied first.
    if (h->hicolour && b == 2) memcpy((uint8_t*)block + needed - 512, h->hicolour, 512);
    KestrFreeOutput(h);
    h->output = block;
    h->outputSize = needed;
  }
  KestrBlitParams* p = h->output;
  const bool bottomUp = (format & KestrOutputBottomUp) != 0;
  // Bottom-up output starts at the far end and steps backwards: with 240 lines and y = 0, the
  // first line is 239.
  const int64_t first = bottomUp ? (int64_t)destHeight - y - 1 : y;
  const ptrdiff_t line = (ptrdiff_t)pitch * (interlaced ? 2 : 1) * (bottomUp ? -1 : 1);
  const ptrdiff_t m = doubled ? 7 : 3;
  p->doubled = doubled;
  p->format = (uint8_t)((kind >> 24) | (KestrIsVersion4(h->header) ? KestrFormatVersion4 : 0));
  // A picture without a whole block writes nothing; its destination is never moved off the buffer.
  p->destination = (uint8_t*)buffer;
  if (blocksPerRow && blockRows) p->destination += first * pitch + (ptrdiff_t)x * b;
  p->blocksPerRow = blocksPerRow;
  p->blockRows = blockRows;
  p->blockStep = (int32_t)(4 * b);
  p->lastRowStep = (int32_t)(m * line);
  p->lineStep = (int32_t)line;
  // Leads from just past a row's last block to the start of the next row: 320 pixels of plain
  // 8-bit output at pitch 320 give 4 * 320 - 320 = 960.
  p->rowStep = (int32_t)((m + 1) * line - (ptrdiff_t)blocksPerRow * 4 * b);
  p->mapBytes = mapArea;
  // Counted back from the allocated size, not the needed one, because a reused block may be
  // larger.
  p->hicolour = b == 2 ? (uint16_t*)((uint8_t*)p + h->outputSize - 512) : nullptr;
  h->hicolour = p->hicolour;
  return true;
}

uint32_t KestrDecodeFrame(KestrHandle* h) {
  if (!h) return 0;
  if (h->readError) return KestrReadFailed;
  // Recorded before the output test, so it stays current even when nothing is drawn.
  if (h->paletteChanged) h->lastPaletteFrame = (int32_t)h->currentFrame;
  if (!h->output || (h->state & (KestrFrameMissing | KestrFrameDamaged | KestrReadFailed))) {
    return h->state;
  }
  KestrBlitParams* p = h->output;
  if (p->hicolour && h->paletteSeen) {
    switch (p->format >> 4) {
      case 0x8: KestrPaletteTo555(p->hicolour, h->palette); break;
      case 0xC: KestrPaletteTo565(p->hicolour, h->palette); break;
    }
  }
  // Video damage is not in the mask tested above, so a repeated call decodes the frame again.
  if (!KestrDecodeVideo(h->chunks.video, h->chunks.videoBytes, h->work, p)) {
    h->state |= KestrVideoDamaged;
  }
  return h->state;
}
