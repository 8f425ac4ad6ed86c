// The blitting buffer: the surface each frame is converted into and shown from in a window --
// the DirectDraw primary surface, a YUV overlay, a YUV or RGB off-screen surface, or a GDI DIB
// section.  DirectDraw is loaded at run time; without it only the DIB section is possible.
// Win32 only; used from one thread.
#pragma once
#include <windows.h>
#include <ddraw.h>
#include <stdint.h>

#include "display/buffer_flags.h"

// The buffer's own flags word: SurfaceType in bits 0 to 3 and these.
enum : uint32_t {
  kOwnShownWithoutBlit = 0x4000000,
  kOwnStretched = 0x8000000,
  kOwnRedrawAll = 0x80000000u,
};

struct BlitBuffer {
  uint32_t width, height;
  uint32_t windowWidth, windowHeight;   // the window that shows the buffer at its shown size
  uint32_t flags;                       // own flags word
  uint8_t* pointer;                     // valid between lock and unlock
  int32_t pitch;
  int32_t clientX, clientY;             // the client area's offset inside the window
  uint32_t screenWidth, screenHeight, screenBits;
  uint32_t frameWidth, frameHeight;
  uint32_t stretchCaps;
  uint32_t shownWidth, shownHeight;
  IDirectDrawSurface* surface;
  IDirectDrawClipper* clipper;
  int32_t videoX, videoY;               // screen position of the video's first pixel
  int32_t offsetX, offsetY;             // the video's offset inside the client area
  HWND window;
  bool overlay, offscreen;
  bool overlayShown;
  bool hideCursor;
  int32_t cursorHides;
  void* lockedMemory;
  uint32_t style;
  bool primary;
  bool directDrawAttached, gdiAttached;
  HBITMAP dib;
  uint8_t* dibBits;
  uint32_t dibPitch;
  BITMAPINFO* dibInfo;
  HDC memoryDC;
  HGDIOBJ previousBitmap;
};

BlitBuffer* OpenBlitBuffer(HWND window, uint32_t width, uint32_t height, uint32_t bufferFlags);
void CloseBlitBuffer(BlitBuffer* b);
int LockBlitBuffer(BlitBuffer* b);
int UnlockBlitBuffer(BlitBuffer* b);
void BlitToScreen(BlitBuffer* b, const RECT* rects, uint32_t count);
int SetBlitScale(uint32_t shownWidth, BlitBuffer* b, uint32_t shownHeight);
const char* DescribeBlitBuffer(const BlitBuffer* b);
int ClearBlitBuffer(BlitBuffer* b);
void AlignWindowPos(int32_t* x, BlitBuffer* b, int32_t* y);
int SetBlitOffset(int32_t x, BlitBuffer* b, int32_t y);

// The text of the last open's failure; empty when it succeeded.
const char* BlitBufferError();

// The display mode of the next open with kBufferChangeMode ("/D"): depth 8, 16, 24 or 32, or a
// list to try: 1 = 16, 32, 24; 2 = 32, 24, 16; 3 = 32, 24.  Cleared by the first mode change.
void SetDisplayModeSettings(uint32_t width, uint32_t height, uint32_t depthCode);
