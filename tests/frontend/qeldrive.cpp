// Driver of the front end's tests: acts on a running qelvideo.exe from beside it, only with
// messages that cross processes (WM_SETTEXT, WM_GETTEXT, posted commands) and window queries.
//   qeldrive wait MS          waits for the main window and its panel; prints the frame handle
//                             in decimal (the value its started programs get after "/#")
//   qeldrive name TEXT        sets the dialog's file-name text (the selection)
//   qeldrive click ID         posts a click of panel control ID
//   qeldrive play | close     posts the dialog's OK ("&Play") or Cancel ("Close")
//   qeldrive placement        prints the frame's normal position: left top width height
//   qeldrive controls         prints the relabelled buttons and every panel control
//   qeldrive gone MS          waits until the main window has gone
//   qeldrive sleep MS
//   qeldrive close-editors    closes every batch-editor stand-in
//   qeldrive show N           ShowWindow(frame, N) from beside it (6 minimises, 9 restores)
//   qeldrive resize W H       asks the frame for that size; prints the size it took
//   qeldrive window TITLE MS  waits for a top-level window with that title (another program's)
//   qeldrive close-window TITLE  posts WM_CLOSE to the top-level windows with that title
// Tool dialogs (of the front end's process, titled beginning with PREFIX):
//   qeldrive dialog PREFIX MS  waits for the dialog; the commands below act on it
//   qeldrive title             prints "caption: " and its title
//   qeldrive snapshot FILE     prints the state of every control that FILE (a control-state
//                              dump) names, read by messages, in the same form
//   qeldrive dclick ID         posts a click of its control ID
//   qeldrive dset ID TEXT      sets the text of its control ID
//   qeldrive dialog-gone MS    waits until the dialog has closed
//   qeldrive dpress ID         a button pressed as by the mouse (a check box toggles); posted, so
//                              it comes after a click posted before it
//   qeldrive dget ID           prints the text of its control ID
//   qeldrive ditems ID         prints the items of list box ID, one a line
//   qeldrive dselect ID N      selects item N of list box ID, with the selection notice
//   qeldrive dhandle           prints the dialog's handle in decimal
//   qeldrive menu N            waits for a popup menu, moves down N entries and takes the entry
// Several commands may follow one another on one command line.  Exit status 1 when one fails.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <string>

#include "frontend/control_state.h"

