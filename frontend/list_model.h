// The list-file editor's model: the list's name and folder, its entries (a name or a
// SequencePattern followed by /S, /E and /L), the edits the dialog makes, and the text it reads
// and writes (one entry a line, CR LF, names without a folder of their own written with the
// list's folder; empty lines and '#' comments as they are).
#ifndef FRONTEND_LIST_MODEL_H
#define FRONTEND_LIST_MODEL_H

#include <stddef.h>

#include <functional>
#include <string>
#include <vector>

// The longest line the media layer's list reader takes whole; the editor warns before writing a
// longer one.
constexpr size_t kListReaderLineMax = 1023;
constexpr size_t kListFieldChars = 32;   // the start, end and loop fields

struct ListModel {
  std::string name;     // full name; empty for an untitled list
  std::string folder;   // ends in a backslash
  std::vector<std::string> entries;
  bool changed = false;
};

// ".lst" or ".list" in any case (a trailing double quote ignored).
bool IsListFileName(const std::string& name);

// The /S, /E or /L value of an entry (key 'S', 'E' or 'L'); empty when absent.
std::string EntryValue(const std::string& entry, char key);
// The entry with its /S, /E and /L replaced by the fields' texts (trimmed, empty ones left out).
std::string EditedEntry(const std::string& entry, const std::string& start,
                        const std::string& end, const std::string& loops);

// The lines of a list file's bytes (line feeds end lines, carriage returns are dropped), each
// without the list's folder when it starts with it.
void ReadListText(const std::string& bytes, ListModel* m);
// The bytes to write; *longest receives the longest line's length (without CR LF).
std::string ListFileBytes(const ListModel& m, size_t* longest);

// The selected entry after each edit (-1 for none).
int ListRemove(ListModel* m, int selected);
int ListDuplicate(ListModel* m, int selected);
int ListMoveUp(ListModel* m, int selected);
int ListMoveDown(ListModel* m, int selected);

// With at least `minimum` names: the names sorted case-insensitively, each quoted and followed
// by a blank; otherwise the text unchanged.
std::string SortSelection(const std::string& text, size_t minimum);

// A new list from selected names.  ask is the sequence question for a name against the names
// after it (on Yes the name becomes its pattern and the members it lists are left out; on No
// they are added without being asked about again).
using ListSequenceAsk = std::function<bool(std::string* name, const std::vector<std::string>& others,
                                           std::vector<size_t>* members)>;
void NewListFromNames(const std::vector<std::string>& names, const ListSequenceAsk& ask,
                      ListModel* m);

// Save As starts from the list's name, or from the browsed folder's "untitled".
std::string SaveAsProposal(const ListModel& m, const std::string& path);
std::string ListCaption(const ListModel& m);

#endif
