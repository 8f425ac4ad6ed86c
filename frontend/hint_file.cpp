/*
 * Writes a hint text to a new temporary file and, as a separate step, deletes leftovers. Both
 * share one folder lookup and one name prefix, which is how the sweep finds what the writer made.
 * Age alone decides what goes, as no list of written files is kept.
 */
#include "frontend/hint_file.h"

#include <windows.h>

#include "include/qelutil.h"

namespace {

const char kHintPrefix[] = "QHT";

std::string TempFolder() {
  char dir[MAX_PATH + 1] = "";
  DWORD n = GetTempPathA(sizeof dir, dir);
  // A buffer that is too small makes the call return the size needed, hence the upper check.
  return (n == 0 || n > MAX_PATH) ? std::string() : std::string(dir, n);
}

}  // namespace

bool WriteHintFile(const std::string& hint, std::string* path) {
  path->clear();
  std::string dir = TempFolder();
  char name[MAX_PATH + 1] = "";
  // A unique number of 0 makes the system create the file, so the path is handed back even when
  // writing fails later.
  if (dir.empty() || !GetTempFileNameA(dir.c_str(), kHintPrefix, 0, name)) return false;
  *path = name;
  QelFileHandle* f = QelFileCreate(1024, name);
  if (!f) return false;
  bool whole = QelFilePut(f, hint.data(), (uint32_t)hint.size()) == hint.size();
  QelFileFlush(f, 0);
  // Read after the flush, so that a late write error counts, and before the close ends the handle.
  whole = whole && !f->writeError;
  QelFileClose(f);
  return whole;
}

void SweepHintFiles() {
  std::string dir = TempFolder();
  if (dir.empty()) return;
  FILETIME nowTime;
  GetSystemTimeAsFileTime(&nowTime);
  ULARGE_INTEGER now;
  now.LowPart = nowTime.dwLowDateTime;
  now.HighPart = nowTime.dwHighDateTime;
  const ULONGLONG day = 24ull * 3600 * 10000000;   // in 100 ns
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((dir + kHintPrefix + "*.tmp").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    ULARGE_INTEGER t;
    t.LowPart = found.ftLastWriteTime.dwLowDateTime;
    t.HighPart = found.ftLastWriteTime.dwHighDateTime;
    if (t.QuadPart + day < now.QuadPart) DeleteFileA((dir + found.cFileName).c_str());
  } while (FindNextFileA(h, &found));
  FindClose(h);
}
