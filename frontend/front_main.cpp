// qelvideo.exe's entry.
#include <windows.h>

#include "frontend/shell.h"
#include "platform/dll_search_win32.h"

// The DLL search change comes before anything RunFrontEnd does, whose result is the exit code.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  RemoveCurrentFolderFromDllSearch();
  return RunFrontEnd(instance, commandLine);
}
