// Every program of the suite starts with this: the current folder leaves the DLL search order.
// The front end starts the tools in the folder of the media, and a library planted beside the
// media would otherwise be loaded by name into whichever program looks for it there.
#ifndef PLATFORM_DLL_SEARCH_WIN32_H
#define PLATFORM_DLL_SEARCH_WIN32_H

#include <windows.h>

inline void RemoveCurrentFolderFromDllSearch() {
  // Looked up, not imported: the function exists from Windows XP SP1 on, and the programs
  // must still start on systems without it.
  typedef BOOL(WINAPI * SetDllDirectoryFn)(LPCSTR);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  SetDllDirectoryFn set =
      kernel ? (SetDllDirectoryFn)(void*)GetProcAddress(kernel, "SetDllDirectoryA") : nullptr;
  if (set) set("");
}

#endif
