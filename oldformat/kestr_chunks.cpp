// Finding the chunks inside a frame. Every length is checked against what is left of the frame,
// so a damaged length never moves a later chunk or the video data outside it.
#include "oldformat/kestr_chunks.h"

#include <string.h>

bool KestrLocateChunks(const uint8_t* frame, uint32_t length, uint8_t type,
                       const uint32_t trackWords[KestrTrackCount], KestrFrameChunks* out) {
  memset(out, 0, sizeof *out);
  uint32_t at = 0;
  if (type & 1) {
    if (length < 1) return false;
    uint32_t bytes = 4u * frame[0];
    if (bytes == 0 || bytes > length) return false;
    out->palette = frame;
    out->paletteBytes = bytes;
    at = bytes;
  }
  for (int k = 0; k < KestrTrackCount; k++) {
    if (!(type & (2u << k))) continue;
    if (length - at < 4) return false;
    uint32_t bytes = KestrLoad32(frame + at);
    // A compressed chunk holds at least its length word and its decoded size.
    uint32_t least = (trackWords[k] & KestrTrackCompressed) ? 8 : 4;
    if (bytes < least || bytes > length - at) return false;
    out->sound[k] = frame + at;
    out->soundBytes[k] = bytes;
    at += bytes;
  }
  out->video = frame + at;
  out->videoBytes = length - at;
  return true;
}
