// Stand-in for the suite's outside programs (and the shell's web-page handler) in the front
// end's tests: appends what it was started with to the file named by QEL_STANDIN_LOG, then ends.
//   program: its own file name            command: the whole command line, byte for byte
//   folder: the current folder            owner: the title of the "/#" window, "none" without
// one, "not a window" for a value that names none.  A record ends with a line "--".
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const char* log = getenv("QEL_STANDIN_LOG");
  if (!log) return 2;
  char module[MAX_PATH], folder[MAX_PATH], title[256] = "none";
  GetModuleFileNameA(nullptr, module, sizeof module);
  const char* name = strrchr(module, '\\') ? strrchr(module, '\\') + 1 : module;
  GetCurrentDirectoryA(sizeof folder, folder);
  const char* command = GetCommandLineA();
  const char* owner = strstr(command, "/#");
  if (owner) {
    HWND w = (HWND)(intptr_t)atoi(owner + 2);
    if (!IsWindow(w)) strcpy(title, "not a window");
    else GetWindowTextA(w, title, sizeof title);
  }
  // Several stand-ins may start at once: the log is opened for appending under a named mutex.
  HANDLE lock = CreateMutexA(nullptr, FALSE, "QelStandinLog");
  WaitForSingleObject(lock, 10000);
  FILE* f = fopen(log, "ab");
  if (f) {
    fprintf(f, "program: %s\ncommand: %s\nfolder: %s\nowner: %s\n--\n", name, command, folder, title);
    fclose(f);
  }
  ReleaseMutex(lock);
  return 0;
}
