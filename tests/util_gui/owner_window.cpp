// Test helper: an owner window in a process of its own, as the front end is for the tools. It
// prints its handle, then one line for each WM_COPYDATA it receives and for the restore
// message 0x900, and ends when it is closed (or after a minute).
//   copydata <wParam> <data code> <byte count> <terminated 0|1> <text, CR and LF as \r \n>
//   restored
#include <windows.h>

#include <stdio.h>

namespace {

void PrintEscaped(const char* data, DWORD count) {
  for (DWORD i = 0; i < count && data[i]; i++) {
    if (data[i] == '\r') {
      fputs("\\r", stdout);
    } else if (data[i] == '\n') {
      fputs("\\n", stdout);
    } else {
      fputc(data[i], stdout);
    }
  }
}

LRESULT CALLBACK OwnerProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COPYDATA: {
      const COPYDATASTRUCT* c = (const COPYDATASTRUCT*)lp;
      const char* data = (const char*)c->lpData;
      int terminated = c->cbData > 0 && data && data[c->cbData - 1] == 0;
      printf("copydata %08lX %lX %lu %d ", (unsigned long)wp, (unsigned long)c->dwData,
             (unsigned long)c->cbData, terminated);
      if (data) PrintEscaped(data, c->cbData);
      printf("\n");
      fflush(stdout);
      return 1;
    }
    case 0x900:
      printf("restored\n");
      fflush(stdout);
      return 0;
    case WM_TIMER:
      DestroyWindow(w);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

int main() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = OwnerProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc.lpszClassName = "QelTestOwner";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, "QelTestOwner", "Test owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                           240, 120, nullptr, nullptr, wc.hInstance, nullptr);
  if (!w) return 1;
  SetTimer(w, 1, 60000, nullptr);
  printf("hwnd %08lX\n", (unsigned long)(UINT_PTR)w);
  fflush(stdout);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return 0;
}
