// WIN.INI stand-in for the POSIX build: an INI file of the same form, named by QEL_WININI.
// Sections and keys compare without regard to case, as the system's profile functions do.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/plat.h"

namespace {

// Reads and edits an INI file as a list of text lines. Each call finds the path and loads the file
// afresh, so nothing is cached and outside edits are seen at the next call. Lookups walk the
// lines, tracking whether the current section is the wanted one; a write changes the list the same
// way, then saves all of it through a temporary file. Lines that are not touched keep their text,
// comments included.
std::string ProfilePath() {
  const char* p = getenv("QEL_WININI");
  if (p && *p) return p;
  const char* home = getenv("HOME");
  return std::string(home ? home : ".") + "/.qelsuite/win.ini";
}

// A file that cannot be opened gives an empty list, so lookups fall back to their defaults.
std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return lines;
  std::string cur;
  int c;
  while ((c = fgetc(f)) != EOF) {
    if (c == '\n') {
      if (!cur.empty() && cur.back() == '\r') cur.pop_back();
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += (char)c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  fclose(f);
  return lines;
}

// Blanks and control bytes both go. The unsigned casts keep bytes from 0x80 up, which would be
// negative as signed char and be trimmed.
std::string TrimCopy(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (unsigned char)s[a] <= ' ') a++;
  while (b > a && (unsigned char)s[b - 1] <= ' ') b--;
  return s.substr(a, b - a);
}

bool IsSection(const std::string& line, const char* section) {
  std::string t = TrimCopy(line);
  if (t.size() < 2 || t[0] != '[' || t.back() != ']') return false;
  return strcasecmp(TrimCopy(t.substr(1, t.size() - 2)).c_str(), section) == 0;
}

// Looser than IsSection: a broken header such as "[Fonts" still ends the section before it, though
// it matches no name.
bool IsAnySection(const std::string& line) {
  std::string t = TrimCopy(line);
  return !t.empty() && t[0] == '[';
}

// Splits at the first '=', so "a = b=c" gives key "a" and value "b=c".
bool KeyOf(const std::string& line, const char* key, std::string* value) {
  size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  if (strcasecmp(TrimCopy(line.substr(0, eq)).c_str(), key) != 0) return false;
  if (value) *value = TrimCopy(line.substr(eq + 1));
  return true;
}

// Creates the folders above the file, so the default location works on a fresh account.
void MakeFolders(const std::string& path) {
  // Starting at 1 skips the root slash. mkdir results are ignored because most folders usually
  // exist; a real failure shows when the file is opened.
  for (size_t i = 1; i < path.size(); i++) {
    if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
  }
}

}  // namespace

uint32_t PlatProfileGetString(const char* section, const char* key, const char* def, char* out,
                              uint32_t outSize) {
  if (!out || outSize == 0) return 0;
  std::string value = def ? def : "";
  std::vector<std::string> lines = ReadLines(ProfilePath());
  bool in = false;
  for (const std::string& l : lines) {
    if (IsAnySection(l)) {
      in = IsSection(l, section);
      continue;
    }
    std::string v;
    if (in && KeyOf(l, key, &v)) {
      value = v;
      // The first match wins over later duplicates.
      break;
    }
  }
  // Cuts the value to leave room for the zero: "hello" with outSize 4 gives "hel" and returns 3.
  size_t n = value.size() < outSize - 1 ? value.size() : outSize - 1;
  memcpy(out, value.data(), n);
  out[n] = 0;
  return (uint32_t)n;
}

int32_t PlatProfileGetInt(const char* section, const char* key, int32_t def) {
  char buf[64];
  // A missing key and an empty value both give def, while text without leading digits, such as
  // "abc", gives 0.
  if (PlatProfileGetString(section, key, "", buf, sizeof buf) == 0) return def;
  return (int32_t)strtol(buf, nullptr, 10);
}

// A null value deletes the key.
bool PlatProfileWriteString(const char* section, const char* key, const char* value) {
  std::string path = ProfilePath();
  std::vector<std::string> lines = ReadLines(path);
  std::string entry = std::string(key) + "=" + (value ? value : "");
  bool in = false, done = false;
  // Stays at the end of the list when the wanted section is the last one; otherwise it becomes the
  // index of the next header, so a new entry goes in just before it.
  size_t sectionEnd = lines.size();
  bool found = false;
  for (size_t i = 0; i < lines.size() && !done; i++) {
    if (IsAnySection(lines[i])) {
      if (in) {
        sectionEnd = i;
        break;
      }
      in = IsSection(lines[i], section);
      if (in) found = true;
      continue;
    }
    if (in && KeyOf(lines[i], key, nullptr)) {
      if (value) lines[i] = entry;
      else lines.erase(lines.begin() + (long)i);
      // Also ends the loop, so i is not used after the erase has shifted the lines.
      done = true;
    }
  }
  if (!done && value) {
    if (!found) {
      lines.push_back(std::string("[") + section + "]");
      lines.push_back(entry);
    } else {
      lines.insert(lines.begin() + (long)sectionEnd, entry);
    }
  }
  MakeFolders(path);
  // Written beside the target, then renamed over it: a failed write leaves the old file whole.
  std::string tmp = path + ".new";
  FILE* f = fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = true;
  for (const std::string& l : lines) ok = ok && fprintf(f, "%s\r\n", l.c_str()) >= 0;
  // fclose comes first so that it runs even after a failed write; it also flushes, and may be the
  // first to report a full disk.
  ok = (fclose(f) == 0) && ok;
  if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
    remove(tmp.c_str());
    return false;
  }
  return true;
}
