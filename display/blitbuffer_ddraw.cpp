// DirectDraw for the blitting buffers: loaded once from "DDRAW.DLL", one object and one primary
// surface for all buffers (reference counted), the display-mode change and the capabilities.
#include "display/blitbuffer_internal.h"

#include <string.h>

// Brings up DirectDraw or plain GDI for the buffers and records what the screen can do in
// g_display, which the other blitting code reads. AttachDirectDraw creates the object, sets the
// mode if asked, creates the primary surface and then lets ReadCapabilities fill in depth, screen
// size, stretch bits and colour key. AttachGdi fills in depth and screen size alone, and refuses
// while a DirectDraw object exists. Each side has its own count, and the last release undoes the
// set-up. Mode settings must be stored before the attach that is to use them, and one attempt uses
// them up.
DisplayState g_display = {};

namespace {

typedef HRESULT(WINAPI* DirectDrawCreateProc)(GUID*, LPDIRECTDRAW*, IUnknown*);

// The primary is null if set-up failed before it was created, hence the separate tests. Both
// pointers are reset because other code takes a non-null pointer to mean that DirectDraw is
// attached. The library stays loaded for the next attach.
void ReleaseObject() {
  if (g_display.primary) g_display.primary->Release();
  if (g_display.directDraw) g_display.directDraw->Release();
  g_display.primary = nullptr;
  g_display.directDraw = nullptr;
}

uint32_t CurrentDepth() {
  DDSURFACEDESC d = {};
  d.dwSize = sizeof d;
  // 0 equals no depth that DepthsOf returns, so a failed query counts as a mismatch.
  if (g_display.directDraw->GetDisplayMode(&d) != DD_OK) return 0;
  return d.ddpfPixelFormat.dwRGBBitCount;
}

// The depths a depth code asks for, in order.
int DepthsOf(uint32_t code, uint32_t* out) {
  switch (code) {
    case 1: out[0] = 16; out[1] = 32; out[2] = 24; return 3;
    case 2: out[0] = 32; out[1] = 24; out[2] = 16; return 3;
    case 3: out[0] = 32; out[1] = 24; return 2;
    case 8: case 16: case 24: case 32: out[0] = code; return 1;
    // An unknown code gives no candidates: the DirectDraw mode change then fails, while AttachGdi
    // still tries the size alone.
    default: return 0;
  }
}

bool ChangeModeThroughDirectDraw() {
  uint32_t depths[3];
  const int n = DepthsOf(g_display.modeDepth, depths);
  bool changed = false;
  // A mode that was set but reads back with another depth does not end the search. With code 1, if
  // 16 is accepted but 32 is read back, 32 is tried next. The result is true once one call has
  // succeeded, even if no depth matched exactly.
  for (int i = 0; i < n; i++) {
    if (g_display.directDraw->SetDisplayMode(g_display.modeWidth, g_display.modeHeight, depths[i]) != DD_OK)
      continue;
    changed = true;
    if (CurrentDepth() == depths[i]) break;
  }
  return changed;
}

void ReadCapabilities() {
  DDCAPS hal = {};
  hal.dwSize = sizeof hal;
  // The caps stay 0 if GetCaps fails, and Covered then accepts only requests without stretch bits.
  g_display.overlayCaps = g_display.blitCaps = 0;
  if (g_display.directDraw->GetCaps(&hal, nullptr) == DD_OK) {
    const FxCapBits overlay = {DDFXCAPS_OVERLAYSTRETCHX, DDFXCAPS_OVERLAYSTRETCHXN,
                               DDFXCAPS_OVERLAYSHRINKX,  DDFXCAPS_OVERLAYSHRINKXN,
                               DDFXCAPS_OVERLAYSTRETCHY, DDFXCAPS_OVERLAYSTRETCHYN,
                               DDFXCAPS_OVERLAYSHRINKY,  DDFXCAPS_OVERLAYSHRINKYN};
    const FxCapBits blit = {DDFXCAPS_BLTSTRETCHX, DDFXCAPS_BLTSTRETCHXN, DDFXCAPS_BLTSHRINKX,
                            DDFXCAPS_BLTSHRINKXN, DDFXCAPS_BLTSTRETCHY, DDFXCAPS_BLTSTRETCHYN,
                            DDFXCAPS_BLTSHRINKY,  DDFXCAPS_BLTSHRINKYN};
    g_display.overlayCaps = StretchCapsFromFx(hal.dwFXCaps, overlay);
    g_display.blitCaps = StretchCapsFromFx(hal.dwFXCaps, blit);
  }
  DDPIXELFORMAT pf = {};
  pf.dwSize = sizeof pf;
  g_display.primary->GetPixelFormat(&pf);
  g_display.bitsPerPixel = pf.dwRGBBitCount;
  // Rounded up to whole bytes, so a depth of 15 bits gives (15 + 7) / 8 = 2.
  g_display.bytesPerPixel = (pf.dwRGBBitCount + 7) / 8;
  g_display.screenWidth = (uint32_t)GetSystemMetrics(SM_CXSCREEN);
  g_display.screenHeight = (uint32_t)GetSystemMetrics(SM_CYSCREEN);
  g_display.colourKey = ColourKeyOf(pf.dwRGBBitCount, pf.dwRBitMask, pf.dwBBitMask);
}

}  // namespace

// Only stores the values; the mode changes at the next attach that is called with changeMode and
// finds a non-zero width.
void SetDisplayModeSettings(uint32_t width, uint32_t height, uint32_t depthCode) {
  g_display.modeWidth = width;
  g_display.modeHeight = height;
  g_display.modeDepth = depthCode;
}

