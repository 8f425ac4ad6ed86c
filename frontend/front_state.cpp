/*
 * Holds the front end's single state and the notice, selection and program-start helpers that work
 * on it. A posted notice travels as a heap copy: PostNotice registers and posts it, and
 * ShowPostedNotice takes it off the register, shows it and frees it. StartProgram reports its
 * failures by that route, while ReadSelection and ProbeAndReport show theirs at once.
 */
#include "frontend/front_state.h"

#include <windows.h>
#include <commdlg.h>

#include <set>

#include "frontend/command_lines.h"
#include "frontend/selection.h"

FrontState& Front() {
  static FrontState state;
  return state;
}

// Window handles carry 32 significant bits even in 64-bit Windows, so the cut loses nothing.
int32_t OwnerValue(HWND w) { return (int32_t)(intptr_t)w; }

void ShowNotice(const std::string& text) {
  MessageBoxA(Front().frame, text.c_str(), "Notice...", MB_OK | MB_ICONERROR);
}

namespace {
// The copies posted and not yet shown: the panel takes a text only when it is one of them, so a
// message of that number from another program is never read as a pointer.
std::set<char*>& PostedNotices() {
  static std::set<char*> posted;
  return posted;
}
}  // namespace

void PostNotice(const std::string& text) {
  char* copy = new char[text.size() + 1];
  memcpy(copy, text.c_str(), text.size() + 1);
  PostedNotices().insert(copy);
  // Without a panel, or when the post fails, the copy is withdrawn and the text is shown directly.
  if (!Front().panel || !PostMessageA(Front().panel, kMsgShowNotice, 0, (LPARAM)copy)) {
    PostedNotices().erase(copy);
    delete[] copy;
    ShowNotice(text);
  }
}

void ShowPostedNotice(LPARAM text) {
  char* copy = (char*)text;
  // Taken off before the message box opens, whose own message loop could deliver the same pointer
  // again.
  if (PostedNotices().erase(copy) == 0) return;
  ShowNotice(copy);
  delete[] copy;
}

bool ReadSelection(std::string* text) {
  std::string buffer(kSelectionBufferSize, '\0');
  LRESULT n = SendMessageA(Front().frame, CDM_GETSPEC, (WPARAM)buffer.size(), (LPARAM)&buffer[0]);
  // CDM_GETSPEC returns the size needed, so a number above the buffer's size means the text did
  // not fit.
  if (n > (LRESULT)kSelectionBufferSize) {
    ShowNotice("Too many files are selected at once. Select fewer files, or make a list file of them.");
    return false;
  }
  buffer.resize(strlen(buffer.c_str()));
  *text = buffer;
  return true;
}

bool StartProgram(const std::string& line, const std::string& failNotice) {
  if (!CommandLineFits(line)) {
    PostNotice("The command line is too long to start the program. Select fewer files.");
    return false;
  }
  if (!Front().settings.path.empty()) SetCurrentDirectoryA(Front().settings.path.c_str());
  if (WinExec(line.c_str(), SW_SHOWNORMAL) > 32) return true;
  PostNotice(failNotice);
  return false;
}

ProbeResult ProbeAndReport(const std::string& name, bool scanPrograms) {
  ProbeResult r = ProbeFileKind(name, scanPrograms);
  if (r.kind == kKindOldZivo) ShowNotice(kOldZivoNotice);
  return r;
}

bool ShowInsteadOfRun() {
  return (GetAsyncKeyState(VK_SHIFT) & 0x8000) || (GetAsyncKeyState(VK_CONTROL) & 0x8000);
}
