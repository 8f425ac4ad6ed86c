// The questions and messages of the status window, the cancel question among them.
#include "util/status.h"

namespace {

const char kCancelQuestion[] = "Do you want to cancel?";

// Shows the question as the status text and in a Yes/No box, then notes the answer behind it.
bool AskYesNo(const char* question, bool defaultNo, bool focusButton) {
  StatusState& s = g_status;
  StatusSetText(question);
  UINT style = MB_YESNO | MB_ICONQUESTION | (defaultNo ? MB_DEFBUTTON2 : MB_DEFBUTTON1);
  bool yes = MessageBoxA((HWND)StatusGetHWND(), question, StatusCaption(), style) == IDYES;
  s.text += yes ? " Yes." : " No.";
  if (!focusButton) {
    StatusRepaint();
  } else if (s.window && IsWindowVisible(s.window)) {
    SetFocus(s.button);
    StatusRepaint();
  }
  StatusPump();
  return yes;
}

int ShowMessage(const char* text, const char* caption, int error) {
  StatusState& s = g_status;
  UINT style = MB_OK | ((error & 0xFF) ? MB_ICONERROR : MB_ICONINFORMATION);
  MessageBoxA((HWND)StatusGetHWND(), text ? text : "", caption ? caption : "", style);
  if (s.window && IsWindowVisible(s.window)) {
    SetForegroundWindow(s.window);
    SetFocus(s.button);
  }
  return StatusPump() ? 1 : 0;
}

}  // namespace

extern "C" int QELAPI StatusAsk(const char* question, int defaultNo) {
  return AskYesNo(question ? question : "", (defaultNo & 0xFF) != 0, false) ? 1 : 0;
}

extern "C" int QELAPI StatusDoCancel(void) {
  StatusState& s = g_status;
  s.cancelRequests++;
  if (s.cancelled) return 1;  // asked once per window: later presses change nothing
  if (!AskYesNo(kCancelQuestion, true, true)) return s.cancelled ? 1 : 0;
  s.cancelled = true;
  if (s.cancel) s.cancel();
  return s.cancelled ? 1 : 0;
}

extern "C" int QELAPI StatusMessage(const char* text, int error) {
  return ShowMessage(text, StatusCaption(), error);
}

extern "C" int QELAPI StatusMessageTitle(const char* text, const char* caption, int error) {
  return ShowMessage(text, caption, error);
}
