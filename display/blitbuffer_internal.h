// Process-wide DirectDraw and GDI state of the blitting buffers, shared by blitbuffer_*.cpp.
#pragma once
#include "display/blit_geometry.h"
#include "display/blitbuffer.h"

struct DisplayState {
  HMODULE library;
  bool libraryFailed;
  IDirectDraw* directDraw;
  IDirectDrawSurface* primary;
  int32_t directDrawRefs;
  uint32_t overlayCaps, blitCaps;      // stretch-request bit layout
  uint32_t bytesPerPixel, bitsPerPixel;   // 0: screen depth unknown
  uint32_t screenWidth, screenHeight;
  uint32_t colourKey;
  int32_t gdiRefs;
  bool gdiModeChanged;
  uint32_t modeWidth, modeHeight, modeDepth;   // the display-mode settings; width 0 = none
};
extern DisplayState g_display;

void SetBlitBufferError(const char* text);

bool AttachDirectDraw(HWND window, bool changeMode);
void ReleaseDirectDraw();
bool AttachGdi(bool changeMode);
void ReleaseGdi();

SurfacePixelFormat DescribePixelFormat(const DDPIXELFORMAT& f);
int32_t SurfaceTypeOf(IDirectDrawSurface* s);

// The DIB section of a buffer (style 2); false with nothing left allocated.
bool CreateDibSection(BlitBuffer* b, HWND window, uint32_t w, uint32_t h, int32_t* type);
void DestroyDibSection(BlitBuffer* b);

// Whether the cursor must be hidden while the primary surface is written.
bool CursorMustBeHidden(HCURSOR cursor);

void UpdateOverlay(BlitBuffer* b, bool show);
