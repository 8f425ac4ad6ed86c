// The tool dialogs' shared Win32 procedure: it maps control ids onto the portable engine
// (tool_dialog.h) and carries out the conventions every tool dialog follows.  Modal, owned and
// centred on the window given; 1 and 620 build and end the dialog unless the build is refused
// (the dialog's own notice for a missing name); 2 (and the close box) builds too and ends;
// 600 resets the SwitchString and fills again; 601 and 602 open the help and FAQ pages; clicks
// on the table's boxes and options go through the engine.  A dialog supplies the hooks.
#ifndef FRONTEND_TOOL_DIALOG_WIN_H
#define FRONTEND_TOOL_DIALOG_WIN_H

#include <windows.h>

#include <string>

#include "frontend/tool_dialog.h"

enum { kIdToolBatch = 620, kIdToolDefaults = 600, kIdToolHelp = 601, kIdToolFaq = 602 };

struct ToolDialogSession {
  const char* templateName = nullptr;
  const ToolDialogTable* table = nullptr;
  ToolDialogData data;
  HWND dialog = nullptr;
  std::string caption;                      // the dialog's title, set by fill
  const char* noNameNotice = "No output name chosen.";
  const char* helpCode = "";
  void (*faq)() = nullptr;
  void* context = nullptr;                  // the dialog's own run record
  // Fills data (and caption) from the dialog's SwitchString and names.
  void (*fill)(ToolDialogSession* s) = nullptr;
  // Builds from data; stores the SwitchString unless refused.
  BuildOutcome (*build)(ToolDialogSession* s) = nullptr;
  // Defaults: the SwitchString (and whatever else the dialog keeps) back to its default.
  void (*defaults)(ToolDialogSession* s) = nullptr;
  // Once, before the first fill: combo items and the like.
  void (*init)(ToolDialogSession* s) = nullptr;
  // The dialog's own commands (browse buttons, menus) after data was read from the controls;
  // true when handled.  It calls ShowToolDialog when it changed data.
  bool (*command)(ToolDialogSession* s, int id) = nullptr;
};

// Runs the dialog; the id it ended with (0 when it could not be created).
int RunToolDialog(ToolDialogSession* s, HWND owner);
// Puts data and the caption on the dialog, and reads data back from it.
void ShowToolDialog(ToolDialogSession* s);
void ReadToolDialog(ToolDialogSession* s);
// An edit field's text in the dialog's data (read back first by the caller).
std::string& FieldText(ToolDialogSession* s, int id);

// A "Notice..." box with the error icon owned by the window given.
void DialogNotice(HWND owner, const char* text);

#endif
