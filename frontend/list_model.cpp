/*
 * Holds the editing rules of a list file apart from any window. Text is split into entries with
 * the list's folder stripped, and writing puts that folder back in front of bare names, so the
 * folder must be set before reading. Each list command takes the selected index, changes the
 * entries and returns the index to select next. Commands that alter something set the changed
 * flag, which is left alone when the index is out of range or a move has nowhere to go.
 */
#include "frontend/list_model.h"

#include <algorithm>
#include <set>

#include "frontend/command_lines.h"
#include "frontend/selection.h"
#include "frontend/switch_fields.h"

namespace {
// Passed to TakeSwitchText as the value for a missing switch; EntryValue turns it into an empty
// text.
const char kAbsent[] = "\x01";

// A colon counts too, so a drive-relative name such as C:a.ziv gets no folder. A forward slash
// does not count, because it starts the entry's switches.
bool HasOwnFolder(const std::string& entry) {
  return entry.find('\\') != std::string::npos || entry.find(':') != std::string::npos;
}

// Empty lines and comments are no names: a folder in front would make a comment an entry.
bool TakesFolder(const std::string& entry) {
  std::string t = TrimAsciiBlanks(entry);
  return !t.empty() && t[0] != '#' && !HasOwnFolder(entry);
}

// Keeps an index within the list after a removal: removing index 2 of three entries gives 1, and
// emptying the list gives -1.
int Clamp(const ListModel& m, int selected) {
  if (m.entries.empty()) return -1;
  return std::min(std::max(selected, 0), (int)m.entries.size() - 1);
}

bool Selected(const ListModel& m, int selected) {
  return selected >= 0 && (size_t)selected < m.entries.size();
}

// Folds only ASCII letters and compares bytes as unsigned, so accented characters sort after all
// ASCII ones. When one name begins the other, the shorter comes first: clip before clip2.
bool LessNoCase(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; i++) {
    unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}
}  // namespace

bool IsListFileName(const std::string& name) {
  std::string ext = SelectionExtension(name);
  return SameTextNoCase(ext, ".lst") || SameTextNoCase(ext, ".list");
}

std::string EntryValue(const std::string& entry, char key) {
  std::string copy = entry;
  std::string v = TakeSwitchText(copy, key, kAbsent);
  return v == kAbsent ? std::string() : v;
}

std::string EditedEntry(const std::string& entry, const std::string& start,
                        const std::string& end, const std::string& loops) {
  std::string copy = entry;
  // All old values are taken out before any is added, so the switches end up in S, E, L order. An
  // entry with /S10 and the fields 20, blank and 3 ends with 20 for S, 3 for L and no E.
  for (char key : {'S', 'E', 'L'}) TakeSwitchText(copy, key, "");
  std::string out = TrimAsciiBlanks(copy);
  const std::string* fields[] = {&start, &end, &loops};
  const char keys[] = {'S', 'E', 'L'};
  for (int i = 0; i < 3; i++) {
    std::string v = TrimAsciiBlanks(fields[i]->substr(0, kListFieldChars));
    if (!v.empty()) AppendSwitch(out, keys[i], v);
  }
  return out;
}

// Appends to the entries already there. Blank lines inside the text become empty entries, but a
// final line feed adds none: "a", a blank line and "b" give three entries with or without it.
void ReadListText(const std::string& bytes, ListModel* m) {
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    std::string line = bytes.substr(at, end == std::string::npos ? std::string::npos : end - at);
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    m->entries.push_back(m->folder.empty() ? line : StripBaseFolder(line, m->folder));
    if (end == std::string::npos) break;
    at = end + 1;
  }
}

std::string ListFileBytes(const ListModel& m, size_t* longest) {
  std::string out;
  size_t most = 0;
  for (const std::string& e : m.entries) {
    std::string line = TakesFolder(e) ? m.folder + e : e;
    most = std::max(most, line.size());
    out += line + "\r\n";
  }
  if (longest) *longest = most;
  return out;
}

int ListRemove(ListModel* m, int selected) {
  if (!Selected(*m, selected)) return selected;
  m->entries.erase(m->entries.begin() + selected);
  m->changed = true;
  // The same index now means the following entry, or the new last one if the end was removed.
  return Clamp(*m, selected);
}

int ListDuplicate(ListModel* m, int selected) {
  if (!Selected(*m, selected)) return selected;
  // The copy goes in front, so the returned index selects the copy and the original moves one
  // down.
  m->entries.insert(m->entries.begin() + selected, m->entries[selected]);
  m->changed = true;
  return selected;
}

int ListMoveUp(ListModel* m, int selected) {
  if (!Selected(*m, selected) || selected == 0) return selected;
  std::swap(m->entries[selected - 1], m->entries[selected]);
  m->changed = true;
  return selected - 1;
}

int ListMoveDown(ListModel* m, int selected) {
  if (!Selected(*m, selected) || (size_t)selected + 1 == m->entries.size()) return selected;
  std::swap(m->entries[selected + 1], m->entries[selected]);
  m->changed = true;
  return selected + 1;
}

std::string SortSelection(const std::string& text, size_t minimum) {
  std::vector<std::string> names = SelectionNames(text);
  if (names.size() < minimum) return text;
  // The stable sort keeps names that differ only in case in their selected order.
  std::stable_sort(names.begin(), names.end(), LessNoCase);
  return JoinQuotedNames(names);
}

void NewListFromNames(const std::vector<std::string>& names, const ListSequenceAsk& ask,
                      ListModel* m) {
  std::set<size_t> asked, dropped;   // members of a series already asked about
  for (size_t i = 0; i < names.size(); i++) {
    if (dropped.count(i)) continue;
    if (asked.count(i)) {
      m->entries.push_back(names[i]);
      continue;
    }
    std::string name = names[i];
    std::vector<std::string> others(names.begin() + i + 1, names.end());
    std::vector<size_t> members;
    bool yes = ask(&name, others, &members);
    // Member numbers count from the name after the current one, so i + 1 turns them into indexes
    // of names. With i = 0 and members 0 and 2, indexes 1 and 3 are marked; Yes skips both, while
    // No adds them later and still asks about index 2.
    for (size_t k : members) (yes ? dropped : asked).insert(i + 1 + k);
    m->entries.push_back(name);
  }
  m->changed = true;
}

std::string SaveAsProposal(const ListModel& m, const std::string& path) {
  if (!m.name.empty()) return m.name;
  std::string p = path;
  if (!p.empty() && p.back() != '\\' && p.back() != ':') p += '\\';
  return p + "untitled";
}

std::string ListCaption(const ListModel& m) {
  return "List file editor - " + (m.name.empty() ? std::string("Untitled.lst") : m.name);
}
