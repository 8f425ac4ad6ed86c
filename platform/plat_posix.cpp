// POSIX stand-in of the platform layer, for the native tests and tools. Paths keep their Windows
// form: one drive, Z:, stands for "/", with a current folder kept here rather than by chdir.
#include "platform/plat.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "platform/fullpath.h"

namespace {

const int kDriveZ = 26;
std::mutex g_folderLock;
std::string g_folder;  // current folder of Z:, in full form

void InitFolderLocked() {
  if (!g_folder.empty()) return;
  char buf[4096];
  std::string cwd = getcwd(buf, sizeof buf) ? buf : "/";
  std::string f = "Z:";
  for (char c : cwd) f += (c == '/') ? '\\' : c;
  if (f.size() == 2) f += '\\';
  g_folder = f;
}

bool DriveFolder(int drive, char* out, size_t outSize) {
  if (drive != kDriveZ) return false;
  std::lock_guard<std::mutex> lock(g_folderLock);
  InitFolderLocked();
  if (g_folder.size() + 1 > outSize) return false;
  memcpy(out, g_folder.c_str(), g_folder.size() + 1);
  return true;
}

// Turns a name in Windows form into the POSIX name of the same file; false when it lies on a
// drive other than Z:.
bool NativeName(const char* name, std::string* out) {
  char full[4096];
  if (!FullPathForm(name, kDriveZ, DriveFolder, full, sizeof full)) return false;
  if ((full[0] & ~0x20) != 'Z' || full[1] != ':') return false;
  std::string s;
  for (const char* p = full + 2; *p; p++) s += (*p == '\\') ? '/' : *p;
  if (s.empty()) s = "/";
  *out = s;
  return true;
}

const uint64_t kUnixEpochAsFileTime = 116444736000000000ull;

}  // namespace

PlatFile PlatFileOpen(const char* name, PlatOpenMode mode) {
  std::string n;
  if (!name || !NativeName(name, &n)) return PLAT_NO_FILE;
  int flags = O_CLOEXEC;
  switch (mode) {
    case PlatOpenRead:
    case PlatOpenReadDenyWrite: flags |= O_RDONLY; break;  // no sharing modes here
    case PlatOpenReadWrite: flags |= O_RDWR; break;
    case PlatCreate:
    case PlatCreateShareRead: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case PlatOpenAlways: flags |= O_RDWR | O_CREAT; break;
  }
  int fd = open(n.c_str(), flags, 0644);
  if (fd < 0) return PLAT_NO_FILE;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {  // Windows refuses to open a folder as a file
    close(fd);
    return PLAT_NO_FILE;
  }
#ifdef POSIX_FADV_SEQUENTIAL
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  return (PlatFile)fd;
}

bool PlatFileRead(PlatFile f, void* dst, uint32_t count, uint32_t* done) {
  *done = 0;
  while (*done < count) {
    ssize_t r = read((int)f, (char*)dst + *done, count - *done);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;
    *done += (uint32_t)r;
  }
  return true;
}

bool PlatFileWrite(PlatFile f, const void* src, uint32_t count, uint32_t* done) {
  *done = 0;
  while (*done < count) {
    ssize_t r = write((int)f, (const char*)src + *done, count - *done);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    *done += (uint32_t)r;
  }
  return true;
}

bool PlatFileSeek(PlatFile f, uint64_t pos, uint64_t* actual) {
  bool ok = pos <= (uint64_t)INT64_MAX && lseek((int)f, (off_t)pos, SEEK_SET) >= 0;
  off_t now = lseek((int)f, 0, SEEK_CUR);
  if (actual) *actual = now < 0 ? 0 : (uint64_t)now;
  return ok;
}

bool PlatFileTell(PlatFile f, uint64_t* pos) {
  off_t now = lseek((int)f, 0, SEEK_CUR);
  if (now < 0) return false;
  *pos = (uint64_t)now;
  return true;
}

