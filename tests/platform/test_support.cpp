/*
 * Turns Windows-form names into whatever the running build can open, and builds the file, folder
 * and Python helpers on that. Names pass through HostPath just before they reach the C library or
 * std::filesystem, so callers keep one spelling in both builds. Filesystem errors go into a local
 * error_code instead of being thrown, and callers see failure through a bool or a missing file.
 * RunPython relies on the same mapping to find the checker's result file.
 */
#include "tests/platform/test_support.h"

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace qeltest {

std::string CurrentFolder() {
#ifdef _WIN32
  char buf[MAX_PATH * 2];
  DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
  // On a too small buffer the call returns the size it needs, so both that and a failure (0) give
  // an empty string.
  std::string s(buf, n < sizeof buf ? n : 0);
#else
  std::string s = "Z:";
  for (char c : fs::current_path().string()) s += (c == '/') ? '\\' : c;
#endif
  // A drive root such as "Z:\" has three characters and keeps its backslash.
  if (s.size() > 3 && s.back() == '\\') s.pop_back();
  return s;
}

std::string UnixPath(const std::string& winPath) {
  std::string s = winPath;
  // Only Z: is dropped: "Z:\a\b" becomes "/a/b" and "Z:" alone becomes "/".
  if (s.size() >= 2 && (s[0] == 'Z' || s[0] == 'z') && s[1] == ':') s = s.substr(2);
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  return s.empty() ? "/" : s;
}

std::string HostPath(const std::string& winPath) {
#ifdef _WIN32
  return winPath;
#else
  return UnixPath(winPath);
#endif
}

ScratchFolder::ScratchFolder(const std::string& tag) {
#ifdef _WIN32
  unsigned long pid = GetCurrentProcessId();
#else
  unsigned long pid = (unsigned long)getpid();
#endif
  path_ = CurrentFolder() + "\\scratch-" + tag + "-" + std::to_string(pid);
  std::error_code ec;
  // A process id can come round again, so leftovers under the same name go first.
  fs::remove_all(HostPath(path_), ec);
  fs::create_directories(HostPath(path_), ec);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  fs::remove_all(HostPath(path_), ec);
}

bool ReadFileBytes(const std::string& winPath, std::vector<uint8_t>* out) {
  FILE* f = fopen(HostPath(winPath).c_str(), "rb");
  if (!f) return false;
  // Cleared only after the open succeeds; a file that cannot be opened leaves *out as it was.
  out->clear();
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
  fclose(f);
  return true;
}

bool WriteFileBytes(const std::string& winPath, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(HostPath(winPath).c_str(), "wb");
  if (!f) return false;
  bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write, and its result counts
  // because buffered bytes may fail only then.
  return fclose(f) == 0 && ok;
}

bool WriteFileText(const std::string& winPath, const std::string& text) {
  return WriteFileBytes(winPath, std::vector<uint8_t>(text.begin(), text.end()));
}

bool MakeFolder(const std::string& winPath) {
  std::error_code ec;
  // create_directories returns false for a folder that already exists, which still counts as
  // success here.
  return fs::create_directories(HostPath(winPath), ec) || fs::is_directory(HostPath(winPath), ec);
}

bool FileExists(const std::string& winPath) {
  std::error_code ec;
  return fs::exists(HostPath(winPath), ec);
}

std::string SourceDirUnix() {
  const char* s = getenv("QEL_SOURCE_DIR");  // set by ctest; the build's own value otherwise
  // An empty variable counts as unset.
  return s && *s ? s : QEL_TEST_SOURCE_DIR;
}

bool RunningUnderWine() {
#ifdef _WIN32
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

static const char kPython[] = "/usr/bin/python3";

bool PythonAvailable() { return FileExists(std::string("Z:") + kPython); }

bool RunPython(const std::string& scriptUnix, const std::vector<std::string>& args,
               const std::string& resultPath, std::string* why) {
  std::error_code ec;
  // A result left from an earlier run would end the wait at once and pass for the new one.
  fs::remove(HostPath(resultPath), ec);
  std::string cmd = std::string(kPython) + " " + scriptUnix;
  for (const std::string& a : args) cmd += " " + a;
#ifdef _WIN32
  // Wine starts a Linux program from a Windows one but hands back no process handle.
  std::string line = "Z:\\usr\\bin\\python3" + cmd.substr(sizeof kPython - 1);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::vector<char> mutableLine(line.begin(), line.end());
  mutableLine.push_back(0);
  if (!CreateProcessA(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &si, &pi)) {
    *why = "cannot start " + line;
    return false;
  }
  if (pi.hProcess) CloseHandle(pi.hProcess);
  if (pi.hThread) CloseHandle(pi.hThread);
  // A bound on the wait only, so that a checker that dies cannot hang the run.
  for (int i = 0; i < 1200 && !FileExists(resultPath); i++) {
    // 1200 rounds of 100 ms: about two minutes at most.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
#else
  int rc = system(cmd.c_str());
  if (rc != 0) {
    *why = cmd + " ended with status " + std::to_string(rc);
    return false;
  }
#endif
  if (!FileExists(resultPath)) {
    *why = cmd + " wrote no " + resultPath;
    return false;
  }
  return true;
}

}  // namespace qeltest
