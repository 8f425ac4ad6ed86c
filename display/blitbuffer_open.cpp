// OpenBlitBuffer: the blitting style is chosen for a size and a BufferFlags word; explicit styles
// are tried alone, the automatic order is the primary, the DIB section, then 3 to 10.
#include <stdio.h>
#include <string.h>

#include "display/blitbuffer_internal.h"
#include "include/qelutil.h"

namespace {

// Turns a requested size and flags word into a working buffer, and takes it down again.
// OpenBlitBuffer attaches DirectDraw or GDI, then has TryStyle build one style or several in turn,
// with the result held in an Opened record. Only after a success is the BlitBuffer allocated and
// given the surface or DIB along with the attach references. CloseBlitBuffer returns these, with
// the DirectDraw objects going before the reference that keeps DirectDraw alive. The last error
// text is shared by all buffers.
char s_error[80] = "";

// Indexed by style number, so the order must match the cases in TryStyle.
const char* const kStyleNames[11] = {
    "", "DirectDraw primary surface", "DIB Section", "DirectDraw YV12 overlay",
    "DirectDraw YUY2 overlay", "DirectDraw UYVY overlay", "DirectDraw YV12 off-screen surface",
    "DirectDraw YUY2 off-screen surface", "DirectDraw UYVY off-screen surface",
    "DirectDraw RGB off-screen video surface", "DirectDraw RGB off-screen system surface"};

// What one style made, before the buffer record exists.
struct Opened {
  // The surface type sits in the low four bits, where ClearBlitBuffer reads it, with the kOwn bits
  // added.
  uint32_t flags;
  uint32_t stretchCaps;
  IDirectDrawSurface* surface;
  bool overlay, offscreen, primary, hideCursor;
  BlitBuffer dib;   // only the DIB fields are used
};

// True if no requested bit is missing from the caps. A request of 0x03000000 against caps of
// 0x01000000 leaves 0x02000000 and is refused.
bool Covered(uint32_t request, uint32_t caps) { return (request & ~caps) == 0; }

IDirectDrawSurface* CreateSurface(uint32_t w, uint32_t h, uint32_t caps, uint32_t fourCC) {
  DDSURFACEDESC d = {};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  d.dwWidth = w;
  d.dwHeight = h;
  d.ddsCaps.dwCaps = caps;
  // With no FourCC the pixel format is left out, and DirectDraw gives the surface the format of
  // the primary.
  if (fourCC) {
    d.dwFlags |= DDSD_PIXELFORMAT;
    d.ddpfPixelFormat.dwSize = sizeof d.ddpfPixelFormat;
    d.ddpfPixelFormat.dwFlags = DDPF_FOURCC;
    d.ddpfPixelFormat.dwFourCC = fourCC;
  }
  IDirectDrawSurface* s = nullptr;
  if (g_display.directDraw->CreateSurface(&d, &s, nullptr) != DD_OK) return nullptr;
  return s;
}

bool ClearSurface(IDirectDrawSurface* s, uint32_t w, uint32_t h, int32_t type) {
  DDSURFACEDESC d = {};
  d.dwSize = sizeof d;
  if (s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) != DD_OK) return false;
  ClearSurfaceRows((uint8_t*)d.lpSurface, d.lPitch, w, h, type, g_display.bytesPerPixel);
  s->Unlock(nullptr);
  return true;
}

