// A Win32 program that exercises the blitting buffer on a real display (Wine under Xvfb):
//   blitbuffer_probe matrix              every style and stretch request: style, flags, text
//   blitbuffer_probe show STYLE FILE     a test frame converted into that style and shown; the
//                                        video's screen rectangle and the frame are written to
//                                        FILE, then it waits for FILE.done (the screen capture)
//   blitbuffer_probe mode W H DEPTH [STYLE]  a display-mode change through an open (DirectDraw,
//                                        or GDI for the DIB section): the screen and the style
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "display/blitbuffer.h"
#include "display/convert_frame.h"
#include "display/yuv_tables.h"

namespace {

HWND MakeWindow(int x, int y, int w, int h) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = "BlitProbe";
  RegisterClassA(&wc);
  HWND win = CreateWindowExA(0, "BlitProbe", "probe", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr,
                             nullptr, wc.hInstance, nullptr);
  ShowWindow(win, SW_SHOW);
  UpdateWindow(win);
  return win;
}

void Pump(int ms) {
  DWORD end = GetTickCount() + (DWORD)ms;
  while (GetTickCount() < end) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    Sleep(10);
  }
}

int Matrix() {
  HWND win = MakeWindow(100, 100, 160, 120);
  const uint32_t requests[] = {0, 0x80000000u | 0x8000000u, 0x10000000u | 0x1000000u};
  for (uint32_t request : requests) {
    for (uint32_t style = 0; style <= 11; style++) {
      BlitBuffer* b = OpenBlitBuffer(win, 160, 120, style | request);
      if (b) {
        printf("style %2u request %08x: %s, flags %08x, caps %08x\n", style, request,
               DescribeBlitBuffer(b), b->flags, b->stretchCaps);
        CloseBlitBuffer(b);
      } else {
        printf("style %2u request %08x: \"%s\"\n", style, request, BlitBufferError());
      }
    }
  }
  // The primary is written straight onto the screen: a video larger than the screen does not get
  // it, and one moved partly off the screen cannot be locked.
  BlitBuffer* big = OpenBlitBuffer(win, 2000, 100, 1);
  printf("primary 2000x100: %s\n", big ? DescribeBlitBuffer(big) : BlitBufferError());
  CloseBlitBuffer(big);
  big = OpenBlitBuffer(win, 2000, 100, 0);
  printf("automatic 2000x100: %s\n", big ? DescribeBlitBuffer(big) : BlitBufferError());
  CloseBlitBuffer(big);
  BlitBuffer* b = OpenBlitBuffer(win, 160, 120, 1);
  if (b) {
    int inside = LockBlitBuffer(b);
    if (inside) UnlockBlitBuffer(b);
    SetBlitOffset(2000, b, 0);
    int outside = LockBlitBuffer(b);
    printf("primary lock on screen %d, off screen %d, redraw %d\n", inside, outside,
           (b->flags & kOwnRedrawAll) != 0);
    if (outside) UnlockBlitBuffer(b);
    CloseBlitBuffer(b);
  }
  DestroyWindow(win);
  return 0;
}

// The test frame: every byte from a small generator, so the model can rebuild it.
void TestFrame(uint8_t* planes, uint32_t n) {
  uint32_t s = 12345;
  for (uint32_t i = 0; i < n; i++) {
    s = s * 1103515245u + 12345u;
    planes[i] = (uint8_t)(s >> 16);
  }
}

int Show(uint32_t style, const char* file) {
  const uint32_t W = 64, H = 48;
  HWND win = MakeWindow(200, 150, (int)W, (int)H);
  Pump(300);
  BlitBuffer* b = OpenBlitBuffer(win, W, H, style);
  if (!b) {
    printf("open failed: %s\n", BlitBufferError());
    return 1;
  }
  static uint8_t planes[W * H * 3 / 2];
  TestFrame(planes, sizeof planes);
  FrameSource f = {};
  f.displayWidth = f.codedWidth = f.planeStride = W;
  f.displayHeight = f.codedHeight = f.planeHeight = H;
  f.luma = planes;
  const uint32_t type = b->flags & 15;
  int ok = 0;
  for (int attempt = 0; attempt < 20 && !ok; attempt++) {
    Pump(50);
    if (!LockBlitBuffer(b)) continue;
    ConvertFrame(&f, b->pointer, b->pitch, H, 0, 0, 0, 0, W, H, type | b->flags);
    UnlockBlitBuffer(b);
    BlitToScreen(b, nullptr, 1);
    ok = 1;
  }
  GdiFlush();
  Pump(500);
  FILE* out = fopen(file, "w");
  if (!out) return 1;
  fprintf(out, "%d %d %u %u %u %s\n", b->videoX, b->videoY, W, H, type, DescribeBlitBuffer(b));
  fclose(out);
  printf("%s: type %u at %d,%d\n", DescribeBlitBuffer(b), type, b->videoX, b->videoY);
  char done[512];
  snprintf(done, sizeof done, "%s.done", file);
  for (int i = 0; i < 600; i++) {
    FILE* d = fopen(done, "r");
    if (d) {
      fclose(d);
      break;
    }
    Pump(50);
  }
  CloseBlitBuffer(b);
  DestroyWindow(win);
  return ok ? 0 : 1;
}

int Mode(uint32_t w, uint32_t h, uint32_t depth, uint32_t style) {
  HWND win = MakeWindow(0, 0, 160, 120);
  SetDisplayModeSettings(w, h, depth);
  BlitBuffer* b = OpenBlitBuffer(win, 160, 120, kBufferChangeMode | style);
  HDC dc = GetDC(nullptr);
  printf("mode %ux%u code %u style %u: screen %dx%d at %d bits, %s%s\n", w, h, depth, style,
         GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), GetDeviceCaps(dc, BITSPIXEL),
         b ? DescribeBlitBuffer(b) : "\"", b ? "" : BlitBufferError());
  ReleaseDC(nullptr, dc);
  if (b) {
    printf("type %u\n", b->flags & 15);
    CloseBlitBuffer(b);
  }
  DestroyWindow(win);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  YUV_init(0xFFFFFFFFu);
  if (argc >= 2 && !strcmp(argv[1], "matrix")) return Matrix();
  if (argc >= 4 && !strcmp(argv[1], "show")) return Show((uint32_t)atoi(argv[2]), argv[3]);
  if (argc >= 5 && !strcmp(argv[1], "mode"))
    return Mode((uint32_t)atoi(argv[2]), (uint32_t)atoi(argv[3]), (uint32_t)atoi(argv[4]),
                argc >= 6 ? (uint32_t)atoi(argv[5]) : 0);
  fprintf(stderr, "usage: blitbuffer_probe matrix | show STYLE FILE | mode W H DEPTH [STYLE]\n");
  return 2;
}