namespace {

HWND frame, panel, dialog;
std::string dialogPrefix;

BOOL CALLBACK FindDialog(HWND w, LPARAM) {
  char cls[64], title[512];
  GetClassNameA(w, cls, sizeof cls);
  GetWindowTextA(w, title, sizeof title);
  if (strcmp(cls, "#32770") == 0 && strncmp(title, dialogPrefix.c_str(), dialogPrefix.size()) == 0 &&
      IsWindowVisible(w)) {
    dialog = w;
    return FALSE;
  }
  return TRUE;
}

bool WaitDialog(const char* prefix, int ms) {
  dialogPrefix = prefix;
  for (int t = 0; t < ms; t += 20) {
    dialog = nullptr;
    EnumWindows(FindDialog, 0);
    if (dialog) return true;
    Sleep(20);
  }
  return false;
}

// A control's state as the front end's own mapping reads it, through messages only.
void ReadControl(HWND c, ControlValue* v) {
  char cls[32] = "";
  GetClassNameA(c, cls, sizeof cls);
  LONG type = GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK;
  bool box = _stricmp(cls, "Button") == 0 &&
             (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
              type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE);
  if (box) {
    v->checked = SendMessageA(c, BM_GETCHECK, 0, 0) == BST_CHECKED;
  } else if (_stricmp(cls, "ComboBox") == 0) {
    v->choice = (int)SendMessageA(c, CB_GETCURSEL, 0, 0);
  } else {
    std::string text(70000, '\0');
    LRESULT n = SendMessageA(c, WM_GETTEXT, text.size(), (LPARAM)&text[0]);
    text.resize(n > 0 ? (size_t)n : 0);
    v->text = text;
  }
  v->enabled = IsWindowEnabled(c) != 0;
}

BOOL CALLBACK FindFrame(HWND w, LPARAM) {
  char cls[64], title[64];
  GetClassNameA(w, cls, sizeof cls);
  GetWindowTextA(w, title, sizeof title);
  if (strcmp(cls, "#32770") == 0 && strcmp(title, "Qelsuite") == 0 && IsWindowVisible(w)) {
    frame = w;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK FindPanel(HWND w, LPARAM) {
  if (GetParent(w) == frame && GetDlgItem(w, 200)) {
    panel = w;
    return FALSE;
  }
  return TRUE;
}

bool Locate() {
  frame = panel = nullptr;
  EnumWindows(FindFrame, 0);
  if (frame) EnumChildWindows(frame, FindPanel, 0);
  return frame && panel;
}

bool Wait(int ms) {
  for (int t = 0; t < ms; t += 20) {
    if (Locate()) return true;
    Sleep(20);
  }
  return false;
}

// The file-name field: the combo box of the Explorer-style dialog, or the plain edit.
HWND NameField() {
  HWND w = GetDlgItem(frame, 0x47C);
  return w ? w : GetDlgItem(frame, 0x480);
}

BOOL CALLBACK PrintControl(HWND w, LPARAM) {
  if (GetParent(w) != panel) return TRUE;
  char cls[64], text[128];
  GetClassNameA(w, cls, sizeof cls);
  GetWindowTextA(w, text, sizeof text);
  RECT r;
  GetWindowRect(w, &r);
  printf("control %d %s \"%s\" %s %ldx%ld\n", GetDlgCtrlID(w), cls, text,
         IsWindowVisible(w) ? "visible" : "hidden", r.right - r.left, r.bottom - r.top);
  return TRUE;
}

// Waits until the program that owns the window has taken every message posted to it so far, so
// that a message sent from here next (a text set, a read) comes after them. Under Wine the wait
// can end early on a busy machine, so a step that must follow a posted click is posted itself.
void Settle(HWND w) {
  DWORD process = 0;
  GetWindowThreadProcessId(w, &process);
  HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, process);
  if (!h) return;
  WaitForInputIdle(h, 5000);
  CloseHandle(h);
}

void PostClick(HWND dialog, int id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id));
  Settle(dialog);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    const char* c = argv[i];
    const char* arg = i + 1 < argc ? argv[i + 1] : "";
    if (strcmp(c, "wait") == 0) {
      if (!Wait(atoi(arg))) {
        fprintf(stderr, "no main window\n");
        return 1;
      }
      printf("frame %d\n", (int)(intptr_t)frame);
      i++;
    } else if (strcmp(c, "gone") == 0) {
      int t = 0;
      while (t < atoi(arg) && IsWindow(frame)) {
        Sleep(20);
        t += 20;
      }
      if (IsWindow(frame)) {
        fprintf(stderr, "main window still there\n");
        return 1;
      }
      i++;
    } else if (strcmp(c, "close-editors") == 0) {
      HWND w;
      while ((w = FindWindowA("QelBatchStub", nullptr)) != nullptr) {
        SendMessageA(w, WM_CLOSE, 0, 0);
        Sleep(20);
      }
    } else if (strcmp(c, "window") == 0 && i + 2 < argc) {
      int t = 0, limit = atoi(argv[i + 2]);
      while (!FindWindowA(nullptr, arg) && t < limit) {
        Sleep(20);
        t += 20;
      }
      if (!FindWindowA(nullptr, arg)) {
        fprintf(stderr, "no window %s\n", arg);
        return 1;
      }
      i += 2;
    } else if (strcmp(c, "close-window") == 0) {
      HWND w = nullptr;
      while ((w = FindWindowExA(nullptr, w, nullptr, arg)) != nullptr) PostMessageA(w, WM_CLOSE, 0, 0);
      i++;
    } else if (strcmp(c, "dialog") == 0 && i + 2 < argc) {
      if (!WaitDialog(arg, atoi(argv[i + 2]))) {
        fprintf(stderr, "no dialog %s\n", arg);
        return 1;
      }
      i += 2;
    } else if (dialog && strcmp(c, "title") == 0) {
      char title[512];
      GetWindowTextA(dialog, title, sizeof title);
      printf("caption: %s\n", title);
    } else if (dialog && strcmp(c, "snapshot") == 0) {
      std::ifstream in(arg);
      std::string line;
      ControlState state;
      while (std::getline(in, line))
        if (!line.empty() && line[0] >= '0' && line[0] <= '9') Control(state, atoi(line.c_str()));
      for (ControlValue& v : state.values) {
        HWND w = GetDlgItem(dialog, v.id);
        if (w) ReadControl(w, &v);
        else v.text = "(missing)";
      }
      printf("%s", DumpControls(state).c_str());
      i++;
    } else if (dialog && strcmp(c, "dclick") == 0) {
      PostClick(dialog, atoi(arg));
      i++;
    } else if (dialog && strcmp(c, "dset") == 0 && i + 2 < argc) {
      SendMessageA(GetDlgItem(dialog, atoi(arg)), WM_SETTEXT, 0, (LPARAM)argv[i + 2]);
      i += 2;
    } else if (dialog && strcmp(c, "dialog-gone") == 0) {
      int t = 0;
      while (t < atoi(arg) && IsWindow(dialog)) {
        Sleep(20);
        t += 20;
      }
      if (IsWindow(dialog)) {
        fprintf(stderr, "dialog still there\n");
        return 1;
      }
      i++;
    } else if (dialog && strcmp(c, "dpress") == 0) {
      PostMessageA(GetDlgItem(dialog, atoi(arg)), BM_CLICK, 0, 0);
      Sleep(200);
      i++;
    } else if (dialog && strcmp(c, "dget") == 0) {
      char text[1024] = "";
      SendMessageA(GetDlgItem(dialog, atoi(arg)), WM_GETTEXT, sizeof text, (LPARAM)text);
      printf("%s\n", text);
      i++;
    } else if (dialog && strcmp(c, "ditems") == 0) {
      HWND box = GetDlgItem(dialog, atoi(arg));
      int n = (int)SendMessageA(box, LB_GETCOUNT, 0, 0);
      for (int k = 0; k < n; k++) {
        // The wide form: Wine hands an item across processes as UTF-16 whatever the caller's
        // character set.
        wchar_t wide[1024] = L"";
        char text[2048] = "";
        if (SendMessageW(box, LB_GETTEXTLEN, k, 0) < 1024) SendMessageW(box, LB_GETTEXT, k, (LPARAM)wide);
        WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
        printf("%s\n", text);
      }
      i++;
    } else if (dialog && strcmp(c, "dselect") == 0 && i + 2 < argc) {
      int id = atoi(arg);
      HWND box = GetDlgItem(dialog, id);
      SendMessageA(box, LB_SETCURSEL, atoi(argv[i + 2]), 0);
      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), (LPARAM)box);
      Sleep(200);
      i += 2;
    } else if (dialog && strcmp(c, "dhandle") == 0) {
      printf("%d\n", (int)(intptr_t)dialog);
    } else if (strcmp(c, "menu") == 0) {
      HWND menu = nullptr;
      for (int t = 0; t < 5000 && !(menu = FindWindowA("#32768", nullptr)); t += 20) Sleep(20);
      if (!menu || !IsWindowVisible(menu)) {
        fprintf(stderr, "no menu\n");
        return 1;
      }
      // The menu loop reads the keys from its thread's queue.
      for (int k = 0; k < atoi(arg); k++) {
        PostMessageA(menu, WM_KEYDOWN, VK_DOWN, 0);
        Sleep(50);
      }
      PostMessageA(menu, WM_KEYDOWN, VK_RETURN, 0);
      Sleep(200);
      i++;
    } else if (strcmp(c, "sleep") == 0) {
      Sleep(atoi(arg));
      i++;
    } else if (!frame && !Wait(20000)) {
      fprintf(stderr, "no main window\n");
      return 1;
    } else if (strcmp(c, "name") == 0) {
      SendMessageA(NameField(), WM_SETTEXT, 0, (LPARAM)arg);
      i++;
    } else if (strcmp(c, "click") == 0) {
      PostClick(panel, atoi(arg));
      i++;
    } else if (strcmp(c, "play") == 0) {
      PostClick(frame, IDOK);
    } else if (strcmp(c, "close") == 0) {
      PostClick(frame, IDCANCEL);
    } else if (strcmp(c, "show") == 0) {
      ShowWindowAsync(frame, atoi(arg));
      Sleep(300);
      printf("iconic %d\n", IsIconic(frame) ? 1 : 0);
      i++;
    } else if (strcmp(c, "resize") == 0 && i + 2 < argc) {
      SetWindowPos(frame, nullptr, 0, 0, atoi(arg), atoi(argv[i + 2]),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      RECT r;
      GetWindowRect(frame, &r);
      printf("%ld %ld\n", r.right - r.left, r.bottom - r.top);
      i += 2;
    } else if (strcmp(c, "placement") == 0) {
      WINDOWPLACEMENT p;
      p.length = sizeof p;
      GetWindowPlacement(frame, &p);
      const RECT& r = p.rcNormalPosition;
      printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    } else if (strcmp(c, "controls") == 0) {
      char ok[64], cancel[64];
      GetDlgItemTextA(frame, IDOK, ok, sizeof ok);
      GetDlgItemTextA(frame, IDCANCEL, cancel, sizeof cancel);
      printf("ok \"%s\"\ncancel \"%s\"\n", ok, cancel);
      EnumChildWindows(panel, PrintControl, 0);
    } else {
      fprintf(stderr, "unknown command %s\n", c);
      return 1;
    }
  }
  fflush(stdout);
  return 0;
}
