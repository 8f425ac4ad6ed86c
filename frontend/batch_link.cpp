/*
 * Finds or starts the batch editor and hands it work line by line through window messages.
 * SendBatchJob gets the window from FindBatchEditor once, then gives the lines to SendLine in
 * order and stops at the first one refused. The waiting loops pause through WaitABit, and the
 * editor is launched through StartProgram.
 */
#include "frontend/batch_link.h"

#include "frontend/batch_protocol.h"
#include "frontend/command_lines.h"
#include "frontend/front_state.h"
#include "frontend/selection.h"
#include "include/qelutil.h"

namespace {

constexpr uint32_t kStartWaitMs = 10000;   // a cold start under load takes seconds
constexpr UINT kAnswerWaitMs = 500;        // a hung editor never holds the front end longer
constexpr uint32_t kLineWaitMs = 1000;

// Lets the front end's thread take messages sent to it by other programs (the editor may talk
// to its owner while it starts) without dispatching posted ones, which could re-enter the panel.
void WaitABit() {
  MSG m;
  PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
  Sleep(20);
}

// The title alone proves nothing, since another program's window could carry it, so a window
// counts only after it answers the identify message. Passing the last w back in resumes the search
// behind it, so a silent or hung match is skipped.
HWND FindAnsweringEditor() {
  HWND w = nullptr;
  while ((w = FindWindowExA(nullptr, w, nullptr, kBatchEditorTitle)) != nullptr) {
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutA(w, kBatchIdentifyMessage, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                            kAnswerWaitMs, &answer) &&
        answer == kBatchIdentifyAnswer)
      return w;
  }
  return nullptr;
}

bool SendLine(HWND editor, const std::string& line) {
  COPYDATASTRUCT data;
  data.dwData = kBatchLineDataCode;
  // The size includes the terminating zero: "cd C:\a" has 7 characters and travels as 8 bytes.
  data.cbData = (DWORD)(line.size() + 1);
  data.lpData = (void*)line.c_str();
  uint32_t start = QelTimerRead();
  for (;;) {
    DWORD_PTR result = 0;
    if (SendMessageTimeoutA(editor, WM_COPYDATA, (WPARAM)Front().frame, (LPARAM)&data,
                            SMTO_ABORTIFHUNG | SMTO_BLOCK, kLineWaitMs, &result) &&
        result)
      return true;
    // A zero result counts as not taken yet, so the same line is offered again after a pause,
    // unless the window is gone or the time is up.
    if (!IsWindow(editor) || QelTimerRead() - start >= kLineWaitMs) return false;
    WaitABit();
  }
}

}  // namespace

HWND FindBatchEditor() {
  HWND w = FindAnsweringEditor();
  if (w) {
    SetForegroundWindow(w);
    return w;
  }
  if (!StartProgram(BatchEditorDefaultLine(Front().toolFolder, OwnerValue(Front().frame)),
                    "Error loading the Qel scheduler."))
    return nullptr;
  uint32_t start = QelTimerRead();
  while (QelTimerRead() - start < kStartWaitMs) {
    WaitABit();
    if ((w = FindAnsweringEditor()) != nullptr) {
      SetForegroundWindow(w);
      return w;
    }
  }
  PostNotice("The Qel scheduler did not come up.");
  return nullptr;
}

void OpenBatchEditor(const std::string& selection) {
  if (!selection.empty() && SameTextNoCase(SelectionExtension(selection), ".QLST")) {
    StartProgram(BatchEditorOpenLine(Front().toolFolder, selection, OwnerValue(Front().frame)),
                 "Error loading the Qel scheduler.");
    return;
  }
  FindBatchEditor();
}

size_t SendBatchJob(const std::vector<std::string>& lines) {
  if (lines.empty()) return 0;
  HWND editor = FindBatchEditor();
  if (!editor) return 0;
  for (size_t i = 0; i < lines.size(); i++) {
    if (!SendLine(editor, lines[i])) {
      PostNotice("The Qel scheduler did not take this line, so the job was stopped there:\n" +
                 lines[i]);
      return i;
    }
  }
  return lines.size();
}

int SendBatchCommand(const std::string& line) { return SendBatchJob({line}) == 1; }
