#include "platform/fullpath.h"

#include <string.h>

#include <string>

static bool IsSep(char c) { return c == '\\' || c == '/'; }

static bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Appends the components of `rel` to `base` (which holds a root such as "C:\" or a folder without
// a trailing separator), resolving "." and "..". `rootLen` is the part of base that ".." keeps.
static void AppendComponents(std::string& base, size_t rootLen, const char* rel) {
  const char* p = rel;
  bool trailing = false;
  while (*p) {
    while (IsSep(*p)) p++;
    if (!*p) {
      trailing = true;
      break;
    }
    const char* start = p;
    while (*p && !IsSep(*p)) p++;
    std::string comp(start, p - start);
    trailing = false;
    if (comp == ".") {
      if (!*p) trailing = true;
      continue;
    }
    if (comp == "..") {
      size_t cut = base.size();
      while (cut > rootLen && base[cut - 1] != '\\') cut--;
      if (cut > rootLen) cut--;  // drop the separator before the removed component
      if (cut < rootLen) cut = rootLen;
      base.resize(cut);
      if (!*p) trailing = true;
      continue;
    }
    if (base.size() > 0 && base.back() != '\\') base += '\\';
    base += comp;
  }
  if (trailing && base.size() > 0 && base.back() != '\\') base += '\\';
}

bool FullPathForm(const char* path, int currentDrive, DriveFolderFn driveFolder, char* out,
                  size_t outSize) {
  if (!path || !out || outSize == 0) return false;
  std::string result;
  size_t rootLen = 0;
  const char* rest = path;
  char folder[1024];

  if (IsSep(path[0]) && IsSep(path[1])) {
    // UNC: "\\server\share" is the root.
    const char* p = path + 2;
    const char* server = p;
    while (*p && !IsSep(*p)) p++;
    std::string root = "\\\\" + std::string(server, p - server);
    while (IsSep(*p)) p++;
    const char* share = p;
    while (*p && !IsSep(*p)) p++;
    if (p > share) root += "\\" + std::string(share, p - share);
    result = root;
    rootLen = root.size();
    rest = p;
  } else if (IsDriveLetter(path[0]) && path[1] == ':') {
    int drive = (path[0] & ~0x20) - 'A' + 1;
    std::string root = std::string(1, (char)(path[0] & ~0x20)) + ":\\";
    if (IsSep(path[2])) {
      result = root;
      rest = path + 3;
    } else {
      if (!driveFolder || !driveFolder(drive, folder, sizeof folder)) {
        result = root;  // a drive never visited starts at its root
      } else {
        result = folder;
      }
      rest = path + 2;
    }
    rootLen = 3;
  } else {
    if (!driveFolder || !driveFolder(currentDrive, folder, sizeof folder)) return false;
    std::string cur = folder;
    if (IsSep(path[0])) {
      if (cur.size() >= 2 && cur[1] == ':') {
        result = cur.substr(0, 2) + "\\";
        rootLen = 3;
      } else {
        return false;
      }
      rest = path + 1;
    } else {
      result = cur;
      rootLen = (cur.size() >= 2 && cur[1] == ':') ? 3 : cur.size();
    }
  }
  // A root without its separator ("C:") gets it back before components are added.
  if (rootLen == 3 && result.size() < 3) result += '\\';
  if (rootLen == 3 && result.size() > 3 && result.back() == '\\') result.pop_back();
  AppendComponents(result, rootLen, rest);
  if (result.size() + 1 > outSize) return false;
  memcpy(out, result.c_str(), result.size() + 1);
  return true;
}