bool TryStyle(uint32_t style, HWND window, uint32_t w, uint32_t h, uint32_t request, bool changeMode,
              bool* gdiAttached, Opened* o) {
  *o = Opened{};
  static const uint32_t kFourCC[3] = {FourCC('Y', 'V', '1', '2'), FourCC('Y', 'U', 'Y', '2'),
                                      FourCC('U', 'Y', 'V', 'Y')};
  // Parallel to kFourCC: YV12 is type 15, YUY2 13 and UYVY 14, the same numbers that
  // ConvertMappedRect switches on.
  static const int32_t kYuvType[3] = {15, 13, 14};
  const uint32_t stretched = request ? (uint32_t)kOwnStretched : 0u;
  switch (style) {
    case 1: {
      // Pixels go to the primary one to one, so a request for stretching rules this style out.
      if (request || !g_display.primary) return false;
      // The video is written straight onto the screen, so it must fit on the screen.
      if (w > g_display.screenWidth || h > g_display.screenHeight) return false;
      DDSURFACEDESC d = {};
      d.dwSize = sizeof d;
      // A trial lock: a primary that can't be locked at all is refused here. Other lock errors do
      // not rule the style out.
      HRESULT hr = g_display.primary->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
      if (hr == DDERR_CANTLOCKSURFACE) return false;
      if (hr == DD_OK) g_display.primary->Unlock(nullptr);
      const int32_t type = SurfaceTypeOf(g_display.primary);
      if (type == 0) return false;
      if (type < 0) {
        SetBlitBufferError("Video mode not supported.");
        return false;
      }
      o->flags = (uint32_t)type | kOwnShownWithoutBlit;
      o->primary = true;
      o->hideCursor = CursorMustBeHidden((HCURSOR)GetClassLongPtrA(window, GCLP_HCURSOR));
      return true;
    }
    case 3: case 4: case 5: case 6: case 7: case 8: {
      const bool overlay = style <= 5;
      // Both groups list the formats in the same order, so styles 4 and 7 both give k = 1, which
      // is YUY2.
      const int k = overlay ? (int)style - 3 : (int)style - 6;
      if (!Covered(request, overlay ? g_display.overlayCaps : g_display.blitCaps)) return false;
      IDirectDrawSurface* s = CreateSurface(
          w, h, (overlay ? DDSCAPS_OVERLAY : DDSCAPS_OFFSCREENPLAIN) | DDSCAPS_VIDEOMEMORY, kFourCC[k]);
      if (!s) return false;
      // Besides blanking the surface, this proves that it can be locked, which is how
      // LockBlitBuffer gets at its pixels.
      if (!ClearSurface(s, w, h, kYuvType[k])) {
        s->Release();
        return false;
      }
      o->surface = s;
      o->flags = (uint32_t)kYuvType[k] | (overlay ? kOwnShownWithoutBlit : stretched);
      o->stretchCaps = overlay ? g_display.overlayCaps : g_display.blitCaps;
      o->overlay = overlay;
      o->offscreen = !overlay;
      return true;
    }
    case 9: case 10: {
      if (!Covered(request, g_display.blitCaps)) return false;
      IDirectDrawSurface* s = CreateSurface(
          w, h, DDSCAPS_OFFSCREENPLAIN | (style == 9 ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY), 0);
      if (!s) return false;
      const int32_t type = SurfaceTypeOf(s);
      // Both 0 and a negative type mean that the format can't be used, but only the negative one
      // sets a message.
      if (type <= 0) {
        s->Release();
        if (type < 0) SetBlitBufferError("Video mode not supported.");
        return false;
      }
      o->surface = s;
      o->flags = (uint32_t)type | stretched;
      o->stretchCaps = g_display.blitCaps;
      o->offscreen = true;
      return true;
    }
    case 2: {
      // Without DirectDraw the screen depth must come from AttachGdi. The result goes back through
      // gdiAttached, as the caller owns that reference even if the DIB section then fails.
      if (!*gdiAttached && (!g_display.directDraw || g_display.bytesPerPixel == 0))
        *gdiAttached = AttachGdi(changeMode);
      int32_t type = 0;
      if (!CreateDibSection(&o->dib, window, w, h, &type)) return false;
      o->flags = (uint32_t)type | stretched;
      // All eight stretch bits are set, since StretchBlt can scale in both directions.
      o->stretchCaps = 0xFF000000u;
      return true;
    }
    default:
      return false;
  }
}

// Measures the distance from the window's corner to its client area and the total size of the
// borders. With the window at x 100, its client area at 108, and widths of 656 and 640, clientX is
// 8 and frameWidth 16. The window size stored is the one that would fit the buffer unscaled, not
// the present one.
void ComputeWindowGeometry(BlitBuffer* b) {
  RECT window, client;
  POINT origin = {0, 0};
  GetWindowRect(b->window, &window);
  ClientToScreen(b->window, &origin);
  GetClientRect(b->window, &client);
  b->clientX = origin.x - window.left;
  b->clientY = origin.y - window.top;
  b->frameWidth = (uint32_t)((window.right - window.left) - client.right);
  b->frameHeight = (uint32_t)((window.bottom - window.top) - client.bottom);
  b->windowWidth = b->frameWidth + b->width;
  b->windowHeight = b->frameHeight + b->height;
}

}  // namespace

// Text longer than 79 characters is cut off to fit the buffer.
void SetBlitBufferError(const char* text) { snprintf(s_error, sizeof s_error, "%s", text); }
const char* BlitBufferError() { return s_error; }

const char* DescribeBlitBuffer(const BlitBuffer* b) {
  // Null and style numbers outside 1 to 10 get the same entry-free result instead of reading past
  // the table.
  return (b && b->style >= 1 && b->style <= 10) ? kStyleNames[b->style] : "";
}

