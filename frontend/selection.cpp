/*
 * Splits, compares, rewrites and joins file names and the quoted lists that hold several of them.
 * The rewriting routines rest on two backward searches, FindExtension and FilePartStart, which
 * treat a backslash or a colon as the end of the folder. NextSelectionName reads a list one name
 * at a time and SelectionNames repeats it to the end, while the joining routines produce the
 * quoted form that it reads. There is no shared state.
 */
#include "frontend/selection.h"

#include <string.h>

namespace {
// Folds by byte value, independent of the locale, so accented letters compare equal only when
// their bytes do.
char FoldAz(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 32) : c; }
bool IsFolderEnd(char c) { return c == '\\' || c == ':'; }
}  // namespace

bool SameTextNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (FoldAz(a[i]) != FoldAz(b[i])) return false;
  return true;
}

size_t FindExtension(const std::string& name) {
  for (size_t i = name.size(); i-- > 0;) {
    // Stops at the folder, so the dot in "C:\v1.2\clip" is not taken for an extension and the end
    // position is returned.
    if (IsFolderEnd(name[i])) break;
    if (name[i] == '.') return i;
  }
  return name.size();
}

std::string SelectionExtension(const std::string& text) {
  std::string t = text;
  if (!t.empty() && t.back() == '"') t.pop_back();
  return t.substr(FindExtension(t));
}

size_t FilePartStart(const std::string& path) {
  for (size_t i = path.size(); i-- > 0;)
    if (IsFolderEnd(path[i])) return i + 1;
  return 0;
}

void ReplaceExtension(std::string& path, const std::string& ext) {
  size_t dot = FindExtension(path);
  // A final dot is still found, so "clip." gets no second one; only a name without a dot gains it.
  if (dot == path.size()) path += '.';
  else path.resize(dot + 1);
  path += ext;
}

std::string StripBaseFolder(const std::string& src, const std::string& base) {
  size_t start = FilePartStart(src);
  if (start == 0 || base.empty()) return src;
  std::string folder = src.substr(0, start);          // ends in a backslash or a colon
  std::string b = base;
  // A bare drive such as "C:" keeps its colon as the closing character, to match the folder part
  // of "C:clip.avi".
  if (b.back() != '\\' && b.back() != ':') b += '\\';
  if (SameTextNoCase(folder, b)) return src.substr(start);
  return src;
}

std::string StripMarkedNumber(const std::string& src, char marker) {
  std::string out;
  for (size_t i = 0; i < src.size(); i++) {
    // The inner loop stops on the last digit and the outer loop steps past it: with the marker
    // '|', "a|12b" gives "ab".
    if (src[i] == marker) {
      while (i + 1 < src.size() && src[i + 1] >= '0' && src[i + 1] <= '9') i++;
      continue;
    }
    out += src[i];
  }
  return out;
}

bool HasNameBlank(const std::string& name) {
  for (char c : name)
    if (IsNameBlank(c)) return true;
  return false;
}

std::string QuoteIfBlank(const std::string& name) {
  return HasNameBlank(name) ? "\"" + name + "\"" : name;
}

std::string CommandName(const std::string& name) {
  std::string n = name;
  for (char& c : n)
    if (c == '/') c = '\\';
  return QuoteIfBlank(n);
}

const char* NextSelectionName(const char* text, std::string* name) {
  name->clear();
  const char* p = text;
  while (IsNameBlank(*p)) p++;
  if (!*p) return nullptr;
  if (*p == '"') {
    // With no closing quote the name runs to the end of the text, so a cut-off list still yields
    // its last name.
    const char* close = strchr(p + 1, '"');
    const char* end = close ? close : p + strlen(p);
    name->assign(p + 1, end);
    p = close ? close + 1 : end;
  } else {
    name->assign(p);
    p += strlen(p);
  }
  while (IsNameBlank(*p)) p++;
  return *p ? p : nullptr;
}

std::vector<std::string> SelectionNames(const std::string& text) {
  std::vector<std::string> names;
  std::string name;
  const char* p = text.c_str();
  while (p) {
    p = NextSelectionName(p, &name);
    // An empty pair of quotes gives an empty name; it is skipped, and the walk goes on with the
    // names after it.
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

std::string JoinQuotedNames(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += "\"" + n + "\" ";
  return out;
}

std::string JoinChosenNames(const char* result, size_t size, const std::string& path) {
  const char* end = result + size;
  // Each read tests the end before the byte, so a result without its final zeros cannot lead past
  // size.
  const char* p = result;
  std::string folder;
  while (p < end && *p) folder += *p++;
  if (p < end) p++;
  std::string prefix;
  if (!SameTextNoCase(folder, path)) {
    prefix = folder;
    // The system may return "C:\" with its backslash or "C:\v" without one, so a separator is
    // added only when needed.
    if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != ':') prefix += '\\';
  }
  std::string out;
  while (p < end && *p) {
    std::string name;
    while (p < end && *p) name += *p++;
    if (p < end) p++;
    out += "\"" + prefix + name + "\" ";
  }
  return out;
}

std::string QuotedSelection(const std::string& text) {
  // Text that already starts with a quote only gets a leading blank; anything else, even empty
  // text, is wrapped as one name.
  if (!text.empty() && text[0] == '"') return " " + text;
  return "\"" + text + "\"";
}
