// The DIB section style: a top-down DIB in the screen's format, selected into a memory DC and
// drawn with StretchBlt.
#include <string.h>

#include "display/blitbuffer_internal.h"
#include "include/qelutil.h"

namespace {

// The masks and SurfaceType of a DIB in the screen's format.
int32_t DibFormat(uint32_t bytes, uint32_t* masks) {
  // 3 and 4 bytes use the same masks, with red in the high byte; only the type differs, 1 for 24
  // bits and 3 for 32.
  if (bytes >= 3) {
    masks[0] = 0xFF0000;
    masks[1] = 0xFF00;
    masks[2] = 0xFF;
    return bytes == 3 ? 1 : 3;
  }
  // At 2 bytes the screen's own 16-bit layout, asked of a compatible bitmap.
  bool r565 = false;
  HDC dc = GetDC(nullptr);
  HBITMAP probe = CreateCompatibleBitmap(dc, 1, 1);
  if (probe) {
    struct {
      BITMAPINFOHEADER h;
      DWORD masks[256];
    } info = {};
    info.h.biSize = sizeof info.h;
    // Two calls are needed: with a bit count of 0 the first fills only the header, and the second,
    // guided by that header, fetches the colour masks behind it.
    GetDIBits(dc, probe, 0, 1, nullptr, (BITMAPINFO*)&info, DIB_RGB_COLORS);
    GetDIBits(dc, probe, 0, 1, nullptr, (BITMAPINFO*)&info, DIB_RGB_COLORS);
    r565 = info.h.biCompression == BI_BITFIELDS && info.masks[0] == 0xF800;
    DeleteObject(probe);
  }
  ReleaseDC(nullptr, dc);
  // Without a probe bitmap r565 is still false, so the 5-5-5 masks and type 9 are used.
  masks[0] = r565 ? 0xF800 : 0x7C00;
  masks[1] = r565 ? 0x7E0 : 0x3E0;
  masks[2] = 0x1F;
  return r565 ? 10 : 9;
}

}  // namespace

bool CreateDibSection(BlitBuffer* b, HWND window, uint32_t w, uint32_t h, int32_t* type) {
  const uint32_t bytes = g_display.bytesPerPixel;
  // Refuses 8-bit screens, and also an unknown depth, which is 0 bytes.
  if (bytes < 2 || !BufferSizeFits(w, h, bytes)) return false;
  const uint32_t dibWidth = DibWidth(w, bytes);
  BITMAPINFO* info = (BITMAPINFO*)qelmalloc(1128);   // header and 1024 bytes of colour table
  if (!info || dibWidth == 0) {
    qelfree(info);
    return false;
  }
  memset(info, 0, 1128);
  uint32_t masks[3];
  *type = DibFormat(bytes, masks);
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = (LONG)dibWidth;
  // A negative height makes the DIB top-down, so dibBits points at the first picture row and the
  // pitch is positive.
  info->bmiHeader.biHeight = -(LONG)h;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = (WORD)(bytes * 8);
  // 24-bit DIBs have a fixed layout and ignore the masks copied below; 16 and 32 bits take their
  // layout from them.
  info->bmiHeader.biCompression = bytes == 3 ? BI_RGB : BI_BITFIELDS;
  memcpy(info->bmiColors, masks, sizeof masks);
  HDC windowDC = GetDC(window);
  HDC memory = CreateCompatibleDC(windowDC);
  ReleaseDC(window, windowDC);
  void* bits = nullptr;
  HBITMAP dib = memory ? CreateDIBSection(memory, info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  if (!dib || !bits) {
    if (dib) DeleteObject(dib);
    if (memory) DeleteDC(memory);
    qelfree(info);
    return false;
  }
  b->dib = dib;
  b->dibBits = (uint8_t*)bits;
  b->dibPitch = DibPitch(dibWidth, bytes);
  b->dibInfo = info;
  b->memoryDC = memory;
  // The bitmap selected before is kept because DestroyDibSection must put it back.
  b->previousBitmap = SelectObject(memory, dib);
  return true;
}

void DestroyDibSection(BlitBuffer* b) {
  // Makes a second call, or a call for a buffer of another style, do nothing.
  if (!b->dib) return;
  // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back in
  // first.
  SelectObject(b->memoryDC, b->previousBitmap);
  DeleteObject(b->dib);
  DeleteDC(b->memoryDC);
  qelfree(b->dibInfo);
  b->dib = nullptr;
  b->dibBits = nullptr;
  b->dibInfo = nullptr;
  b->memoryDC = nullptr;
}
