// Opening and closing a flic: the header, the frame time and the first frame's place.
#include <string.h>

#include "media/flic/flic_format.h"

#if defined(_WIN32) && !defined(_WIN64)
// Callers read the reader's record in place (32-bit Windows layout).
static_assert(offsetof(FlicReader, pitch) == 4, "layout");
static_assert(offsetof(FlicReader, frameTime) == 16, "layout");
static_assert(offsetof(FlicReader, file) == 28, "layout");
static_assert(offsetof(FlicReader, firstFrame) == 40, "layout");
static_assert(offsetof(FlicReader, palette) == 44, "layout");
static_assert(offsetof(FlicReader, scratch) == 812, "layout");
static_assert(sizeof(FlicReader) == 820, "layout");
#endif

namespace {

using namespace flic;

// The name with `ext` added when it has none; false when that does not fit.
bool NameWithExtension(const char* name, const char* ext, char* out, size_t size) {
  size_t n = strlen(name);
  if (n >= size) return false;
  memcpy(out, name, n + 1);
  if (HasExtension(out)) return true;
  size_t e = strlen(ext);
  if (n + e >= size) return false;
  memcpy(out + n, ext, e + 1);
  return true;
}

// FLC speeds count milliseconds. A finer time may sit at offset 26 (our writer puts it there); it
// is taken only when it agrees with the speed, so that other writers' bytes there are ignored.
int32_t FlcFrameTime(uint32_t speed, int32_t fine) {
  if (fine < 0 && fine / -100 == (int32_t)speed) return fine;
  if (speed == 0 || speed > 30000) speed = 200;
  return -(int32_t)(speed * 100);
}

// FLI speeds count 1/70 s ticks in a 16-bit field (the two bytes above it belong to another
// field and are not part of the speed).
int32_t FliFrameTime(uint32_t speed) {
  speed &= 0xFFFF;
  if (speed == 0) return -20000;
  return -(int32_t)((uint64_t)speed * 100000 / 70);
}

FlicReader* OpenOne(const char* name) {
  QelFileHandle* f = QelFileOpen((int32_t)kFileBuffer, name, QELFILE_READ);
  if (!f) return nullptr;
  uint8_t h[kHeaderSize];
  uint64_t fileSize = QelFileSize(f);
  uint32_t type = 0, width = 0, height = 0;
  if (QelFileGet(f, h, kHeaderSize) == kHeaderSize) {
    type = Get16(h + kOffType);
    width = Get16(h + kOffWidth);
    height = Get16(h + kOffHeight);
  }
  // The caller's buffer is pitch x rounded height bytes; both must stay a valid 32-bit size.
  uint64_t pitch = (width + 3) & ~3u, rounded = (height + 3) & ~3u;
  if ((type != kTypeFli && type != kTypeFlc) || width == 0 || height == 0 ||
      pitch * rounded > 0x7FFFFFFFu) {
    QelFileClose(f);
    return nullptr;
  }
  FlicReader* r = (FlicReader*)qelmalloc(sizeof(FlicReader));
  if (!r) {
    QelFileClose(f);
    return nullptr;
  }
  memset(r, 0, sizeof *r);
  r->file = f;
  r->fileSize = Get32(h + kOffSize);
  r->width = (int32_t)width;
  r->height = (int32_t)height;
  r->pitch = (int32_t)pitch;
  r->roundedHeight = (int32_t)rounded;
  r->frameCount = (int32_t)Get16(h + kOffFrames);
  uint32_t speed = Get32(h + kOffSpeed);
  if (type == kTypeFlc) {
    r->frameTime = FlcFrameTime(speed, (int32_t)Get32(h + kOffFineTime));
    // An offset inside the header or past the file points at nothing: frames then follow the
    // header, as in every file without a prefix chunk.
    uint32_t first = Get32(h + kOffFirstFrame);
    r->firstFrame = first >= kHeaderSize && first < fileSize ? first : kHeaderSize;
  } else {
    r->frameTime = FliFrameTime(speed);
    r->firstFrame = kHeaderSize;
  }
  QelFileSetPos(f, r->firstFrame);
  return r;
}

}  // namespace

extern "C" FlicReader* QELAPI QelFlicOpen(const char* name) {
  if (!name) return nullptr;
  char full[1024];
  if (NameWithExtension(name, ".flc", full, sizeof full)) {
    if (FlicReader* r = OpenOne(full)) return r;
  }
  if (NameWithExtension(name, ".fli", full, sizeof full) && strcmp(full, name) != 0) {
    return OpenOne(full);
  }
  return nullptr;
}

extern "C" uint8_t* QELAPI QelFlicGetPalette(FlicReader* reader) {
  return reader ? reader->palette : nullptr;
}

extern "C" char* QELAPI QelFlicGetName(FlicReader* reader, char* out) {
  if (!reader || !reader->file) return nullptr;
  return QelFileGetName(reader->file, out);
}

extern "C" void QELAPI QelFlicClose(FlicReader* reader) {
  if (!reader) return;
  if (reader->file) QelFileClose(reader->file);
  qelfree(reader->scratch);
  memset(reader, 0, sizeof *reader);
  qelfree(reader);
}
