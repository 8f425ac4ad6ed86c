// The selection checks and the choosers that the tool dialogs use: one name or a batch, the
// sequence questions, and the open, save and folder choosers (all owned as the caller says,
// starting in the browsed folder, and leaving the current folder there afterwards).
#ifndef FRONTEND_CHOOSERS_H
#define FRONTEND_CHOOSERS_H

#include <windows.h>

#include <string>
#include <vector>

// 1 to go on with first = the first name; with batch given, a multiple selection may be
// processed one by one (*batch = true).  0 after the user was told why not, or cancelled.
int CheckSelection(const std::string& selection, std::string* first, bool* batch);
// When the name is a frame of a numbered series, asks whether to take the series; on Yes the
// name becomes its SequencePattern.  False when the pattern would not fit a name buffer.
void AskTreatAsSequence(std::string* name);
// The list editor's form: names of `others` that belong to the series are listed in *members
// (asked about once); on Yes the name becomes the pattern and the caller drops those members.
bool AskTreatAsListSequence(std::string* name, const std::vector<std::string>& others,
                            std::vector<size_t>* members);

// The save chooser for an output kind (0 to 13 of output_name.h); name in and out.
int ChooseSaveFile(std::string* name, int kind, const char* title, HWND owner);
// The open chooser: mode = the MediaFilter index (1 to 6), bit 31 for a multiple selection;
// names receives one name (without its folder when that is the browsed one) or a selection.
int ChooseOpenFiles(uint32_t mode, std::string* names, const char* title, HWND owner);
int ChooseFolder(std::string* path, const char* title, HWND owner);

extern const char kMediaFilter[];   // the main window's filter, six pairs

#endif
