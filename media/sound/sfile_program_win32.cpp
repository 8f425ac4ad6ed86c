// Finding the movie inside another self-playing program: the program's string table block 1,
// loaded as data, scanned as 16-bit units for a ':' followed by a decimal digit; the digits give
// the offset of the appended movie.
#include <windows.h>

#include "media/sound/sfile_internal.h"

bool SFileProgramMovieOffset(const char* name, uint64_t* offset) {
  HMODULE module = LoadLibraryExA(name, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if ((uintptr_t)module <= 31) return false;
  bool found = false;
  HRSRC block = FindResourceA(module, MAKEINTRESOURCEA(1), (LPCSTR)RT_STRING);
  HGLOBAL loaded = block ? LoadResource(module, block) : nullptr;
  const uint16_t* units = loaded ? (const uint16_t*)LockResource(loaded) : nullptr;
  DWORD count = units ? SizeofResource(module, block) / 2 : 0;
  for (DWORD i = 0; i + 1 < count && !found; i++) {
    if (units[i] != ':' || units[i + 1] < '0' || units[i + 1] > '9') continue;
    uint64_t v = 0;
    for (DWORD j = i + 1; j < count && units[j] >= '0' && units[j] <= '9'; j++) {
      // An offset beyond what a file position holds is no offset.
      if (v > (0x7FFFFFFFFFFFFFFFull - 9) / 10) break;
      v = v * 10 + (units[j] - '0');
    }
    *offset = v;
    found = true;
  }
  FreeLibrary(module);
  return found;
}
