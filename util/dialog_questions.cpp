// Questions and messages asked under the dialog shell, from either of its threads.
#include "util/dialog_shell.h"

namespace {

// Flags: bits 5 and up equal to 0x20 ask for the larger button set; the low 5 bits pick the
// default button.
bool WantsCancel(int32_t flags) { return (flags & ~31) == 32; }

HWND BoxOwner() {
  HWND dialog = g_dialog.dialog.load();
  if (dialog) return dialog;
  return g_dialog.owner && IsWindow(g_dialog.owner) ? g_dialog.owner : nullptr;
}

UINT AskDefault(int32_t flags) {
  switch (flags & 31) {
    case 0: return MB_DEFBUTTON2;
    case 2: return MB_DEFBUTTON3;
    default: return MB_DEFBUTTON1;
  }
}

}  // namespace

extern "C" int QELAPI QelDialogAsk(const char* question, int32_t flags) {
  UINT style = MB_ICONQUESTION | (WantsCancel(flags) ? MB_YESNOCANCEL : MB_YESNO) |
               AskDefault(flags);
  switch (MessageBoxA(BoxOwner(), question ? question : "", g_dialog.caption, style)) {
    case IDYES: return 1;
    case IDNO: return 0;
    default: return 2;
  }
}

extern "C" int QELAPI QelDialogMessage(const char* text, int32_t flags) {
  UINT style = MB_ICONINFORMATION | (WantsCancel(flags) ? MB_OKCANCEL : MB_OK) |
               ((flags & 31) == 2 ? MB_DEFBUTTON2 : MB_DEFBUTTON1);
  return MessageBoxA(BoxOwner(), text ? text : "", g_dialog.caption, style) == IDOK ? 0 : 2;
}
