// The dialog shell: the caller's dialog on the calling thread, the caller's work on a second
// thread, and the class procedure that joins them.
#include "util/dialog_shell.h"

#include <stdio.h>
#include <string.h>

DialogShellState g_dialog;

namespace {

const char kClassName[] = "QelClass";
const char kTemplateName[] = "QelDialog";
const UINT kWorkEnded = 0x8C88;  // posted by the work thread, wParam = the dialog

// Timers belong to the thread that owns their window, so the work thread asks the dialog's
// thread to start one, with a message of the system's choosing that no caller's can equal.
UINT StartTimerMessage() {
  static const UINT message = RegisterWindowMessageA("QelDialogStartTimer");
  return message;
}

bool Agrees(int32_t id, HWND dialog) {
  return !g_dialog.command || g_dialog.command(id, dialog) == 0;
}

void FocusDefaultButton(HWND dialog) {
  HWND first = GetWindow(dialog, GW_CHILD);
  for (HWND c = first; c; c = GetWindow(c, GW_HWNDNEXT)) {
    if ((GetWindowLongA(c, GWL_STYLE) & 0x2F) == BS_DEFPUSHBUTTON) {
      SetFocus(c);
      return;
    }
  }
  if (first) SetFocus(first);
}

void PlaceAgainstOwner(HWND dialog) {
  HWND owner = g_dialog.owner;
  RECT r, o;
  if (!owner || !IsWindow(owner) || !GetWindowRect(dialog, &r) || !GetWindowRect(owner, &o)) {
    return;
  }
  int x, y;
  PlaceDialog(r, o, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), &x, &y);
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK ShellProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  DialogShellState& g = g_dialog;
  if (g.filter) {
    intptr_t taken = g.filter(w, msg, wp, lp);
    if (taken) return taken;
  }
  if (msg == StartTimerMessage()) return (LRESULT)SetTimer(w, 1, (UINT)wp, nullptr);
  bool finished = g.finished.load(std::memory_order_acquire);
  switch (msg) {
    case WM_CREATE:
      PlaceAgainstOwner(w);
      break;
    case WM_SETFOCUS:
      FocusDefaultButton(w);
      return 0;
    case WM_COMMAND:
      if (Agrees(LOWORD(wp), w)) DestroyWindow(w);
      return 0;
    case WM_CLOSE:
      if (finished) break;
      if (g.command) g.command(IDCANCEL, w);  // a request the work is expected to notice
      return 0;
    case WM_QUERYENDSESSION:
      return finished || Agrees(IDCANCEL, w) ? TRUE : FALSE;
    case WM_TIMER: {
      QelDialogTimer t = g.timer.load();
      if (t) t(w);
      break;
    }
    case kWorkEnded:
      if (g.closeWhenDone.load(std::memory_order_acquire)) {
        DestroyWindow(w);
      } else {
        SetFocus((HWND)wp);
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      g.dialog.store(nullptr);
      break;
  }
  return DefDlgProcA(w, msg, wp, lp);
}

DWORD WINAPI WorkThread(void*) {
  DialogShellState& g = g_dialog;
  HWND dialog = g.dialog.load();
  int32_t result = g.work ? g.work(g.argument, dialog) : 0;
  g.result.store(result, std::memory_order_release);
  dialog = g.dialog.load();
  if (dialog && IsWindow(dialog)) {
    if (result) {
      g.closeWhenDone.store(true, std::memory_order_release);
    } else {
      char title[kDialogCaptionSize + 16];
      snprintf(title, sizeof title, "%s - Done!", g.caption);
      SetDlgItemTextA(dialog, IDCANCEL, "&Done");
      SetWindowTextA(dialog, title);
    }
    PostMessageA(dialog, kWorkEnded, (WPARAM)dialog, 0);
  }
  g.finished.store(true, std::memory_order_release);
  return 0;
}

void Dispatch(MSG* m) {
  HWND dialog = g_dialog.dialog.load();
  if (dialog && IsDialogMessageA(dialog, m)) return;
  TranslateMessage(m);
  DispatchMessageA(m);
}

// The dialog may be gone while the work still runs (its command routine let a Cancel destroy
// it): the work holds the caller's argument, so the caller gets control back only when the work
// has ended. Messages are still handled meanwhile, since the work may talk to our windows; a
// second quit message is handed on to the caller's own loop.
void AwaitWork(HANDLE thread) {
  bool quit = false;
  int quitCode = 0;
  for (;;) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        quit = true;
        quitCode = (int)m.wParam;
        continue;
      }
      Dispatch(&m);
    }
    DWORD woke = MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0) break;
    if (woke != WAIT_OBJECT_0 + 1) {
      WaitForSingleObject(thread, INFINITE);
      break;
    }
  }
  if (quit) PostQuitMessage(quitCode);
}

}  // namespace

extern "C" void QELAPI QelDialogSetFilter(QelDialogFilter filter) { g_dialog.filter = filter; }

extern "C" int32_t QELAPI QelDialogInit(void* module, void* owner, void* argument,
                                        int32_t showCommand, int32_t closeWhenDone,
                                        QelDialogWork work, QelDialogCommand command) {
  DialogShellState& g = g_dialog;
  g.module = (HINSTANCE)module;
  g.owner = (HWND)owner;
  g.argument = argument;
  g.closeWhenDone.store((closeWhenDone & 0xFF) != 0);
  g.work = work;
  g.command = command;
  g.result.store(0);
  g.finished.store(false);

  WNDCLASSA wc = {};
  wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ShellProc;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hInstance = g.module;
  wc.hIcon = LoadIconA(g.module, "Zivo");
  wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
  wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClassName;
  RegisterClassA(&wc);  // a failure is fine: the class of an earlier run still serves

  HWND dialog = CreateDialogParamA(g.module, kTemplateName, nullptr, nullptr, 0);
  if (!dialog) {
    MessageBoxA(g.owner && IsWindow(g.owner) ? g.owner : nullptr, "Couldn't create window.",
                nullptr, MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  g.dialog.store(dialog);
  GetWindowTextA(dialog, g.caption, sizeof g.caption);
  ShowWindow(dialog, showCommand);
  UpdateWindow(dialog);
  SetFocus(dialog);

  HANDLE thread = CreateThread(nullptr, 0, WorkThread, nullptr, 0, nullptr);
  if (!thread) {
    DestroyWindow(dialog);
    MSG m;
    PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    return 0;
  }
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) Dispatch(&m);
  AwaitWork(thread);
  CloseHandle(thread);
  return g.result.load(std::memory_order_acquire);
}

extern "C" uintptr_t QELAPI QelDialogSetTimer(QelDialogTimer timer, uint32_t periodMs) {
  g_dialog.timer.store(timer);
  HWND dialog = g_dialog.dialog.load();
  if (!dialog) return 0;
  if (GetWindowThreadProcessId(dialog, nullptr) == GetCurrentThreadId()) {
    return (uintptr_t)SetTimer(dialog, 1, periodMs, nullptr);
  }
  return (uintptr_t)SendMessageA(dialog, StartTimerMessage(), (WPARAM)periodMs, 0);
}
