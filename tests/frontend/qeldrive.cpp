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
//   qeldrive dialog PREFIX MS waits for a dialog whose title starts with PREFIX; the dlg-
//                             commands after it act on it:
//   qeldrive dlg-press ID     a button pressed as by the mouse (a check box toggles)
//   qeldrive dlg-click ID | dlg-text ID TEXT | dlg-get ID | dlg-items ID | dlg-select ID N
//                             a posted click; WM_SETTEXT (the edit's change notice follows);
//                             prints the text; prints a list box's items, one a line; selects
//                             item N of a list box with its selection notice
//   qeldrive dlg-handle       prints the dialog's handle in decimal
// Several commands may follow one another on one command line.  Exit status 1 when one fails.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

HWND frame, panel, dialog;
const char* dialogPrefix = "";

BOOL CALLBACK FindDialog(HWND w, LPARAM) {
  char title[512];
  GetWindowTextA(w, title, sizeof title);
  if (IsWindowVisible(w) && strncmp(title, dialogPrefix, strlen(dialogPrefix)) == 0) {
    dialog = w;
    return FALSE;
  }
  return TRUE;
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

void PostClick(HWND dialog, int id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id));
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
      dialogPrefix = arg;
      dialog = nullptr;
      for (int t = 0; !dialog && t < atoi(argv[i + 2]); t += 20) {
        EnumWindows(FindDialog, 0);
        if (!dialog) Sleep(20);
      }
      if (!dialog) {
        fprintf(stderr, "no dialog %s\n", arg);
        return 1;
      }
      Sleep(200);
      i += 2;
    } else if (strcmp(c, "dlg-click") == 0) {
      PostClick(dialog, atoi(arg));
      Sleep(200);
      i++;
    } else if (strcmp(c, "dlg-press") == 0) {
      PostMessageA(GetDlgItem(dialog, atoi(arg)), BM_CLICK, 0, 0);
      Sleep(200);
      i++;
    } else if (strcmp(c, "dlg-text") == 0 && i + 2 < argc) {
      SendMessageA(GetDlgItem(dialog, atoi(arg)), WM_SETTEXT, 0, (LPARAM)argv[i + 2]);
      i += 2;
    } else if (strcmp(c, "dlg-get") == 0) {
      char text[1024] = "";
      SendMessageA(GetDlgItem(dialog, atoi(arg)), WM_GETTEXT, sizeof text, (LPARAM)text);
      printf("%s\n", text);
      i++;
    } else if (strcmp(c, "dlg-items") == 0) {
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
    } else if (strcmp(c, "dlg-select") == 0 && i + 2 < argc) {
      int id = atoi(arg);
      HWND box = GetDlgItem(dialog, id);
      SendMessageA(box, LB_SETCURSEL, atoi(argv[i + 2]), 0);
      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), (LPARAM)box);
      Sleep(200);
      i += 2;
    } else if (strcmp(c, "dlg-handle") == 0) {
      printf("%d\n", (int)(intptr_t)dialog);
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
