// The status window: its class, its creation, its painting and its window procedure, and the
// calls that show progress and keep it responsive.
#include "util/status.h"

#include <string.h>

StatusState g_status;

namespace {

const COLORREF kBackground = 0xC0C0C0;
const int kIconId = 101;
const UINT kOwnerRestored = 0x900;  // tells the owner that the user brought the window back

// System menu items by position, as the window starts (it can be minimised, never sized).
enum { kMenuRestore = 0, kMenuMinimize = 3 };
const UINT kMenuAtOpen[] = {MF_GRAYED, MF_ENABLED, MF_GRAYED, MF_ENABLED, MF_GRAYED};

void SetMenuItem(HWND w, int position, UINT state) {
  EnableMenuItem(GetSystemMenu(w, FALSE), position, MF_BYPOSITION | state);
}

void Paint(HWND w) {
  StatusState& s = g_status;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  const RECT& rc = s.client;
  SetTextAlign(dc, TA_CENTER | TA_BASELINE);
  SetBkColor(dc, kBackground);
  // One call fills the background and draws the status line, so the text never flickers.
  ExtTextOutA(dc, rc.right / 2, rc.bottom * 8 / 27, ETO_OPAQUE, &rc, s.text.data(),
              (UINT)s.text.size(), nullptr);
  if (!s.subtitleFont) {
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    s.subtitleFont = CreateFontA(tm.tmHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                 ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                 DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
  }
  HGDIOBJ old = s.subtitleFont ? SelectObject(dc, s.subtitleFont) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  ExtTextOutA(dc, rc.right / 2, rc.bottom * 11 / 12, 0, nullptr, s.subtitle.data(),
              (UINT)s.subtitle.size(), nullptr);
  if (old) SelectObject(dc, old);
  EndPaint(w, &ps);
}

LRESULT CALLBACK StatusWindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  StatusState& s = g_status;
  switch (msg) {
    case WM_PAINT:
      Paint(w);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint fills the background itself
    case WM_SETFOCUS:
      SetFocus(s.button);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wp) == kStatusButtonId) StatusDoCancel();
      return 0;
    case WM_CLOSE:
      if (StatusDoCancel()) StatusDestroyWindows();
      return 0;
    case WM_QUERYENDSESSION:
      return StatusDoCancel() ? TRUE : FALSE;
    case WM_SYSCOMMAND:
      if ((wp & 0xFFF0) == SC_MINIMIZE) {
        SetMenuItem(w, kMenuRestore, MF_ENABLED);
        SetMenuItem(w, kMenuMinimize, MF_GRAYED);
      } else if ((wp & 0xFFF0) == SC_RESTORE) {
        if (s.owner && IsWindow(s.owner)) SendMessageA(s.owner, kOwnerRestored, 0, 0);
        SetMenuItem(w, kMenuRestore, MF_GRAYED);
        SetMenuItem(w, kMenuMinimize, MF_ENABLED);
      }
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

void StatusClassName(uintptr_t module, char out[kStatusClassNameSize]) {
  memcpy(out, "QELSTATUS", 9);
  for (int i = 0; i < 4; i++) out[9 + i] = (char)('A' + ((module >> (12 - 4 * i)) & 15));
  out[13] = 0;
}

bool StatusPump() {
  StatusState& s = g_status;
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      s.window = s.button = nullptr;
      return true;
    }
    if (s.window && IsDialogMessageA(s.window, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return false;
}

void StatusDestroyWindows() {
  DestroyWindow(g_status.button);
  DestroyWindow(g_status.window);
}

void StatusRepaint() {
  if (!g_status.window) return;
  InvalidateRect(g_status.window, nullptr, FALSE);
  UpdateWindow(g_status.window);
}

void StatusSetText(const std::string& text) {
  g_status.text = text;
  StatusRepaint();
}

const char* StatusCaption() { return g_status.window ? g_status.title.c_str() : ""; }

extern "C" void QELAPI StatusInit(void* module, void* owner, int noWait) {
  g_status.module = (HINSTANCE)module;
  g_status.owner = (HWND)owner;
  g_status.noWait = (noWait & 0xFF) != 0;
}

extern "C" int QELAPI StatusOpen(const char* title, const char* subtitle,
                                 StatusCancelRoutine cancel) {
  StatusState& s = g_status;
  if (s.window) return 0;  // one status window per process
  s.cancel = cancel;
  s.subtitle = subtitle ? subtitle : "";
  s.title = title ? title : "";
  s.cancelled = false;
  s.cancelRequests = 0;
  StatusClassName((uintptr_t)s.module, s.className);
  // A private copy (not shared), so that StatusClose may destroy it. Without a module the
  // number would name one of the system's own images.
  s.icon = s.module ? (HICON)LoadImageA(s.module, MAKEINTRESOURCEA(kIconId), IMAGE_ICON, 0, 0,
                                        LR_DEFAULTSIZE)
                    : nullptr;

  WNDCLASSA wc = {};
  wc.lpfnWndProc = StatusWindowProc;
  wc.hInstance = s.module;
  wc.hIcon = s.icon;
  wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
  wc.lpszClassName = s.className;
  if (!RegisterClassA(&wc)) {
    if (s.icon) DestroyIcon(s.icon);
    s.icon = nullptr;
    return 0;
  }

  int width = 32 * GetSystemMetrics(SM_CXSIZE);
  int height = 7 * GetSystemMetrics(SM_CYCAPTION);
  int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  s.window = CreateWindowExA(WS_EX_DLGMODALFRAME, s.className, s.title.c_str(),
                             WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN, x, y,
                             width, height, nullptr, nullptr, s.module, nullptr);
  if (!s.window) {
    // Leave nothing registered, so that a later open can try again.
    UnregisterClassA(s.className, s.module);
    if (s.icon) DestroyIcon(s.icon);
    s.icon = nullptr;
    return 0;
  }
  s.button = CreateWindowExA(0, "Button", "&Cancel",
                             WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP,
                             width * 7 / 16, height * 8 / 21, width / 8, height / 5, s.window,
                             (HMENU)(intptr_t)kStatusButtonId, s.module, nullptr);
  GetClientRect(s.window, &s.client);
  for (int i = 0; i < (int)(sizeof kMenuAtOpen / sizeof kMenuAtOpen[0]); i++) {
    SetMenuItem(s.window, i, kMenuAtOpen[i]);
  }
  s.text = "Loading...";
  StatusPump();
  SetFocus(s.button);
  return 1;
}

extern "C" void QELAPI StatusSet(const char* text) {
  StatusState& s = g_status;
  StatusPump();
  if (s.window && !IsWindowVisible(s.window) && !IsIconic(s.window)) {
    ShowWindow(s.window, SW_SHOWNORMAL);
    SetForegroundWindow(s.window);
    SetActiveWindow(s.window);
  }
  StatusSetText(text ? text : "");
  StatusPump();
}

extern "C" int QELAPI StatusCheck(void) { return StatusPump() ? 1 : 0; }

// Boxes belong to the visible status window, else to the owner. An owner handle that names no
// window (the owner has closed, or the handle on the command line was wrong) would make every
// box fail unseen, so such a box belongs to no window instead.
extern "C" void* QELAPI StatusGetHWND(void) {
  StatusState& s = g_status;
  if (s.window && IsWindowVisible(s.window)) return s.window;
  return s.owner && IsWindow(s.owner) ? s.owner : nullptr;
}