BlitBuffer* OpenBlitBuffer(HWND window, uint32_t w, uint32_t h, uint32_t flags) {
  SetBlitBufferError("");
  if (w == 0 || h == 0) return nullptr;
  const uint32_t request = flags & kBufferStretchMask;
  const uint32_t style = flags & kBufferStyleMask;
  const bool changeMode = (flags & kBufferChangeMode) != 0;
  bool ddAttached = false, gdiAttached = false;
  // Not initialised here; TryStyle fills it, so it may be read only when chosen is non-zero.
  Opened o;
  uint32_t chosen = 0;
  // Tested with 4 bytes per pixel, the largest size used, before anything is attached.
  if (!BufferSizeFits(w, h, 4)) {
    SetBlitBufferError("No capable blitting style available.");
  } else if (style == 2) {
    gdiAttached = AttachGdi(changeMode);
    // AttachGdi refuses while another buffer holds DirectDraw. This buffer then takes a DirectDraw
    // reference instead, so that the shared screen values stay valid for it.
    if (!gdiAttached) {
      AttachDirectDraw(window, changeMode);
      ddAttached = true;
    }
    if (TryStyle(2, window, w, h, request, changeMode, &gdiAttached, &o)) chosen = 2;
    else if (g_display.bytesPerPixel < 2) SetBlitBufferError("256 color mode not supported.");
    else SetBlitBufferError("Unable to create DIBSection.");
  } else {
    // Set before the result is known, because AttachDirectDraw counts a reference even when it
    // fails.
    ddAttached = true;
    const bool haveDirectDraw = AttachDirectDraw(window, changeMode);
    if (!haveDirectDraw && style != 0) {
      SetBlitBufferError("DirectDraw is not available");
    } else if (!haveDirectDraw) {
      // Automatic choice without DirectDraw comes down to the DIB section, the one style that
      // works through GDI.
      if (TryStyle(2, window, w, h, request, changeMode, &gdiAttached, &o)) chosen = 2;
    } else if (style == 0) {
      static const uint32_t kOrder[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
      for (uint32_t s : kOrder) {
        // The text is set anew before each try, so a message from one style does not outlast the
        // next try.
        SetBlitBufferError("");
        if (TryStyle(s, window, w, h, request, changeMode, &gdiAttached, &o)) {
          chosen = s;
          break;
        }
      }
    } else if (style <= 10) {
      if (TryStyle(style, window, w, h, request, changeMode, &gdiAttached, &o)) chosen = style;
    }
    // A message set by TryStyle is more exact and is kept. Style numbers above 10 also end up
    // here, as nothing was tried for them.
    if (!chosen && !*BlitBufferError()) {
      SetBlitBufferError(g_display.bitsPerPixel && g_display.bitsPerPixel <= 8
                             ? "256 color mode not supported."
                             : "No capable blitting style available.");
    }
  }
  BlitBuffer* b = chosen ? (BlitBuffer*)qelmalloc(sizeof(BlitBuffer)) : nullptr;
  if (!b) {
    // A style was built but the record could not be allocated, so its surface or DIB must be freed
    // here, before the attach references go.
    if (chosen) {
      if (o.surface) o.surface->Release();
      DestroyDibSection(&o.dib);
      SetBlitBufferError("No capable blitting style available.");
    }
    if (ddAttached) ReleaseDirectDraw();
    if (gdiAttached) ReleaseGdi();
    return nullptr;
  }
  memset(b, 0, sizeof *b);
  b->width = w;
  b->height = h;
  b->window = window;
  b->flags = o.flags;
  b->style = chosen;
  b->surface = o.surface;
  b->overlay = o.overlay;
  b->offscreen = o.offscreen;
  b->primary = o.primary;
  b->hideCursor = o.hideCursor;
  b->stretchCaps = o.stretchCaps;
  // The DIB handles move to the new record, which from here on is what CloseBlitBuffer frees them
  // from.
  b->dib = o.dib.dib;
  b->dibBits = o.dib.dibBits;
  b->dibPitch = o.dib.dibPitch;
  b->dibInfo = o.dib.dibInfo;
  b->memoryDC = o.dib.memoryDC;
  b->previousBitmap = o.dib.previousBitmap;
  b->directDrawAttached = ddAttached;
  b->gdiAttached = gdiAttached;
  b->screenWidth = g_display.screenWidth;
  b->screenHeight = g_display.screenHeight;
  b->screenBits = g_display.bitsPerPixel;
  // The clipper ties blits on the shared primary to this window; BlitToScreen sets it before
  // drawing.
  if (g_display.directDraw && g_display.directDraw->CreateClipper(0, &b->clipper, nullptr) == DD_OK)
    b->clipper->SetHWnd(0, window);
  else
    b->clipper = nullptr;
  ComputeWindowGeometry(b);
  SetBlitOffset(0, b, 0);
  SetBlitScale(w, b, h);
  SetBlitBufferError("");
  return b;
}

void CloseBlitBuffer(BlitBuffer* b) {
  if (!b) return;
  if (b->surface) {
    // The overlay is hidden while its surface still exists.
    if (b->overlay) UpdateOverlay(b, false);
    b->surface->Release();
  }
  DestroyDibSection(b);
  if (b->clipper) b->clipper->Release();
  // Comes after the surface and clipper are released, since dropping the last reference also
  // releases the DirectDraw object.
  if (b->directDrawAttached) ReleaseDirectDraw();
  if (b->gdiAttached) ReleaseGdi();
  memset(b, 0, sizeof *b);
  qelfree(b);
}
