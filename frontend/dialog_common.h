// What the player, maker, converter and list-editor dialogs share on the Win32 side: modal
// templates with a record behind them, the popup menus at a button, and the yes/no questions.
#ifndef FRONTEND_DIALOG_COMMON_H
#define FRONTEND_DIALOG_COMMON_H

#include <windows.h>

#include <string>

#include "frontend/control_state.h"
#include "frontend/tool_dialog_win.h"   // DialogNotice

// The record that DialogBoxParam handed over at WM_INITDIALOG, kept in DWLP_USER.
template <class T>
T* DialogRecord(HWND dialog, UINT msg, LPARAM lParam) {
  if (msg == WM_INITDIALOG) SetWindowLongPtrA(dialog, DWLP_USER, lParam);
  return (T*)GetWindowLongPtrA(dialog, DWLP_USER);
}
// A popup menu of the items (commands 1 to n, `current` checked) at the button's left + 16 and
// top - 16; the command chosen, or 0.
int PopupAtButton(HWND dialog, int button, const char* const* items, int n, int current);
int AskOn(HWND owner, const char* text, const char* caption, UINT buttons);
void AddComboItems(HWND dialog, int id, const char* const* items, int n);

#endif
