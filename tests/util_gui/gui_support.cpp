/*
 * Starts helper programs from the test's own folder, collects their output and watches the message
 * boxes of the calling thread. Child output goes from the pipe into a pending buffer and from
 * there out as whole lines, so both reading and finishing a child can work with a time limit
 * instead of blocking. BoxAnswer builds on this: its constructor must run before the box appears,
 * since the box blocks the caller, and Finish then collects what the helper reported. The icon is
 * noted separately by a thread hook, through a variable that the spies of one thread share.
 */
#include "tests/util_gui/gui_support.h"

#include <stdio.h>
#include <string.h>

namespace {

std::string BinFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string s(path, n);
  return s.substr(0, s.find_last_of('\\') + 1);
}

// Peeks before reading, because ReadFile on an empty pipe would block and defeat the callers' time
// limits. A pipe whose writer has gone makes the peek fail, which ends the loop.
void TakeAvailable(Child* c) {
  DWORD avail = 0;
  while (PeekNamedPipe(c->out, nullptr, 0, nullptr, &avail, nullptr) && avail) {
    char buf[4096];
    DWORD got = 0;
    if (!ReadFile(c->out, buf, avail < sizeof buf ? avail : sizeof buf, &got, nullptr) || !got) {
      break;
    }
    c->pending.append(buf, got);
  }
}

// An unfinished line stays in the buffer for a later read: "ab\r\ncd" gives "ab" and leaves "cd".
bool TakeLine(Child* c, std::string* line) {
  size_t nl = c->pending.find('\n');
  if (nl == std::string::npos) return false;
  *line = c->pending.substr(0, nl);
  if (!line->empty() && line->back() == '\r') line->pop_back();
  c->pending.erase(0, nl + 1);
  return true;
}

}  // namespace

bool StartChild(Child* c, const std::string& program, const std::vector<std::string>& args) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE readEnd, writeEnd;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 65536)) return false;
  // The child inherits all inheritable handles, so the read end is taken out; only the write end
  // is meant for it.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  std::string cmd = "\"" + BinFolder() + program + "\"";
  // The quotes also keep an empty argument in its place, such as the empty caption of a box
  // without a title.
  for (const std::string& a : args) cmd += " \"" + a + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = writeEnd;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi;
  std::vector<char> line(cmd.begin(), cmd.end());
  line.push_back(0);
  BOOL ok = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                           &pi);
  // Our copy of the write end must go, or the pipe would never count as broken after the child
  // ends.
  CloseHandle(writeEnd);
  if (!ok) {
    CloseHandle(readEnd);
    return false;
  }
  CloseHandle(pi.hThread);
  c->process = pi.hProcess;
  c->out = readEnd;
  return true;
}

bool ReadChildLine(Child* c, std::string* line, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    TakeAvailable(c);
    if (TakeLine(c, line)) return true;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 0x20,
    // or 32 ms.
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(5);
  }
}

int FinishChild(Child* c, std::vector<std::string>* lines, DWORD timeoutMs) {
  // No process means a failed start or a child already finished.
  if (!c->process) return -1;
  DWORD start = GetTickCount();
  DWORD status = (DWORD)-1;
  for (;;) {
    TakeAvailable(c);
    // Reading between these short waits keeps a talkative child from blocking on a full pipe and
    // never ending.
    if (WaitForSingleObject(c->process, 5) == WAIT_OBJECT_0) {
      // The child may have written more between the last read and its end.
      TakeAvailable(c);
      GetExitCodeProcess(c->process, &status);
      break;
    }
    if (GetTickCount() - start > timeoutMs) {
      // The code 99 is not read back, so the caller still gets -1.
      TerminateProcess(c->process, 99);
      break;
    }
  }
  std::string line;
  while (TakeLine(c, &line)) {
    if (lines) lines->push_back(line);
  }
  // Output that ends without a line break still counts as a line.
  if (lines && !c->pending.empty()) lines->push_back(c->pending);
  c->pending.clear();
  CloseHandle(c->process);
  CloseHandle(c->out);
  c->process = c->out = nullptr;
  return (int)status;
}

