/*
 * Moves values between a ControlState and the windows of a dialog. KindOf sorts a window by its
 * class and button style, and ApplyControls and ReadControls switch on the same answer, so a value
 * comes back into the field it was set from. Ids with no window are skipped, which leaves their
 * values as they were.
 */
#include "frontend/dialog_controls.h"

#include <string.h>

namespace {

enum Kind { kTextControl, kButtonControl, kComboControl };

Kind KindOf(HWND control) {
  char cls[32] = "";
  GetClassNameA(control, cls, sizeof cls);
  if (_stricmp(cls, "ComboBox") == 0) return kComboControl;
  if (_stricmp(cls, "Button") == 0) {
    // Push buttons and group boxes share the Button class but fail the test below, so their
    // captions are set and read as text.
    LONG type = GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK;
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
        type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE)
      return kButtonControl;
  }
  return kTextControl;
}

}  // namespace

void ApplyControls(HWND dialog, const ControlState& state) {
  for (const ControlValue& v : state.values) {
    HWND c = GetDlgItem(dialog, v.id);
    if (!c) continue;
    switch (KindOf(c)) {
      case kButtonControl:
        SendMessageA(c, BM_SETCHECK, v.checked ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
      case kComboControl:
        SendMessageA(c, CB_SETCURSEL, (WPARAM)v.choice, 0);
        break;
      case kTextControl:
        SetWindowTextA(c, v.text.c_str());
        break;
    }
    EnableWindow(c, v.enabled);
  }
}

void ReadControls(HWND dialog, ControlState* state) {
  for (ControlValue& v : state->values) {
    HWND c = GetDlgItem(dialog, v.id);
    if (!c) continue;
    switch (KindOf(c)) {
      case kButtonControl:
        v.checked = SendMessageA(c, BM_GETCHECK, 0, 0) == BST_CHECKED;
        break;
      case kComboControl:
        // With nothing selected this gives CB_ERR, which is -1, and handing -1 back to
        // CB_SETCURSEL clears the selection again.
        v.choice = (int)SendMessageA(c, CB_GETCURSEL, 0, 0);
        break;
      case kTextControl: {
        int n = GetWindowTextLengthA(c);
        // The extra character leaves room for the terminator; the reported length can be too high,
        // so the resize cuts at the real end.
        std::string text((size_t)n + 1, '\0');
        GetWindowTextA(c, &text[0], n + 1);
        text.resize(strlen(text.c_str()));
        v.text = text;
        break;
      }
    }
    v.enabled = IsWindowEnabled(c) != 0;
  }
}

void CenterOnOwner(HWND dialog, HWND owner) {
  RECT d, o;
  if (!owner || !GetWindowRect(dialog, &d) || !GetWindowRect(owner, &o)) return;
  int x = o.left + ((o.right - o.left) - (d.right - d.left)) / 2;
  int y = o.top + ((o.bottom - o.top) - (d.bottom - d.top)) / 2;
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
