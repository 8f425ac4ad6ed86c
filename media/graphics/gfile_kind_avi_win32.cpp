// AVI files through the Windows video library: the video stream's frames extracted as device-
// independent bitmaps (decompressed by whatever codec the system has), the sound stream only
// counted into the frame bytes. Only files in the AVI form reach the library.
#include <windows.h>
#include <vfw.h>
#include <string.h>

#include "media/avi/avi_library.h"
#include "media/guard/crash_report.h"
#include "media/guard/guard.h"
#include "media/graphics/gfile_fault.h"
#include "media/graphics/gfile_kinds.h"
#include "platform/plat.h"

namespace {

// The stream's own picture format; frames deeper than 8 bits other than 24 and 32 are asked for
// as 24-bit (16-bit frames come with masks of their own).
bool ExtractionFormat(PAVISTREAM stream, LONG start, BITMAPINFOHEADER* wanted, bool* own) {
  LONG size = 0;
  BITMAPINFOHEADER native;
  memset(&native, 0, sizeof native);
  if (AVIStreamReadFormat(stream, start, nullptr, &size) != 0 || size < (LONG)sizeof native)
    return false;
  LONG take = sizeof native;
  if (AVIStreamReadFormat(stream, start, &native, &take) != 0) return false;
  *own = native.biBitCount <= 8 || native.biBitCount == 24 || native.biBitCount == 32;
  memset(wanted, 0, sizeof *wanted);
  wanted->biSize = sizeof *wanted;
  wanted->biWidth = native.biWidth;
  wanted->biHeight = native.biHeight < 0 ? -native.biHeight : native.biHeight;
  wanted->biPlanes = 1;
  wanted->biBitCount = 24;
  wanted->biCompression = BI_RGB;
  return true;
}

struct Dib {
  uint32_t width, height, depth;
  uint32_t colours;       // entries of the colour table
  const uint8_t* table;   // B, G, R, x
  const uint8_t* bits;
  int32_t stride;         // bytes a row as stored
  bool topDown;
};

// A bitmap the library handed out, checked before its pixels are taken.
bool ReadDib(const void* p, Dib* d) {
  if (!p) return false;
  BITMAPINFOHEADER h;
  memcpy(&h, p, sizeof h);
  if (h.biSize < sizeof h || h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > kGFileLargestSide)
    return false;
  int64_t height = h.biHeight < 0 ? -(int64_t)h.biHeight : h.biHeight;
  if (height > kGFileLargestSide) return false;
  uint32_t bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  d->width = (uint32_t)h.biWidth;
  d->height = (uint32_t)height;
  d->depth = bpp;
  d->topDown = h.biHeight < 0;
  uint32_t table = bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : 1u << bpp) : h.biClrUsed;
  if (table > 256) table = 256;
  if (h.biCompression == BI_BITFIELDS) table += 3;
  d->colours = bpp <= 8 ? table : 0;
  d->table = (const uint8_t*)p + h.biSize;
  d->bits = d->table + 4 * table;
  d->stride = (int32_t)(((uint64_t)d->width * bpp + 31) / 32 * 4);
  return true;
}

// The frame image of a bitmap: pixels of 8 bits or more are used where they lie (bottom-up rows
// walked with a negative pitch), fewer bits are expanded to one byte a pixel first.
void UseDib(GFileRecord* r, const Dib& d) {
  uint32_t w = (uint32_t)r->sourceWidth, h = (uint32_t)r->sourceHeight;
  if (d.width != w || d.height != h) {
    GFileBlackFrame(r);
    return;
  }
  bool changed = false;
  if (d.depth <= 8) {
    uint8_t palette[768];
    memset(palette, 0, sizeof palette);
    for (uint32_t i = 0; i < d.colours && i < 256; i++) {
      palette[3 * i] = d.table[4 * i + 2];
      palette[3 * i + 1] = d.table[4 * i + 1];
      palette[3 * i + 2] = d.table[4 * i];
    }
    changed = memcmp(palette, r->sourcePalette, 768) != 0;
    memcpy(r->sourcePalette, palette, 768);
  }
  (void)changed;
  const uint8_t* top = d.topDown ? d.bits : d.bits + (size_t)(h - 1) * d.stride;
  int32_t pitch = d.topDown ? d.stride : -d.stride;
  if (d.depth >= 8) {
    GFileSetImage(r, (uint8_t*)top, pitch, d.depth);
    return;
  }
  if (!GFileKindBuffer(&r->frameBuffer, (uint64_t)w * h)) {
    GFileBlackFrame(r);
    return;
  }
  uint32_t perByte = 8 / d.depth, mask = (1u << d.depth) - 1;
  for (uint32_t y = 0; y < h; y++) {
    const uint8_t* s = top + (intptr_t)y * pitch;
    uint8_t* o = r->frameBuffer + (size_t)y * w;
    // The leftmost pixel is in the highest bits of its byte.
    for (uint32_t x = 0; x < w; x++) {
      uint32_t shift = (perByte - 1 - x % perByte) * d.depth;
      o[x] = (uint8_t)((s[x / perByte] >> shift) & mask);
    }
  }
  GFileSetImage(r, r->frameBuffer, (int32_t)w, 8);
}

