#include "media/quicktime/qt_state.h"

#include "include/qelutil.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The readers are used from one thread (as the utility library is), so plain values suffice.
QtLibraryState g_state = QtNotTried;
bool g_failStart = false;

#ifdef _WIN32
const char kIdleClass[] = "QELQTIDLE";
HWND g_idleWindow = nullptr;

HINSTANCE OwnModule() {
  HMODULE m = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     (LPCSTR)&OwnModule, &m);
  return m;
}

// A window that exists for the library's sake and is never shown.
void MakeIdleWindow() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = OwnModule();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = nullptr;
  wc.lpszClassName = kIdleClass;
  RegisterClassA(&wc);
  g_idleWindow = CreateWindowExA(0, kIdleClass, "", WS_POPUP, 32, 32, 32, 32, nullptr, nullptr,
                                 wc.hInstance, nullptr);
}

void EndIdleWindow() {
  if (g_idleWindow) DestroyWindow(g_idleWindow);
  g_idleWindow = nullptr;
  UnregisterClassA(kIdleClass, OwnModule());
}
#endif

}  // namespace

bool QtStartUp() {
  if (g_state == QtNotTried) {
    // Our own library has nothing that can fail to start; the test hook stands for a platform
    // library that is not installed.
    if (g_failStart) {
      g_state = QtMissing;
    } else {
#ifdef _WIN32
      MakeIdleWindow();
#endif
      g_state = QtReady;
    }
  }
  return g_state == QtReady;
}

QtLibraryState QtState() { return g_state; }

void QtSetStartFailure(bool fail) { g_failStart = fail; }

void QtPumpMessages() {
#ifdef _WIN32
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
#endif
}

extern "C" void QELAPI QelQTShutdown(void) {
#ifdef _WIN32
  if (g_state == QtReady) EndIdleWindow();
#endif
  g_state = QtNotTried;
}
