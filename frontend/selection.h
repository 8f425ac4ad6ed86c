// The selection of the file-open dialog as text, and the routines that walk and rewrite names.
// A selection is one name without quotes (the whole text, blanks included) or names each in
// double quotes, separated by blanks.  Everything works on byte strings; names are Windows
// names (backslashes, drive colons).  Results are std::string, so no routine can run past a
// buffer; the callers check lengths against the fixed buffers before anything reaches a control
// or a command line.
#ifndef FRONTEND_SELECTION_H
#define FRONTEND_SELECTION_H

#include <stddef.h>

#include <string>
#include <vector>

constexpr size_t kSelectionBufferSize = 0xFC00;   // the dialog's file-name buffer, 64,512 bytes
constexpr size_t kMaxSelectionChars = kSelectionBufferSize - 1;
constexpr size_t kNameBufferSize = 256;           // names, switch strings, settings
constexpr size_t kMaxNameChars = kNameBufferSize - 1;
constexpr size_t kMaxPathChars = 259;             // the longest name the system opens

// A blank as the suite's tools split words: bytes 1 to 0x20 and 0x80 to 0xFF.
inline bool IsNameBlank(char c) { return c != 0 && (signed char)c <= 0x20; }

// Position of the dot that starts the extension of the file part, or of the end when there is
// none (the backward search stops at a backslash or colon).
size_t FindExtension(const std::string& name);
// The extension (with its dot) of a selection text's last name, a trailing double quote
// ignored; empty when there is none.
std::string SelectionExtension(const std::string& text);
// Case-insensitive over A to Z only.
bool SameTextNoCase(const std::string& a, const std::string& b);

// Replaces what follows the file part's last dot by ext, or appends a dot and ext.
void ReplaceExtension(std::string& path, const std::string& ext);
// Position where the file part starts (after the last backslash or colon).
size_t FilePartStart(const std::string& path);
// src without its folder when that folder is base (compared case-insensitively, base with or
// without its closing backslash; a folder ending in a colon compares with the colon).
std::string StripBaseFolder(const std::string& src, const std::string& base);
// src without every marker byte and the decimal digits that follow it.
std::string StripMarkedNumber(const std::string& src, char marker);
// The name, in double quotes when it holds a blank.
std::string QuoteIfBlank(const std::string& name);
// A name as it goes into a command or batch line: '/' becomes '\' (the tools would read a
// forward slash as a switch), then quoted when it holds a blank.
std::string CommandName(const std::string& name);
bool HasNameBlank(const std::string& name);

// Takes the name at text (blanks skipped): a quoted name runs to the next double quote (or the
// end), an unquoted one to the end of the text.  Returns the position of the following name, or
// nullptr when none follows (the name is then empty when nothing was left).
const char* NextSelectionName(const char* text, std::string* name);
// Every name of a selection, in order.
std::vector<std::string> SelectionNames(const std::string& text);
// Names in selection form: each quoted, with a blank after every name.
std::string JoinQuotedNames(const std::vector<std::string>& names);
// The open chooser's multiple-selection result (folder, zero, names each closed by a zero, a
// final zero; `size` bytes in all) in selection form; the folder is left out when it equals
// path case-insensitively.
std::string JoinChosenNames(const char* result, size_t size, const std::string& path);

// The selection text as PlaySelection and AdvancedPlay walk it: one unquoted name becomes one
// quoted name; quoted names stay as they are.
std::string QuotedSelection(const std::string& text);

#endif
