// Closing the status window: the report to the owner, the optional wait for Done, and the end
// of the window class.
#include "util/status.h"

namespace {

const ULONG_PTR kReportCode = 0x1234;

void SendReport() {
  StatusState& s = g_status;
  std::string report = s.title + " - " + s.subtitle + "\r\n  " + s.text;
  CopyData(s.owner, (uintptr_t)s.window, kReportCode, (uint32_t)(report.size() + 1),
           report.c_str());
}

}  // namespace

extern "C" intptr_t QELAPI CopyData(void* window, uintptr_t wParam, uintptr_t code,
                                    uint32_t count, const void* data) {
  COPYDATASTRUCT cds;
  cds.dwData = code;
  cds.cbData = count;
  cds.lpData = (void*)data;
  return SendMessageA((HWND)window, WM_COPYDATA, (WPARAM)wParam, (LPARAM)&cds);
}

extern "C" int QELAPI StatusClose(int wait) {
  StatusState& s = g_status;
  if (s.window) {
    if (s.owner && IsWindow(s.owner)) SendReport();
    bool waiting = !s.noWait && (wait & 0xFF) && IsWindowVisible(s.window);
    uint32_t noted = s.cancelRequests;
    if (waiting) {
      s.cancelled = true;  // a press now only ends the wait, it asks nothing
      SetWindowTextA(s.button, "&Done");
    } else {
      StatusDestroyWindows();
    }
    // Done, or the close box, raises the request counter while the messages are handled.
    while (!StatusPump() && s.window && IsWindow(s.window)) {
      if (waiting && s.cancelRequests != noted) {
        StatusDestroyWindows();
        break;
      }
      WaitMessage();
    }
    // Take the quit message that the window's end posted, so that it cannot end a message
    // loop of the tool's own later on.
    MSG m;
    PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    s.window = s.button = nullptr;
  }
  BOOL unregistered = UnregisterClassA(s.className, s.module);
  if (s.icon) DestroyIcon(s.icon);
  if (s.subtitleFont) DeleteObject(s.subtitleFont);
  s.icon = nullptr;
  s.subtitleFont = nullptr;
  return unregistered ? 1 : 0;
}
