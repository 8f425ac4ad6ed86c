// Test helper: waits for a modal message box with the given caption, prints its text on
// standard output and presses the named button.
//   msgbox CAPTION BUTTON [TIMEOUT_MS]
// Exit status 0 when the button was pressed, 1 when no such box appeared in time, 2 when the
// box has no such button, 3 on bad arguments. "-" as BUTTON only prints the text.
#include <windows.h>

#include <stdio.h>
#include <string.h>

namespace {

struct Search {
  const char* caption;
  HWND found;
};

BOOL CALLBACK FindBox(HWND w, LPARAM lp) {
  Search* s = (Search*)lp;
  char cls[64], title[512];
  if (!GetClassNameA(w, cls, sizeof cls) || strcmp(cls, "#32770") != 0) return TRUE;
  GetWindowTextA(w, title, sizeof title);
  if (strcmp(title, s->caption) != 0 || !IsWindowVisible(w)) return TRUE;
  s->found = w;
  return FALSE;
}

// Button captions may carry '&' for their access key; compare without it.
void StripAmpersands(char* t) {
  char* o = t;
  for (char* p = t; *p; p++) {
    if (*p != '&') *o++ = *p;
  }
  *o = 0;
}

struct ButtonSearch {
  const char* name;
  HWND found;
};

BOOL CALLBACK FindButton(HWND w, LPARAM lp) {
  ButtonSearch* s = (ButtonSearch*)lp;
  char cls[64], text[256];
  if (!GetClassNameA(w, cls, sizeof cls) || _stricmp(cls, "Button") != 0) return TRUE;
  GetWindowTextA(w, text, sizeof text);
  StripAmpersands(text);
  if (_stricmp(text, s->name) != 0) return TRUE;
  s->found = w;
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: msgbox CAPTION BUTTON [TIMEOUT_MS]\n");
    return 3;
  }
  DWORD timeout = argc > 3 ? (DWORD)atoi(argv[3]) : 20000;
  DWORD start = GetTickCount();
  Search s = {argv[1], nullptr};
  while (!s.found) {
    EnumWindows(FindBox, (LPARAM)&s);
    if (s.found) break;
    if (GetTickCount() - start > timeout) {
      fprintf(stderr, "msgbox: no message box \"%s\" within %lu ms\n", argv[1], timeout);
      return 1;
    }
    Sleep(20);
  }
  // The text of a message box is the static control with the id 0xFFFF.
  char text[4096] = "";
  GetDlgItemTextA(s.found, 0xFFFF, text, sizeof text);
  printf("%s\n", text);
  fflush(stdout);
  if (strcmp(argv[2], "-") == 0) return 0;
  ButtonSearch b = {argv[2], nullptr};
  EnumChildWindows(s.found, FindButton, (LPARAM)&b);
  if (!b.found) {
    fprintf(stderr, "msgbox: the box has no button \"%s\"\n", argv[2]);
    return 2;
  }
  SendMessageA(s.found, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(b.found), BN_CLICKED),
               (LPARAM)b.found);
  return 0;
}
