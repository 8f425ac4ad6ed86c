// Output kinds and the default output name derived from an input name.
#ifndef FRONTEND_OUTPUT_NAME_H
#define FRONTEND_OUTPUT_NAME_H

#include <string>

enum { kOutputKinds = 14 };

struct OutputKindInfo {
  const char* extension;
  const char* description;
  const char* patterns;
};
extern const OutputKindInfo kOutputKindTable[kOutputKinds];

// The save dialog's filter of a kind: description, patterns, "All files (*.*)", "*.*", each
// closed by a zero, and a final zero.
std::string SaveFilter(int kind);

// The input name with the kind's extension and without "?" (a SequencePattern loses its marks
// and, with the old extension, its range); when that is the input itself, "New_" goes before
// its file part.  False (name unchanged) when the result would not fit a 256-byte name buffer.
bool DefaultOutputName(std::string& name, int kind);
// The name the save chooser starts from: the kind's extension, or "New_" before the file part
// when that changes nothing.  False when it would not fit.
bool SaveChooserName(std::string& name, int kind);

#endif