bool PlatFileSize(PlatFile f, uint64_t* size) {
  struct stat st;
  if (fstat((int)f, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *size = (uint64_t)st.st_size;
  return true;
}

bool PlatFileFlush(PlatFile f) { return fsync((int)f) == 0; }

bool PlatFileGetWriteTime(PlatFile f, uint64_t* filetime) {
  struct stat st;
  if (fstat((int)f, &st) != 0) return false;
  *filetime = (uint64_t)st.st_mtim.tv_sec * 10000000ull + (uint64_t)st.st_mtim.tv_nsec / 100 +
              kUnixEpochAsFileTime;
  return true;
}

bool PlatFileSetTimes(PlatFile f, uint64_t filetime) {
  if (filetime < kUnixEpochAsFileTime) return false;
  uint64_t t = filetime - kUnixEpochAsFileTime;
  struct timespec ts[2];
  ts[0].tv_sec = (time_t)(t / 10000000ull);
  ts[0].tv_nsec = (long)(t % 10000000ull) * 100;
  ts[1] = ts[0];
  return futimens((int)f, ts) == 0;
}

void PlatFileClose(PlatFile f) {
  if (f != PLAT_NO_FILE) close((int)f);
}

// The result of a failed erase or rename: Windows reports "file not found" (1) only when the
// folder exists and the file does not; a missing folder or a file used as a folder is another
// failure (2), although POSIX says ENOENT for a missing folder too.
static int MissingFileResult(int err, const std::string& native) {
  if (err != ENOENT) return 2;
  size_t slash = native.find_last_of('/');
  std::string folder = slash == std::string::npos || slash == 0 ? "/" : native.substr(0, slash);
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 2;
}

int PlatFileErase(const char* name) {
  std::string n;
  if (!name || !NativeName(name, &n)) return 2;
  struct stat st;
  if (lstat(n.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 2;
  if (unlink(n.c_str()) == 0) return 0;
  return MissingFileResult(errno, n);
}

int PlatFileRename(const char* newName, const char* oldName) {
  std::string n, o;
  if (!newName || !oldName || !NativeName(oldName, &o)) return 2;
  if (!NativeName(newName, &n)) return 2;
  struct stat st;
  if (lstat(o.c_str(), &st) != 0) return MissingFileResult(errno, o);
  if (n == o) return 0;  // MoveFile onto the same name does nothing and succeeds
  // MoveFile never replaces: link() fails when the new name exists, without a window in which
  // another process could slip a file in between a test and a rename.
  if (S_ISREG(st.st_mode)) {
    if (link(o.c_str(), n.c_str()) != 0) return 2;
    if (unlink(o.c_str()) != 0) {
      unlink(n.c_str());
      return 2;
    }
    return 0;
  }
  if (lstat(n.c_str(), &st) == 0) return 2;
  return rename(o.c_str(), n.c_str()) == 0 ? 0 : 2;
}

int PlatGetCurrentDrive() { return kDriveZ; }

bool PlatSetCurrentDrive(int drive) { return drive == kDriveZ; }

bool PlatGetDriveFolder(int drive, char* out, size_t outSize) {
  return DriveFolder(drive, out, outSize);
}

bool PlatChangeFolder(const char* path) {
  char full[4096];
  if (!path || !FullPathForm(path, kDriveZ, DriveFolder, full, sizeof full)) return false;
  std::string n;
  if (!NativeName(full, &n)) return false;
  struct stat st;
  if (stat(n.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  std::string f = full;
  if (f.size() > 3 && f.back() == '\\') f.pop_back();
  std::lock_guard<std::mutex> lock(g_folderLock);
  g_folder = f;
  return true;
}

bool PlatFullPathName(const char* path, char* out, size_t outSize) {
  return FullPathForm(path, kDriveZ, DriveFolder, out, outSize);
}

uint64_t PlatHiresCounter() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}

uint64_t PlatHiresFrequency() { return 1000000000ull; }

uint32_t PlatMillis() { return (uint32_t)(PlatHiresCounter() / 1000000ull); }

void PlatSleep(uint32_t ms) {
  struct timespec ts;
  ts.tv_sec = ms / 1000;
  ts.tv_nsec = (long)(ms % 1000) * 1000000L;
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void PlatYield() { sched_yield(); }

void PlatDebugOutput(const char* text) { fputs(text, stderr); }

int PlatProcessorCount() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n < 1 ? 1 : (int)n;
}

void PlatSetThreadPriority(PlatPriority) {}  // tests do not depend on scheduling priority
