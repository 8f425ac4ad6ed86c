// Support of the window tests: helper programs started as child processes (the harness's
// message-box helper, the owner window), a watcher of the boxes this process shows, and waits.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// A program of the build's bin folder, run with its standard output on a pipe of ours.
struct Child {
  HANDLE process = nullptr;
  HANDLE out = nullptr;
  std::string pending;  // read, not yet taken as lines
};

bool StartChild(Child* c, const std::string& program, const std::vector<std::string>& args);
// Next output line (without the line end); false when none came within the time.
bool ReadChildLine(Child* c, std::string* line, DWORD timeoutMs);
// Waits for the program's end and takes the rest of its output as lines; the exit status, or
// -1 when it did not end in time (it is then killed).
int FinishChild(Child* c, std::vector<std::string>* lines, DWORD timeoutMs);

// The message-box helper of the harness, answering one box with this caption.
struct BoxReport {
  int status = -1;  // 0 pressed, 1 no box in time, 2 no such button
  std::string text, buttons, defaultButton;
  HWND owner = nullptr;
};

class BoxAnswer {
 public:
  BoxAnswer(const std::string& caption, const std::string& button, DWORD timeoutMs = 20000);
  ~BoxAnswer();
  BoxReport Finish();

 private:
  Child child_;
  bool finished_ = false;
};

// Runs `action` while a helper stands ready to answer a box of this caption with `button`; true
// when no box appeared (the helper timed out).
bool NoBoxDuring(const std::string& caption, const std::string& button,
                 const std::function<void()>& action);

// Notes the icon of every message box the calling thread shows (while it lives).
class BoxIconSpy {
 public:
  BoxIconSpy();
  ~BoxIconSpy();
  std::string LastIcon() const;  // "question", "error", "information", "warning", "none", ""

 private:
  HHOOK hook_;
};

// Polls until the condition holds; false after the time.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 10000);
std::string WindowText(HWND w);
std::string Hex(const void* handle);  // as the helpers print handles
// A fresh, empty folder under the test's working folder; its full name with a final '\'.
std::string FreshFolder(const char* name);
