// The cursor probe: whether a byte written into the primary surface under the mouse cursor
// survives the cursor.  When it does not (the cursor is drawn into the frame buffer), the cursor
// must be hidden while the primary is written.  The answer is kept per cursor and surface.
#include "display/blitbuffer_internal.h"

namespace {

struct CursorProbe {
  HCURSOR cursor;
  void* memory;
  LONG pitch;
  bool answered, answer;
} s_probe = {};

void HideCursorFully() {
  while (ShowCursor(FALSE) >= 0) {
  }
}
void ShowCursorAgain() {
  while (ShowCursor(TRUE) < 0) {
  }
}

LRESULT CALLBACK ProbeWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

}  // namespace

bool CursorMustBeHidden(HCURSOR cursor) {
  if (!GetSystemMetrics(SM_MOUSEPRESENT) || !g_display.primary) return false;
  DDSURFACEDESC d = {};
  d.dwSize = sizeof d;
  if (g_display.primary->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) != DD_OK) return true;
  g_display.primary->Unlock(nullptr);
  if (s_probe.answered && s_probe.cursor == cursor && s_probe.memory == d.lpSurface &&
      s_probe.pitch == d.lPitch)
    return s_probe.answer;

  POINT at;
  GetCursorPos(&at);
  const uint32_t bytes = g_display.bytesPerPixel;
  // A hot spot outside the primary (another monitor) cannot be probed: hiding is the safe answer.
  bool answer = true;
  if (at.x >= 0 && at.y >= 0 && (DWORD)at.x < d.dwWidth && (DWORD)at.y < d.dwHeight && bytes) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ProbeWindowProc;
    wc.hInstance = instance;
    wc.hCursor = cursor;
    wc.lpszClassName = "MouseTypeWind";
    RegisterClassA(&wc);
    HWND probe = CreateWindowExA(WS_EX_TOPMOST, "MouseTypeWind", "", WS_POPUP | WS_VISIBLE,
                                 at.x - 16, at.y - 16, 32, 32, nullptr, nullptr, instance, nullptr);
    HCURSOR previous = SetCursor(cursor);
    int shown = ShowCursor(TRUE) - 1;   // the show count before this probe
    ShowCursor(FALSE);
    HDC screen = GetDC(nullptr);
    HideCursorFully();
    COLORREF before = GetPixel(screen, at.x, at.y);
    ShowCursorAgain();
    answer = false;
    if (g_display.primary->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) == DD_OK) {
      uint8_t* p = (uint8_t*)d.lpSurface + (intptr_t)at.y * d.lPitch + (intptr_t)at.x * bytes;
      const uint8_t saved = *p;
      *p = (before & 0xFFFFFF) == 0 ? 0xFF : 0;
      g_display.primary->Unlock(nullptr);
      HideCursorFully();
      COLORREF after = GetPixel(screen, at.x, at.y);
      answer = after == before;
      if (!answer && g_display.primary->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) == DD_OK) {
        p = (uint8_t*)d.lpSurface + (intptr_t)at.y * d.lPitch + (intptr_t)at.x * bytes;
        *p = saved;
        g_display.primary->Unlock(nullptr);
      }
    }
    ReleaseDC(nullptr, screen);
    if (probe) DestroyWindow(probe);
    UnregisterClassA("MouseTypeWind", instance);
    // Back to the show count and cursor from before.
    int now = ShowCursor(TRUE);
    while (now > shown) now = ShowCursor(FALSE);
    while (now < shown) now = ShowCursor(TRUE);
    SetCursor(previous);
  }
  s_probe.cursor = cursor;
  s_probe.memory = d.lpSurface;
  s_probe.pitch = d.lPitch;
  s_probe.answered = true;
  s_probe.answer = answer;
  return answer;
}