void Release(GFileRecord* r) {
  if (r->aviGetFrame) AVIStreamGetFrameClose((PGETFRAME)r->aviGetFrame);
  if (r->aviStream) AVIStreamRelease((PAVISTREAM)r->aviStream);
  r->aviGetFrame = nullptr;
  r->aviStream = nullptr;
}

}  // namespace

GFileProbeResult GFileProbeAvi(GFileRecord* r, const char* name) {
  if (!IsAviForm(name)) return kProbeFailed;
  AviLibraryStart();
  PAVISTREAM stream = nullptr;
  HRESULT opened = E_FAIL;
  if (!QelGuard([&] { opened = AVIStreamOpenFromFileA(&stream, name, streamtypeVIDEO, 0,
                                                          OF_READ | OF_SHARE_DENY_WRITE, nullptr); }) ||
      opened != 0 || !stream)
    return kProbeFailed;
  r->aviStream = stream;
  AVISTREAMINFOA info;
  memset(&info, 0, sizeof info);
  BITMAPINFOHEADER wanted;
  bool own = true;
  PGETFRAME get = nullptr;
  bool ok = QelGuard([&] {
    if (AVIStreamInfoA(stream, &info, sizeof info) != 0) return;
    if (!ExtractionFormat(stream, (LONG)info.dwStart, &wanted, &own)) return;
    get = AVIStreamGetFrameOpen(stream, own ? nullptr : &wanted);
  });
  if (!ok || !get) {
    // The stream is there but nothing can decompress it: the still formats are not tried.
    Release(r);
    return kProbeFailedSkipStills;
  }
  r->aviGetFrame = get;
  GFileSetKindName(r, GFILE_KIND_AVI, nullptr);
  r->sourceNumerator = (int32_t)(info.dwRate > 0x7FFFFFFF ? 0 : info.dwRate);
  r->sourceDenominator = (int32_t)(info.dwScale > 0x7FFFFFFF ? 0 : info.dwScale);
  r->aviStart = info.dwStart;
  r->sourceFrames = info.dwLength;
  r->sourceWidth = info.rcFrame.right - info.rcFrame.left;
  r->sourceHeight = info.rcFrame.bottom - info.rcFrame.top;
  PAVISTREAM sound = nullptr;
  if (AVIStreamOpenFromFileA(&sound, name, streamtypeAUDIO, 0, OF_READ | OF_SHARE_DENY_WRITE,
                             nullptr) == 0 && sound) {
    r->hasSound = 1;
    AVISTREAMINFOA si;
    LONG size = 0;
    WAVEFORMATEX wf;
    memset(&wf, 0, sizeof wf);
    if (AVIStreamInfoA(sound, &si, sizeof si) == 0 &&
        AVIStreamReadFormat(sound, (LONG)si.dwStart, nullptr, &size) == 0 && size == 16) {
      LONG take = 16;
      if (AVIStreamReadFormat(sound, (LONG)si.dwStart, &wf, &take) == 0 && info.dwLength) {
        uint64_t bytes = (uint64_t)si.dwLength * wf.wBitsPerSample * wf.nChannels / 8 / info.dwLength;
        r->aviSoundBytesPerFrame = bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)bytes;
      }
    }
    AVIStreamRelease(sound);
  }
  // The first frame's bitmap gives the picture's size and depth; a stream whose first frame
  // cannot be extracted is not read.
  void* first = nullptr;
  Dib d;
  if (!QelGuard([&] { first = AVIStreamGetFrame(get, (LONG)info.dwStart); }) ||
      !ReadDib(first, &d)) {
    Release(r);
    return kProbeFailed;
  }
  r->sourceWidth = (int32_t)d.width;
  r->sourceHeight = (int32_t)d.height;
  r->depth = d.depth < 8 ? 8 : d.depth;
  return kProbeTaken;
}

bool GFileReadAvi(GFileRecord* r) {
  LONG position = (LONG)(r->aviStart + r->skip + r->sourceFramesRead);
  PAVISTREAM stream = (PAVISTREAM)r->aviStream;
  PGETFRAME get = (PGETFRAME)r->aviGetFrame;
  LONG stored = 0;
  void* frame = nullptr;
  bool ran = QelGuard([&] {
    GFileFaultPoint(r);
    AVIStreamRead(stream, position, 1, nullptr, 0, &stored, nullptr);
    frame = AVIStreamGetFrame(get, position);
  });
  Dib d;
  if (!ran || !ReadDib(frame, &d)) {
    // A frame the library could not extract is handled as one it crashed on: black, and the
    // warning once in the process.
    GuardReportReadCrash(kGuardAvi, r->callback);
    GFileBlackFrame(r);
    return false;
  }
  r->frameBytes = (uint32_t)stored + r->aviSoundBytesPerFrame;
  uint8_t before[768];
  memcpy(before, r->sourcePalette, 768);
  UseDib(r, d);
  return memcmp(before, r->sourcePalette, 768) != 0;
}

void GFileCloseAvi(GFileRecord* r) {
  QelGuard([&] { Release(r); });
}
