// Opening an RLA image: the header checks, the row table and the panes.
#include <stddef.h>
#include <string.h>

#include "media/rla/rla_format.h"

#if defined(_WIN32) && !defined(_WIN64)
// Callers read the image's record in place (32-bit Windows layout).
static_assert(offsetof(RlaImage, hasMatte) == 8, "layout");
static_assert(offsetof(RlaImage, file) == 12, "layout");
static_assert(offsetof(RlaImage, dataLength) == 24, "layout");
static_assert(offsetof(RlaImage, channelFlags) == 32, "layout");
static_assert(offsetof(RlaImage, rowTable) == 36, "layout");
static_assert(sizeof(RlaImage) == 40, "layout");
#endif

namespace {

using namespace rla;

int32_t Be16s(const uint8_t* p) { return (int16_t)Be16(p); }

}  // namespace

extern "C" RlaImage* QELAPI RlaOpen(const char* name) {
  if (!name) return nullptr;
  QelFileHandle* f = QelFileOpen((int32_t)kFileBuffer, name, QELFILE_READ);
  if (!f) return nullptr;
  uint8_t h[kHeaderSize];
  if (QelFileGet(f, h, kHeaderSize) != kHeaderSize) {
    QelFileClose(f);
    return nullptr;
  }
  // The window corners are signed: renders may start at negative coordinates.
  int32_t left = Be16s(h + kOffLeft), right = Be16s(h + kOffRight);
  int32_t bottom = Be16s(h + kOffBottom), top = Be16s(h + kOffTop);
  int32_t width = (right > left ? right - left : left - right) + 1;
  int32_t height = (top > bottom ? top - bottom : bottom - top) + 1;
  uint32_t mattes = Be16(h + kOffMattes);
  uint32_t revision = Be16(h + kOffRevision);
  uint64_t fileSize = QelFileSize(f);
  uint64_t dataStart = kHeaderSize + 4ull * (uint64_t)height;
  // A matte's bits matter only when there is a matte; more than one matte plane is not read, so
  // such files are refused rather than shown with every later plane misplaced. The data must lie
  // inside the file and within what a 32-bit block holds.
  bool good = width <= kMaxSide && height <= kMaxSide && Be16(h + kOffChannels) == 3 &&
              Be16(h + kOffChannelBits) == 8 && mattes <= 1 &&
              (mattes == 0 || Be16(h + kOffMatteBits) == 8) &&
              (revision == 0xFFFE || revision == 0xFFFD) && fileSize != ~0ull &&
              dataStart <= fileSize && fileSize - dataStart <= 0x7FFFFFFFu;
  if (!good) {
    QelFileClose(f);
    return nullptr;
  }
  uint32_t* table = nullptr;
  BatchAlloc((void**)&table, 4u * (uint32_t)height);
  RlaImage* img = (RlaImage*)BatchAllocCommit(sizeof(RlaImage));
  if (!img) {
    QelFileClose(f);
    return nullptr;
  }
  memset(img, 0, sizeof *img);
  img->rowTable = table;
  img->height = height;
  img->imageWidth = width;
  img->file = f;
  img->fileSize = (uint32_t)fileSize;
  img->dataStart = (uint32_t)dataStart;
  img->dataLength = (uint32_t)(fileSize - dataStart);
  uint8_t raw[4 * kMaxSide];
  bool read = QelFileGet(f, raw, 4u * (uint32_t)height) == 4u * (uint32_t)height;
  for (int32_t y = 0; read && y < height; y++) {
    uint32_t offset = Be32(raw + 4 * y);
    // Every row starts inside the data: an offset into the header, the table or past the end is
    // a damaged file.
    if (offset < img->dataStart || offset - img->dataStart >= img->dataLength) read = false;
    table[y] = offset - img->dataStart;
  }
  if (!read) {
    RlaClose(img);
    return nullptr;
  }
  if (bottom < top) {
    for (int32_t a = 0, b = height - 1; a < b; a++, b--) {
      uint32_t t = table[a];
      table[a] = table[b];
      table[b] = t;
    }
  }
  img->channelFlags = ParseChannels((const char*)h + kOffProgram, kProgramSize);
  img->outputWidth = (1 + ExtraPanes(img->channelFlags)) * width;
  img->hasMatte = mattes != 0;
  return img;
}

extern "C" void QELAPI RlaClose(RlaImage* image) {
  if (!image) return;
  if (image->file) QelFileClose(image->file);
  memset(image, 0, sizeof *image);
  qelfree(image);
}
