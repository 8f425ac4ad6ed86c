// Raw 8-bit frame files: "RAWB", then frames, width, height and a rate word, then per frame
// 32-bit codes: 0 and a 768-byte palette (R, G, B), 1 and the frame's pixels. Rows are stored
// padded to a multiple of 4 bytes, the pitch the frame is walked with, so an odd width never
// reads past a row; a file that ends early delivers what it holds.
#include <string.h>

#include "media/graphics/gfile_kinds.h"

namespace {

const uint32_t kRawHeader = 20;
const uint32_t kRawLargest = 32768;  // a side; and at most 256 MB a frame

bool ReadWord(QelFileHandle* f, uint32_t* v) {
  uint8_t b[4];
  if (QelFileGet(f, b, 4) != 4) return false;
  *v = (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
  return true;
}

}  // namespace

bool GFileProbeRaw(GFileRecord* r, const char* name) {
  QelFileHandle* f = QelFileOpen(16384, name, QELFILE_READ);
  if (!f) return false;
  char magic[4];
  uint32_t frames, width, height, rate;
  bool ok = QelFileGet(f, magic, 4) == 4 && memcmp(magic, "RAWB", 4) == 0 &&
            ReadWord(f, &frames) && ReadWord(f, &width) && ReadWord(f, &height) &&
            ReadWord(f, &rate) && width >= 1 && height >= 1 && width <= kRawLargest &&
            height <= kRawLargest && (uint64_t)((width + 3) & ~3u) * height <= (1u << 28);
  if (!ok) {
    QelFileClose(f);
    return false;
  }
  r->rawFile = f;
  GFileSetKindName(r, GFILE_KIND_RAW, nullptr);
  r->sourceWidth = (int32_t)width;
  r->sourceHeight = (int32_t)height;
  r->sourceFrames = frames;
  GFileRateFromTime(r, (int32_t)rate, 100000, 1000);
  r->depth = 8;
  return true;
}

namespace {

bool ReadOneFrame(GFileRecord* r, uint32_t bytes) {
  bool changed = false;
  uint32_t code = 0;
  // Codes until the frame's own: a palette (0) replaces the source palette, pixels (1) end the
  // frame, anything else leaves it as it was. The end of the file ends the search too.
  while (ReadWord(r->rawFile, &code) && code == 0) {
    uint8_t palette[768];
    uint32_t got = QelFileGet(r->rawFile, palette, 768);
    memcpy(r->sourcePalette, palette, got);
    changed = true;
    if (got < 768) break;
  }
  if (code == 1) QelFileGet(r->rawFile, r->frameBuffer, bytes);
  return changed;
}

}  // namespace

bool GFileReadRaw(GFileRecord* r) {
  uint32_t pitch = ((uint32_t)r->sourceWidth + 3) & ~3u, h = (uint32_t)r->sourceHeight;
  uint32_t bytes = pitch * h;
  if (!GFileKindBuffer(&r->frameBuffer, bytes)) return false;
  bool changed = false;
  // The file cannot seek: the frames before the first one asked for are read and dropped.
  if (!r->initialSkipDone) {
    for (uint32_t i = 0; i < r->skip; i++) {
      GFileReportSkip(r, i);
      changed |= ReadOneFrame(r, bytes);
    }
  }
  changed |= ReadOneFrame(r, bytes);
  r->frameBytes = bytes;
  GFileSetImage(r, r->frameBuffer, (int32_t)pitch, 8);
  return changed;
}

void GFileCloseRaw(GFileRecord* r) {
  if (r->rawFile) QelFileClose(r->rawFile);
  r->rawFile = nullptr;
}

void GFileRewindRaw(GFileRecord* r) {
  if (r->rawFile) QelFileSetPos(r->rawFile, kRawHeader);
}
