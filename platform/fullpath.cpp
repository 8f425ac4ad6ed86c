#include "platform/fullpath.h"

#include <string.h>

#include <string>

static bool IsSep(char c) { return c == '\\' || c == '/'; }

static bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Appends the components of `rel` to `base` (which holds a root such as "C:\" or a folder without
// a trailing separator) the way Windows completes a path, in one pass from the left: "." and ".."
// are resolved (".." stops at `rootLen`) and a component that a separator follows loses one
// trailing period. Unless `rel` ends in a separator, the trailing periods and spaces of the
// result then go as well. A result that ends in a separator in `rel`, or that comes back to the
// root, keeps or gets its trailing '\'.
static void AppendComponents(std::string& base, size_t rootLen, const char* rel) {
  const char* p = rel;
  bool any = false;
  bool trailing = false;
  while (*p) {
    while (IsSep(*p)) p++;
    if (!*p) {
      trailing = true;
      break;
    }
    any = true;
    const char* start = p;
    while (*p && !IsSep(*p)) p++;
    std::string comp(start, p - start);
    if (comp == ".") continue;
    if (comp == "..") {
      size_t cut = base.size();
      while (cut > rootLen && base[cut - 1] != '\\') cut--;
      if (cut > rootLen) cut--;  // drop the separator before the removed component
      if (cut < rootLen) cut = rootLen;
      base.resize(cut);
      continue;
    }
    if (*p && comp.back() == '.') comp.pop_back();
    if (base.size() > 0 && base.back() != '\\') base += '\\';
    base += comp;
  }
  if (!trailing) {
    size_t n = base.size();
    while (n > rootLen && (base[n - 1] == '.' || base[n - 1] == ' ')) n--;
    base.resize(n);
  }
  if (any && base.size() <= rootLen) trailing = true;  // back at the root: "C:\", "\\srv\share\"
  if (trailing && base.size() > 0 && base.back() != '\\') base += '\\';
}

bool FullPathForm(const char* path, int currentDrive, DriveFolderFn driveFolder, char* out,
                  size_t outSize) {
  if (!path || !out || outSize == 0 || !path[0]) return false;  // an empty name has no full form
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
    const char* afterServer = p;
    while (IsSep(*p)) p++;
    const char* share = p;
    while (*p && !IsSep(*p)) p++;
    if (p > share) {
      root += "\\" + std::string(share, p - share);
    } else {
      p = afterServer;  // "\\srv\" keeps its separator
    }
    result = root;
    rootLen = root.size();
    rest = p;
  } else if (IsDriveLetter(path[0]) && path[1] == ':') {
    int drive = (path[0] & ~0x20) - 'A' + 1;
    std::string root = std::string(1, path[0]) + ":\\";  // the letter keeps its case
    if (IsSep(path[2])) {
      result = root;
      rest = path + 3;
    } else {
      // Another drive's folder is only known when it was visited; otherwise it is the root,
      // written with the letter as the path has it.
      bool known = driveFolder && driveFolder(drive, folder, sizeof folder);
      result = known && (drive == currentDrive || strlen(folder) > 3) ? std::string(folder) : root;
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
  // A bare drive ("C:") names that drive's current folder, written with its separator.
  if (IsDriveLetter(path[0]) && path[1] == ':' && !path[2] && result.back() != '\\') result += '\\';
  if (result.size() + 1 > outSize) return false;
  memcpy(out, result.c_str(), result.size() + 1);
  return true;
}
