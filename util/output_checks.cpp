// The checks a tool makes before it writes its output: may an existing file be replaced, and
// is the output not the very file it reads.
#include <windows.h>

#include <string>

#include "include/qelutil.h"
#include "platform/plat.h"
#include "util/paths.h"

namespace {

const char kSameFileError[] = "Output filename must be different than the input filename.";

bool SameTextIgnoringCase(const char* a, const char* b) {
  for (;; a++, b++) {
    char x = *a, y = *b;
    if (x >= 'a' && x <= 'z') x = (char)(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = (char)(y - 'a' + 'A');
    if (x != y) return false;
    if (!x) return true;
  }
}

// The long form of an existing file's full name: a short (8.3) name, whether of the file or of
// a folder on its way, spells the same file differently.
bool LongForm(const char* full, char* out) {
  DWORD n = GetLongPathNameA(full, out, kPathSize);
  return n > 0 && n < kPathSize;
}

// The file system's own identity of a file: its volume and its file index. Other names (hard
// links, other spellings) of one file share it.
bool FileIdentity(const char* name, BY_HANDLE_FILE_INFORMATION* info) {
  HANDLE h = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = GetFileInformationByHandle(h, info) != 0;
  CloseHandle(h);
  // An index of zero is what file systems without one report; it identifies nothing.
  return ok && (info->nFileIndexHigh | info->nFileIndexLow) != 0;
}

bool NameTheSameFile(const char* input, const char* output) {
  char fullIn[kPathSize], fullOut[kPathSize];
  bool haveFull = FullFormOf(input, fullIn) && FullFormOf(output, fullOut);
  if (haveFull) {
    if (SameTextIgnoringCase(fullIn, fullOut)) return true;
    char longIn[kPathSize], longOut[kPathSize];
    if (LongForm(fullIn, longIn) && LongForm(fullOut, longOut) &&
        SameTextIgnoringCase(longIn, longOut)) {
      return true;
    }
  }
  BY_HANDLE_FILE_INFORMATION a, b;
  return FileIdentity(haveFull ? fullIn : input, &a) &&
         FileIdentity(haveFull ? fullOut : output, &b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
         a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

extern "C" int QELAPI overwrite(const char* name, int useDialog) {
  if (!name) return 1;
  // A file that cannot be opened for reading counts as absent: no question is asked.
  PlatFile f = PlatFileOpen(name, PlatOpenRead);
  if (f == PLAT_NO_FILE) return 1;
  PlatFileClose(f);
  std::string question = std::string("File ") + name + " exists, overwrite?";
  if (useDialog & 0xFF) return QelDialogAsk(question.c_str(), 0) == 1 ? 1 : 0;
  return StatusAsk(question.c_str(), 1) == 1 ? 1 : 0;
}

extern "C" int QELAPI CheckForDup(const char* inputName, const char* outputName) {
  if (!inputName || !outputName || !NameTheSameFile(inputName, outputName)) return 1;
  StatusMessage(kSameFileError, 1);
  return 0;
}
