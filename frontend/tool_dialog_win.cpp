/*
 * Runs a modal dialog around a session whose data is the working copy of the controls.
 * RunToolDialog passes the session to the window procedure, which keeps its pointer in the
 * dialog's user slot. A click then follows one path: read the controls into the data, let a hook
 * or the engine change it, and show the data again. Closing goes through the build hook, whose
 * outcome decides whether the window ends.
 */
#include "frontend/tool_dialog_win.h"

#include <string.h>

#include "frontend/dialog_controls.h"
#include "frontend/front_state.h"
#include "frontend/help.h"

namespace {

// Text fields take what a switch may hold; a multi-line field (the hint entry) is not limited.
BOOL CALLBACK LimitEdit(HWND w, LPARAM) {
  char cls[16] = "";
  GetClassNameA(w, cls, sizeof cls);
  // EM_LIMITTEXT restrains typing only; text set by the program can still exceed it, so the build
  // has to handle overlong fields.
  if (_stricmp(cls, "Edit") == 0 && !(GetWindowLongA(w, GWL_STYLE) & ES_MULTILINE))
    SendMessageA(w, EM_LIMITTEXT, kMaxSwitchChars, 0);
  return TRUE;
}

// False when the dialog stays open.
bool Finish(ToolDialogSession* s, int id) {
  // Reading comes first because the build hook works from the data, not from the windows. This
  // holds for Cancel too, which ends silently on a missing name.
  ReadToolDialog(s);
  BuildOutcome r = s->build(s);
  if (id == IDCANCEL) {
    // Cancel keeps what it can: a string too long to store is refused, the old one stays.
    if (r == kBuildTooLong) DialogNotice(s->dialog, kSwitchesTooLongNotice);
    return true;
  }
  switch (r) {
    case kBuildDone: return true;
    case kBuildNoName: DialogNotice(s->dialog, s->noNameNotice); return false;
    case kBuildTooLong: DialogNotice(s->dialog, kSwitchesTooLongNotice); return false;
    case kBuildNameTooLong: DialogNotice(s->dialog, kNameTooLongNotice); return false;
  }
  return false;
}

INT_PTR CALLBACK ToolDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  ToolDialogSession* s = (ToolDialogSession*)GetWindowLongPtrA(dialog, DWLP_USER);
  switch (msg) {
    case WM_INITDIALOG:
      s = (ToolDialogSession*)lParam;
      SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR)s);
      s->dialog = dialog;
      CenterOnOwner(dialog, GetWindow(dialog, GW_OWNER));
      EnumChildWindows(dialog, LimitEdit, 0);
      if (s->init) s->init(s);
      s->fill(s);
      ShowToolDialog(s);
      return TRUE;
    case WM_COMMAND: {
      if (!s) return FALSE;
      int id = LOWORD(wParam), code = HIWORD(wParam);
      // BN_CLICKED is 0; edit notifications such as EN_CHANGE carry other codes and stop here, so
      // typing alone triggers no read.
      if (code != BN_CLICKED) return FALSE;
      switch (id) {
        case IDOK:
        case kIdToolBatch:
        case IDCANCEL:
          if (id != IDOK || IsWindowEnabled(GetDlgItem(dialog, IDOK)))
            if (Finish(s, id)) EndDialog(dialog, id);
          return TRUE;
        case kIdToolDefaults:
          ReadToolDialog(s);
          s->defaults(s);
          s->fill(s);
          ShowToolDialog(s);
          return TRUE;
        case kIdToolHelp:
          OpenHelpPage(s->helpCode);
          return TRUE;
        case kIdToolFaq:
          if (s->faq) s->faq();
          return TRUE;
      }
      // The hook and the engine both need current data: a check box has already flipped on screen,
      // and ClickControl relies on that.
      ReadToolDialog(s);
      if (s->command && s->command(s, id)) return TRUE;
      if (FindControl(s->data.controls, id)) {
        ClickControl(*s->table, &s->data, id);
        ShowToolDialog(s);
      }
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

void DialogNotice(HWND owner, const char* text) {
  MessageBoxA(owner, text, "Notice...", MB_OK | MB_ICONERROR);
}

void ShowToolDialog(ToolDialogSession* s) {
  SetWindowTextA(s->dialog, s->caption.c_str());
  ApplyControls(s->dialog, s->data.controls);
}

void ReadToolDialog(ToolDialogSession* s) { ReadControls(s->dialog, &s->data.controls); }

std::string& FieldText(ToolDialogSession* s, int id) { return Control(s->data.controls, id).text; }

int RunToolDialog(ToolDialogSession* s, HWND owner) {
  INT_PTR r = DialogBoxParamA(Front().instance, s->templateName, owner, ToolDialogProc, (LPARAM)s);
  // DialogBoxParamA gives -1 on failure, which becomes 0, distinct from the ending ids 1, 2 and
  // 620.
  return r < 0 ? 0 : (int)r;
}
