// Completing and taking apart Windows paths. Every result stays inside the caller's 256-byte
// buffer: a path whose full form would not fit is left as it was.
#include "util/paths.h"

#include <string.h>

#include "include/qelutil.h"
#include "platform/plat.h"
#include "util/text.h"

bool FullFormOf(const char* path, char* out) {
  char buf[kPathSize];
  if (!PlatFullPathName(path, buf, sizeof buf)) return false;
  memcpy(out, buf, strlen(buf) + 1);
  return true;
}

static bool HasDriveLetter(const char* p) {
  char c = UpperByte(p[0]);
  return c >= 'A' && c <= 'Z' && p[1] == ':';
}

extern "C" void QELAPI AddBackslash(char* path) {
  if (!path) return;
  Trim(path);
  size_t n = strlen(path);
  if (n == 0 || path[n - 1] == ':' || path[n - 1] == '\\' || n + 1 >= kPathSize) return;
  path[n] = '\\';
  path[n + 1] = 0;
}

extern "C" void QELAPI ExpandFileName(char* path) {
  if (!path) return;
  FullFormOf(path, path);
}

extern "C" int QELAPI GetDrive(char* path) {
  if (!path) return 0;
  ExpandFileName(path);
  return (unsigned char)UpperByte(path[0]);
}

// The folder test: `path` becomes the full form of the folder it names (a root keeps its '\').
// Returns true for an existing folder; with `stay` the process then remains in that folder.
static bool FolderTest(char* path, bool stay) {
  // The trimmed path with "\*" behind it; a name too long for that has no full form anyway, and
  // cutting it to fit could name another folder ("..\" parts), so it is refused whole.
  const char* from = path;
  while (*from && IsBlankByte(*from)) from++;
  size_t n = strlen(from);
  while (n > 0 && IsBlankByte(from[n - 1])) n--;
  char work[kPathSize + 4];
  if (n + 3 > sizeof work) return false;
  memcpy(work, from, n);
  work[n] = 0;
  if (n > 0 && work[n - 1] != ':' && work[n - 1] != '\\') work[n++] = '\\';
  work[n++] = '*';
  work[n] = 0;
  char full[kPathSize];
  if (!FullFormOf(work, full)) return false;
  size_t len = strlen(full);
  full[len > 4 ? len - 2 : len - 1] = 0;
  memcpy(path, full, strlen(full) + 1);

  int keptDrive = PlatGetCurrentDrive();
  char keptFolder[kPathSize * 2];
  bool haveKept = PlatGetDriveFolder(keptDrive, keptFolder, sizeof keptFolder);
  char noted[kPathSize * 2];
  bool haveNoted = false;
  if (HasDriveLetter(path)) {
    int drive = UpperByte(path[0]) - 'A' + 1;
    PlatSetCurrentDrive(drive);
    haveNoted = PlatGetDriveFolder(drive, noted, sizeof noted);
  }
  bool isFolder = PlatChangeFolder(path);
  if (isFolder && stay) return true;
  if (isFolder && haveNoted) PlatChangeFolder(noted);
  PlatSetCurrentDrive(keptDrive);
  if (haveKept) PlatChangeFolder(keptFolder);
  return isFolder;
}

extern "C" int QELAPI IsDirectory(char* path, int stay) {
  if (!path) return 0;
  return FolderTest(path, (stay & 0xFF) != 0) ? 1 : 0;
}

extern "C" void QELAPI GetFilePieces(char* path, int drive, int folder, int name, int extension) {
  if (!path) return;
  Trim(path);
  if (!path[0]) return;
  char full[kPathSize];
  if (!FullFormOf(path, full)) return;
  char tested[kPathSize];
  memcpy(tested, full, strlen(full) + 1);
  bool isFolder = FolderTest(tested, false);
  const char* whole = full;
  if (isFolder) {
    AddBackslash(tested);  // the whole path splits as the folder
    whole = tested;
  }
  size_t len = strlen(whole);
  size_t driveLen = HasDriveLetter(whole) ? 2 : 0;
  size_t folderEnd = driveLen;
  for (size_t i = driveLen; i < len; i++) {
    if (whole[i] == '\\') folderEnd = i + 1;
  }
  size_t extStart = len;
  for (size_t i = len; i > folderEnd; i--) {
    if (whole[i - 1] == '.') {
      extStart = i - 1;
      break;
    }
  }
  char out[kPathSize];
  size_t o = 0;
  auto add = [&](size_t from, size_t to) {
    memcpy(out + o, whole + from, to - from);
    o += to - from;
  };
  if (drive & 0xFF) add(0, driveLen);
  if (folder & 0xFF) add(driveLen, folderEnd);
  if (!isFolder && (name & 0xFF)) add(folderEnd, extStart);
  if (!isFolder && (extension & 0xFF)) add(extStart, len);
  out[o] = 0;
  memcpy(path, out, o + 1);
}

extern "C" char* QELAPI GetTempName(char* out, const char* folder, const char* prefix,
                                    uint32_t number) {
  char area[16];
  for (int i = 0; i < 12; i++) area[i] = (char)('A' + (i < 8 ? (number >> (4 * i)) & 15 : 0));
  size_t plen = prefix ? strlen(prefix) : 0;
  if (plen > 8) plen = 8;  // the name part of an 8.3 name
  if (plen) memcpy(area, prefix, plen);
  area[8] = '.';
  area[12] = 0;
  size_t flen = folder ? strlen(folder) : 0;
  if (flen > kPathSize - 13) flen = kPathSize - 13;
  if (flen) memmove(out, folder, flen);
  memcpy(out + flen, area, 13);
  return out;
}

extern "C" uint64_t QELAPI qelfilesize(const char* name) {
  PlatFile f = PlatFileOpen(name, PlatOpenRead);
  if (f == PLAT_NO_FILE) return 0;
  uint64_t size = 0;
  if (!PlatFileSize(f, &size)) size = 0;
  PlatFileClose(f);
  return size;
}
