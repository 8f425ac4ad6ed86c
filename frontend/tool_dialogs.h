// The tool dialogs that the panel opens, each owned by the frame and given the selection text.
// They are built on the front end's core by their own pieces; until a dialog is part of the
// build its entry tells the user so (tool_dialogs_pending.cpp).
#ifndef FRONTEND_TOOL_DIALOGS_H
#define FRONTEND_TOOL_DIALOGS_H

#include <windows.h>

#include <string>

#include "frontend/file_kind.h"

void RunZivoCompDialog(HWND owner, const std::string& selection);
void RunKestrCompDialog(HWND owner, const std::string& selection);
void RunMixerChoice(HWND owner);                                  // reads the selection itself
void RunZivoConvDialog(HWND owner, const std::string& selection);
void RunListFileDialog(HWND owner, const std::string& selection, bool changed);
// The advanced player dialog of a kind (kKindZivo or kKindKestrix) on a names text.
void RunAdvancedPlayerDialog(HWND owner, FileKind kind, const std::string& names);

#endif
