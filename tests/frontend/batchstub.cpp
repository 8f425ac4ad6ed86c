// Stand-in for the batch editor: a top-level window titled "Qel Batch Editor" that answers the
// identification message and logs every line it is handed to QEL_BATCH_LOG:
//   start: <command line>             once, when it starts
//   line: <data code> <byte count> <text>   per WM_COPYDATA
// QEL_BATCH_DELAY_MS  waits that long before its window exists (a slow start);
// QEL_BATCH_REFUSE=1  answers every line with 0 (not taken).
// It ends on WM_CLOSE, or by itself after a minute so that no test leaves it behind.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <string_view>

#include "frontend/batch_protocol.h"

namespace {

void Log(const char* text) {
  const char* log = getenv("QEL_BATCH_LOG");
  if (!log) return;
  FILE* f = fopen(log, "ab");
  if (!f) return;
  fputs(text, f);
  fputc('\n', f);
  fclose(f);
}

LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kBatchIdentifyMessage) return kBatchIdentifyAnswer;
  if (msg == WM_COPYDATA) {
    const COPYDATASTRUCT* d = (const COPYDATASTRUCT*)lp;
    const char* refuse = getenv("QEL_BATCH_REFUSE");
    char head[64];
    snprintf(head, sizeof head, "line: %lu %lu ", (unsigned long)d->dwData, (unsigned long)d->cbData);
    std::string_view text((const char*)d->lpData, d->cbData ? d->cbData - 1 : 0);
    Log((std::string(head) + std::string(text)).c_str());
    return (refuse && *refuse == '1') ? 0 : 1;
  }
  if (msg == WM_TIMER || msg == WM_CLOSE) {
    DestroyWindow(w);
    return 0;
  }
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  Log((std::string("start: ") + GetCommandLineA()).c_str());
  const char* delay = getenv("QEL_BATCH_DELAY_MS");
  if (delay) Sleep((DWORD)atoi(delay));
  WNDCLASSA c = {};
  c.lpfnWndProc = Proc;
  c.hInstance = instance;
  c.lpszClassName = "QelBatchStub";
  RegisterClassA(&c);
  HWND w = CreateWindowA("QelBatchStub", kBatchEditorTitle, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                         nullptr, nullptr, instance, nullptr);
  SetTimer(w, 1, 60000, nullptr);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
  return 0;
}
