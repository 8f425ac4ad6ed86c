// Win32 implementation of the platform layer: the product's.
#include <windows.h>
#include <direct.h>
#include <mmsystem.h>

#include <string.h>

#include "platform/plat.h"

// Wraps Win32 and C runtime calls as plain functions that report by bool, count or small integer.
// A PlatFile is a HANDLE in the type callers see: PlatFileOpen makes it, this cast turns it back
// for the file calls, and PlatFileClose ends it. Reads, writes and seeks between those two share
// the handle's single file position. Nothing is remembered here; the current drive and folder
// belong to the process, so a relative name depends on the last folder change.
static HANDLE H(PlatFile f) { return (HANDLE)f; }

PlatFile PlatFileOpen(const char* name, PlatOpenMode mode) {
  if (!name) return PLAT_NO_FILE;
  // These defaults (read only, others may read but not write, the file must exist) are exactly
  // PlatOpenReadDenyWrite, so its case is empty. The other modes change only what differs, and a
  // change here reaches them too.
  DWORD access = GENERIC_READ, share = FILE_SHARE_READ, disp = OPEN_EXISTING;
  switch (mode) {
    case PlatOpenRead: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    case PlatOpenReadWrite: access |= GENERIC_WRITE; break;
    case PlatCreate: access |= GENERIC_WRITE; share = 0; disp = CREATE_ALWAYS; break;
    case PlatCreateShareRead: access |= GENERIC_WRITE; disp = CREATE_ALWAYS; break;
    case PlatOpenAlways: access |= GENERIC_WRITE; disp = OPEN_ALWAYS; break;
    case PlatOpenReadDenyWrite: break;
  }
  HANDLE h = CreateFileA(name, access, share, nullptr, disp,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  // Win32 marks a failed open with INVALID_HANDLE_VALUE, not null; callers test only for
  // PLAT_NO_FILE.
  return h == INVALID_HANDLE_VALUE ? PLAT_NO_FILE : (PlatFile)h;
}

// Reads until the count is met or the system has nothing more (a pipe may deliver less than asked
// while more is coming), so a short result always means the end, as in the POSIX build.
bool PlatFileRead(PlatFile f, void* dst, uint32_t count, uint32_t* done) {
  *done = 0;
  while (*done < count) {
    DWORD got = 0;
    // A failure after some bytes is passed on as a short read, so the data already in dst is not
    // lost; only a failure with nothing read gives false.
    if (!ReadFile(H(f), (char*)dst + *done, count - *done, &got, nullptr)) return *done > 0;
    if (got == 0) break;
    *done += got;
  }
  return true;
}

bool PlatFileWrite(PlatFile f, const void* src, uint32_t count, uint32_t* done) {
  DWORD put = 0;
  // One call, no loop: put is handed back even when the write fails, so the caller can see how
  // much was taken.
  BOOL ok = WriteFile(H(f), src, count, &put, nullptr);
  *done = put;
  return ok != 0;
}

bool PlatFileSeek(PlatFile f, uint64_t pos, uint64_t* actual) {
  LARGE_INTEGER to, now;
  to.QuadPart = (LONGLONG)pos;
  // The sign test runs first, so a position of 2^63 or more never reaches the system as a negative
  // offset.
  bool ok = (LONGLONG)pos >= 0 && SetFilePointerEx(H(f), to, &now, FILE_BEGIN);
  if (!ok) {
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    // After a refused seek, now holds nothing usable. Moving by zero from the current place reads
    // the position without changing it, so the caller still learns where the file stands, or 0 if
    // even that fails.
    if (!SetFilePointerEx(H(f), zero, &now, FILE_CURRENT)) now.QuadPart = 0;
  }
  if (actual) *actual = (uint64_t)now.QuadPart;
  return ok;
}

bool PlatFileTell(PlatFile f, uint64_t* pos) {
  LARGE_INTEGER zero, now;
  zero.QuadPart = 0;
  if (!SetFilePointerEx(H(f), zero, &now, FILE_CURRENT)) return false;
  *pos = (uint64_t)now.QuadPart;
  return true;
}

bool PlatFileSize(PlatFile f, uint64_t* size) {
  // Pipes and consoles have no size, so only disk files get past this test.
  if (GetFileType(H(f)) != FILE_TYPE_DISK) return false;
  LARGE_INTEGER s;
  if (!GetFileSizeEx(H(f), &s)) return false;
  *size = (uint64_t)s.QuadPart;
  return true;
}

bool PlatFileFlush(PlatFile f) { return FlushFileBuffers(H(f)) != 0; }

bool PlatFileGetWriteTime(PlatFile f, uint64_t* filetime) {
  FILETIME w;
  if (!GetFileTime(H(f), nullptr, nullptr, &w)) return false;
  *filetime = ((uint64_t)w.dwHighDateTime << 32) | w.dwLowDateTime;
  return true;
}

bool PlatFileSetTimes(PlatFile f, uint64_t filetime) {
  FILETIME t;
  t.dwLowDateTime = (DWORD)filetime;
  t.dwHighDateTime = (DWORD)(filetime >> 32);
  // The three pointers are creation, last access and last write time; all get the same value.
  return SetFileTime(H(f), &t, &t, &t) != 0;
}

void PlatFileClose(PlatFile f) {
  if (f != PLAT_NO_FILE) CloseHandle(H(f));
}

int PlatFileErase(const char* name) {
  if (DeleteFileA(name)) return 0;
  // 1 means the file itself is missing, 2 any other failure. A missing folder is
  // ERROR_PATH_NOT_FOUND and so gives 2.
  return GetLastError() == ERROR_FILE_NOT_FOUND ? 1 : 2;
}

// The new name comes first here, while MoveFileA takes the old one first.
int PlatFileRename(const char* newName, const char* oldName) {
  if (MoveFileA(oldName, newName)) return 0;
  return GetLastError() == ERROR_FILE_NOT_FOUND ? 1 : 2;
}

// Drives count from 1 for A:, so C: is 3 and Z: is 26.
int PlatGetCurrentDrive() { return _getdrive(); }

bool PlatSetCurrentDrive(int drive) { return _chdrive(drive) == 0; }

bool PlatGetDriveFolder(int drive, char* out, size_t outSize) {
  return _getdcwd(drive, out, (int)outSize) != nullptr;
}

bool PlatChangeFolder(const char* path) { return _chdir(path) == 0; }

bool PlatFullPathName(const char* path, char* out, size_t outSize) {
  char buf[MAX_PATH * 2];
  DWORD n = GetFullPathNameA(path, sizeof buf, buf, nullptr);
  // On success n leaves out the terminator; when buf is too small, n is the size needed, hence the
  // second test. The third keeps room for the zero: a 10-character path needs an outSize of at
  // least 11.
  if (n == 0 || n >= sizeof buf || n + 1 > outSize) return false;
  memcpy(out, buf, n + 1);
  return true;
}

uint64_t PlatHiresCounter() {
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return (uint64_t)c.QuadPart;
}

uint64_t PlatHiresFrequency() {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return (uint64_t)f.QuadPart;
}

// Wraps to 0 after about 49.7 days, so compare times by unsigned difference.
uint32_t PlatMillis() { return timeGetTime(); }

void PlatSleep(uint32_t ms) { Sleep(ms); }

void PlatYield() { SwitchToThread(); }

void PlatDebugOutput(const char* text) { OutputDebugStringA(text); }

int PlatProcessorCount() {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  return si.dwNumberOfProcessors < 1 ? 1 : (int)si.dwNumberOfProcessors;
}

void PlatSetThreadPriority(PlatPriority level) {
  // The level is the index into this table, so its values must run from 0 to 3 in this order.
  static const int kLevels[] = {THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_ABOVE_NORMAL,
                                THREAD_PRIORITY_HIGHEST, THREAD_PRIORITY_TIME_CRITICAL};
  SetThreadPriority(GetCurrentThread(), kLevels[level]);
}

uint32_t PlatProfileGetString(const char* section, const char* key, const char* def, char* out,
                              uint32_t outSize) {
  if (!out || outSize == 0) return 0;
  return GetProfileStringA(section, key, def ? def : "", out, outSize);
}

int32_t PlatProfileGetInt(const char* section, const char* key, int32_t def) {
  return (int32_t)GetProfileIntA(section, key, def);
}

bool PlatProfileWriteString(const char* section, const char* key, const char* value) {
  return WriteProfileStringA(section, key, value) != 0;
}