SurfacePixelFormat DescribePixelFormat(const DDPIXELFORMAT& f) {
  SurfacePixelFormat p = {};
  p.fourCC = (f.dwFlags & DDPF_FOURCC) != 0;
  // Copied whether or not the format is a FourCC one; the fourCC field tells if it counts.
  p.code = f.dwFourCC;
  p.bits = f.dwRGBBitCount;
  p.alpha = (f.dwFlags & DDPF_ALPHAPIXELS) != 0;
  p.red = f.dwRBitMask;
  p.green = f.dwGBitMask;
  p.blue = f.dwBBitMask;
  p.alphaMask = f.dwRGBAlphaBitMask;
  return p;
}

int32_t SurfaceTypeOf(IDirectDrawSurface* s) {
  DDPIXELFORMAT pf = {};
  pf.dwSize = sizeof pf;
  // TryStyle reports a negative type as an unsupported video mode, but passes over 0 without a
  // message.
  if (s->GetPixelFormat(&pf) != DD_OK) return -1;
  return SurfaceTypeOfFormat(DescribePixelFormat(pf));
}

bool AttachDirectDraw(HWND window, bool changeMode) {
  // The count rises even if the attach fails, so each call needs its ReleaseDirectDraw. While the
  // count is above zero, further calls only report whether an object exists; they neither retry
  // nor look at changeMode.
  if (g_display.directDrawRefs++ > 0) return g_display.directDraw != nullptr;
  if (!g_display.library && !g_display.libraryFailed) {
    // Keeps Windows from showing an error box if the DLL can't be loaded; the previous mode is put
    // back right after.
    UINT old = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    g_display.library = LoadLibraryA("DDRAW.DLL");
    SetErrorMode(old);
    // A failed load is remembered, so later attaches don't try it again.
    g_display.libraryFailed = g_display.library == nullptr;
  }
  if (!g_display.library) return false;
  DirectDrawCreateProc create =
      (DirectDrawCreateProc)(void*)GetProcAddress(g_display.library, "DirectDrawCreate");
  if (!create || create(nullptr, &g_display.directDraw, nullptr) != DD_OK) {
    g_display.directDraw = nullptr;
    return false;
  }
  // Without stored settings there is no mode to set, so the window gets the normal cooperative
  // level, not exclusive full screen.
  if (changeMode && g_display.modeWidth == 0) changeMode = false;
  bool ok = g_display.directDraw->SetCooperativeLevel(
                window, changeMode ? (DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN) : DDSCL_NORMAL) == DD_OK;
  if (ok && changeMode) ok = ChangeModeThroughDirectDraw();
  // The settings serve one attempt, successful or not. The failures further up return before this
  // point and leave them for AttachGdi.
  if (changeMode) g_display.modeWidth = 0;
  if (ok) {
    DDSURFACEDESC d = {};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    ok = g_display.directDraw->CreateSurface(&d, &g_display.primary, nullptr) == DD_OK;
  }
  if (ok) ReadCapabilities();
  else ReleaseObject();
  return ok;
}

void ReleaseDirectDraw() {
  if (g_display.directDrawRefs <= 0) return;
  if (--g_display.directDrawRefs == 0) ReleaseObject();
}

bool AttachGdi(bool changeMode) {
  // No reference is counted on this path, so ReleaseGdi may be called only after a true result.
  if (g_display.directDraw) return false;   // the mode belongs to DirectDraw while it is attached
  g_display.gdiRefs++;
  if (changeMode && g_display.modeWidth) {
    uint32_t depths[3];
    const int n = DepthsOf(g_display.modeDepth, depths);
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = g_display.modeWidth;
    mode.dmPelsHeight = g_display.modeHeight;
    bool changed = false;
    for (int i = 0; i < n && !changed; i++) {
      mode.dmBitsPerPel = depths[i];
      mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
      if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL) continue;
      HDC dc = GetDC(nullptr);
      // The depth is read back because a successful call need not have given the depth asked for;
      // on a mismatch the registry mode is restored before the next candidate.
      const uint32_t real = (uint32_t)GetDeviceCaps(dc, BITSPIXEL);
      ReleaseDC(nullptr, dc);
      if (real == depths[i]) changed = true;
      else ChangeDisplaySettingsA(nullptr, 0);
    }
    if (!changed) {
      // With no depth confirmed, only width and height are requested and the depth is left to the
      // system.
      mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
      changed = ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
    }
    if (changed) g_display.gdiModeChanged = true;
    g_display.modeWidth = 0;
  }
  // Measured after the mode change, so that the shared values describe the new mode.
  HDC dc = GetDC(nullptr);
  g_display.bitsPerPixel = (uint32_t)GetDeviceCaps(dc, BITSPIXEL);
  g_display.bytesPerPixel = (g_display.bitsPerPixel + 7) / 8;
  ReleaseDC(nullptr, dc);
  g_display.screenWidth = (uint32_t)GetSystemMetrics(SM_CXSCREEN);
  g_display.screenHeight = (uint32_t)GetSystemMetrics(SM_CYSCREEN);
  return true;
}

void ReleaseGdi() {
  if (g_display.gdiRefs <= 0) return;
  // The mode is restored only when the last GDI user leaves, and only if AttachGdi changed it.
  if (--g_display.gdiRefs == 0 && g_display.gdiModeChanged) {
    ChangeDisplaySettingsA(nullptr, 0);
    g_display.gdiModeChanged = false;
  }
}
