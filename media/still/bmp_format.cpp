// BMP through the imaging component: any header revision, 1 to 32 bits, run-length coded,
// bottom-up or top-down; saved uncompressed with a 256-entry table or at 24 bits.
#include "media/still/still_formats.h"
#include "platform/plat.h"

static bool IsBmp(const uint8_t* h, uint32_t n) { return n >= 14 && h[0] == 'B' && h[1] == 'M'; }

int BmpInfo(const char* name, StillImage* info) {
  return StillPlatformInfoFile(StillBmp, name, IsBmp, info);
}
int BmpLoad(const char* name, StillImage* image) {
  return StillPlatformLoadFile(StillBmp, name, IsBmp, image, nullptr);
}
// The file header's size field made the file's length: Wine's encoder leaves the colour table
// out of it, and readers that check it then call the file damaged.
static int MendFileSize(const char* name) {
  PlatFile f = PlatFileOpen(name, PlatOpenReadWrite);
  if (f == PLAT_NO_FILE) return StillWriteFailed;
  uint64_t size = 0, at = 0;
  uint8_t head[6];
  uint32_t done = 0;
  bool ok = PlatFileSize(f, &size) && PlatFileRead(f, head, 6, &done) && done == 6;
  uint32_t stated = ok ? head[2] | (uint32_t)head[3] << 8 | (uint32_t)head[4] << 16 | (uint32_t)head[5] << 24 : 0;
  if (ok && head[0] == 'B' && head[1] == 'M' && size <= 0xFFFFFFFFu && stated != (uint32_t)size) {
    uint8_t field[4] = {(uint8_t)size, (uint8_t)(size >> 8), (uint8_t)(size >> 16), (uint8_t)(size >> 24)};
    ok = PlatFileSeek(f, 2, &at) && at == 2 && PlatFileWrite(f, field, 4, &done) && done == 4;
  }
  PlatFileClose(f);
  if (!ok) {
    PlatFileErase(name);
    return StillWriteFailed;
  }
  return StillOk;
}

int BmpSave(const char* name, const StillImage* image, int32_t option) {
  int r = StillCheckSource(image);
  if (r == StillOk) r = PlatformCodecSave(StillBmp, name, image, option);
  if (r == StillOk) r = MendFileSize(name);
  return r;
}
