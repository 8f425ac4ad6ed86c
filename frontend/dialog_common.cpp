/*
 * Puts up a ticked popup menu beside a button, asks a question, and refills a combo box, keeping
 * no state between calls.
 */
#include "frontend/dialog_common.h"


int PopupAtButton(HWND dialog, int button, const char* const* items, int n, int current) {
  HMENU menu = CreatePopupMenu();
  // Ids start at 1 because TrackPopupMenu returns 0 for a dismissed menu; callers subtract 1.
  for (int i = 0; i < n; i++)
    AppendMenuA(menu, MF_STRING | (i == current ? MF_CHECKED : 0), i + 1, items[i]);
  RECT r;
  GetWindowRect(GetDlgItem(dialog, button), &r);
  int cmd = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN, r.left + 16,
                           r.top - 16, 0, dialog, nullptr);
  DestroyMenu(menu);
  return cmd;
}

int AskOn(HWND owner, const char* text, const char* caption, UINT buttons) {
  return MessageBoxA(owner, text, caption, buttons | MB_ICONQUESTION);
}

void AddComboItems(HWND dialog, int id, const char* const* items, int n) {
  HWND c = GetDlgItem(dialog, id);
  // Emptied first so that refilling doesn't double the items.
  SendMessageA(c, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < n; i++) SendMessageA(c, CB_ADDSTRING, 0, (LPARAM)items[i]);
}