BoxAnswer::BoxAnswer(const std::string& caption, const std::string& button, DWORD timeoutMs) {
  StartChild(&child_, "msgbox.exe", {caption, button, std::to_string(timeoutMs), "--describe"});
}

BoxAnswer::~BoxAnswer() {
  if (!finished_) Finish();
}

BoxReport BoxAnswer::Finish() {
  finished_ = true;
  BoxReport r;
  std::vector<std::string> lines;
  r.status = FinishChild(&child_, &lines, 60000);
  // The box text comes first (it may hold line breaks), then the three described fields.
  size_t n = lines.size();
  // With five lines, the last three are the fields and the first two are joined again as the text.
  if (n >= 3 && lines[n - 1].rfind("owner: ", 0) == 0) {
    r.owner = (HWND)(UINT_PTR)strtoul(lines[n - 1].c_str() + 7, nullptr, 16);
    r.defaultButton = lines[n - 2].substr(lines[n - 2].find(": ") + 2);
    r.buttons = lines[n - 3].substr(lines[n - 3].find(": ") + 2);
    n -= 3;
  }
  for (size_t i = 0; i < n; i++) r.text += (i ? "\n" : "") + lines[i];
  return r;
}

bool NoBoxDuring(const std::string& caption, const std::string& button,
                 const std::function<void()>& action) {
  BoxAnswer guard(caption, button, 1500);
  action();
  // Finish blocks until the helper gives up. A helper that failed to start gives -1, which also
  // counts as false.
  return guard.Finish().status == 1;
}

namespace {

thread_local std::string t_lastIcon;

std::string IconKind(HICON icon) {
  struct Known {
    LPCSTR id;
    const char* name;
  };
  static const Known kKnown[] = {{IDI_QUESTION, "question"},
                                 {IDI_ERROR, "error"},
                                 {IDI_INFORMATION, "information"},
                                 {IDI_WARNING, "warning"}};
  if (!icon) return "none";
  for (const Known& k : kKnown) {
    // Loading a system icon again gives the same shared handle, so comparing handles is enough.
    if (LoadIconA(nullptr, k.id) == icon) return k.name;
  }
  return "other";
}

// After a message box has handled WM_INITDIALOG its icon is in place.
LRESULT CALLBACK AfterWindowProc(int code, WPARAM wp, LPARAM lp) {
  const CWPRETSTRUCT* m = (const CWPRETSTRUCT*)lp;
  char cls[16];
  if (code == HC_ACTION && m->message == WM_INITDIALOG && GetClassNameA(m->hwnd, cls, sizeof cls) &&
      strcmp(cls, "#32770") == 0) {
    HICON icon = nullptr;
    for (HWND c = GetWindow(m->hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      if ((GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        icon = (HICON)SendMessageA(c, STM_GETICON, 0, 0);
        break;
      }
    }
    t_lastIcon = IconKind(icon);
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

}  // namespace

BoxIconSpy::BoxIconSpy() {
  t_lastIcon.clear();
  // The hook covers only this thread, so a box shown by another thread goes unnoticed.
  hook_ = SetWindowsHookExA(WH_CALLWNDPROCRET, AfterWindowProc, nullptr, GetCurrentThreadId());
}

BoxIconSpy::~BoxIconSpy() {
  if (hook_) UnhookWindowsHookEx(hook_);
}

std::string BoxIconSpy::LastIcon() const { return t_lastIcon; }

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(10);
  }
  return true;
}

std::string WindowText(HWND w) {
  char text[512] = "";
  GetWindowTextA(w, text, sizeof text);
  return text;
}

std::string Hex(const void* handle) {
  char s[16];
  snprintf(s, sizeof s, "%08lX", (unsigned long)(UINT_PTR)handle);
  return s;
}

std::string FreshFolder(const char* name) {
  char full[MAX_PATH];
  GetFullPathNameA(name, sizeof full, full, nullptr);
  std::string folder = full;
  // Empty what an earlier run left (files only; the tests make no subfolders of their own).
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileA((folder + "\\" + fd.cFileName).c_str());
      }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  // Fails harmlessly when the folder already exists, by now emptied.
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder + "\\";
}
