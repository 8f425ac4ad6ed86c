// The compressor dialogs "ZIVOCOMP" and "KSXCOMP" and their runs, over the shared procedure.
#include <windows.h>

#include "frontend/batch_link.h"
#include "frontend/choosers.h"
#include "frontend/command_lines.h"
#include "frontend/comp_dialogs.h"
#include "frontend/front_state.h"
#include "frontend/help.h"
#include "frontend/hint_file.h"
#include "frontend/launch.h"
#include "frontend/selection.h"
#include "frontend/tool_dialog_win.h"
#include "frontend/tool_dialogs.h"

// Takes and returns a zero-based type, while the menu ids run from 1 so that 0 can mean a
// dismissed menu. With current 1 the second item is ticked; picking the third gives id 3 and
// returns 2. A dismissed or failed menu returns current, so the caller can assign the result
// unconditionally.
int PickScalingType(int current, HWND owner, HWND button) {
  static const char* const kItems[3] = {"Highest quality (bi-cubic)", "Medium quality (bi-linear)",
                                        "Low quality (dupes or drops pixels)"};
  HMENU menu = CreatePopupMenu();
  if (!menu) return current;
  for (int i = 0; i < 3; i++)
    AppendMenuA(menu, MF_STRING | (i == current ? MF_CHECKED : 0), i + 1, kItems[i]);
  RECT r = {0, 0, 0, 0};
  GetWindowRect(button, &r);
  // TPM_RETURNCMD makes the call return the chosen id, and TPM_NONOTIFY keeps the menu from
  // sending messages to owner, so the dialog procedure doesn't see the pick as a command.
  int chosen = (int)TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN,
                                   r.left + 16, r.top - 16, 0, owner, nullptr);
  DestroyMenu(menu);
  return chosen >= 1 && chosen <= 3 ? chosen - 1 : current;
}

namespace {

// Lives on the stack of RunCompressor and is reached by the callbacks through the session's
// context, so it is valid just while RunToolDialog runs.
struct CompSession {
  const CompressorInfo* info;
  CompressorRun run;
};

// The hint text and the scaling type of each compressor live for the whole run of the program.
std::string& HintOf(const CompressorInfo* c) {
  // Indexed by the address of the info record, so callers must pass the global kKestrCompressor
  // itself; a copy of it would get the other compressor's hint.
  static std::string hints[2];
  return hints[c == &kKestrCompressor ? 1 : 0];
}

CompSession* Of(ToolDialogSession* s) { return (CompSession*)s->context; }
// A reference into the settings, so writing through it changes the stored switches directly.
std::string& Switches(const CompressorInfo* c) { return Front().settings.switches[c->slot]; }

void Fill(ToolDialogSession* s) {
  CompSession* c = Of(s);
  s->data.hint = HintOf(c->info);
  FillCompressor(*c->info, c->run, Switches(c->info), &s->data);
  s->caption = CompressorCaption(*c->info, c->run.input);
}

// The hint is kept whatever BuildCompressor returns, so a build that did not succeed doesn't lose
// the typed text.
BuildOutcome Build(ToolDialogSession* s) {
  CompSession* c = Of(s);
  BuildOutcome r = BuildCompressor(*c->info, &c->run, &s->data, &Switches(c->info));
  HintOf(c->info) = s->data.hint;
  return r;
}

// Resets the stored switches and hint, not the session's data; the controls follow when Fill
// copies the stored values again.
void Defaults(ToolDialogSession* s) {
  CompSession* c = Of(s);
  Switches(c->info) = c->info->defaultSwitches;
  HintOf(c->info).clear();
}

void Init(ToolDialogSession* s) {
  if (Of(s)->info != &kZivoCompressor) return;
  HWND combo = GetDlgItem(s->dialog, 513);
  for (const char* item : kZivoScalingItems) SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)item);
}

// Returns true for the ids it handles and false for the rest. The browse cases work on a copy of
// the field and write it back after a choice, so a cancelled chooser changes nothing.
bool Command(ToolDialogSession* s, int id) {
  CompSession* c = Of(s);
  switch (id) {
    case kCompBrowse: {
      std::string name = FieldText(s, kCompOutputField);
      int chosen;
      if (c->run.batch) {
        chosen = ChooseFolder(&name, "Choose the output directory...", s->dialog);
      } else {
        // The save chooser starts from the name without its extension. In batch mode the field
        // holds a folder, which is left whole.
        ReplaceExtension(name, "");
        chosen = ChooseSaveFile(&name, c->info->outputKind, c->info->saveTitle, s->dialog);
      }
      if (chosen) {
        FieldText(s, kCompOutputField) = name;
        ShowToolDialog(s);
      }
      return true;
    }
    case kCompScalingButton:
      // Written to the session's data at once; no ShowToolDialog follows, unlike after a browse.
      s->data.scalingType = PickScalingType(s->data.scalingType, s->dialog,
                                            GetDlgItem(s->dialog, kCompScalingButton));
      return true;
    case kCompPaletteBrowse: {
      std::string name = FieldText(s, 585);
      if (ChooseOpenFiles(2, &name, "Choose the input palette filename...", s->dialog)) {
        FieldText(s, 585) = name;
        ShowToolDialog(s);
      }
      return true;
    }
  }
  return false;
}

// One run from selection to launch: the selection is checked, the dialog edits the stored switches
// and c.run, and the button that ended it decides between starting the tool and queueing a job.
void RunCompressor(const CompressorInfo& info, HWND owner, const std::string& selection) {
  CompSession c;
  c.info = &info;
  c.run.path = Front().settings.path;
  if (!CheckSelection(selection, &c.run.input, &c.run.batch)) return;
  if (!c.run.batch) AskTreatAsSequence(&c.run.input);

  ToolDialogSession s;
  s.templateName = info.templateName;
  s.table = info.table;
  s.helpCode = info.helpCode;
  s.faq = &info == &kKestrCompressor ? OpenKestrFaq : OpenZivoFaq;
  s.context = &c;
  s.fill = Fill;
  s.build = Build;
  s.defaults = Defaults;
  s.init = Init;
  s.command = Command;
  int end = RunToolDialog(&s, owner);
  // Leaving by another way starts nothing, but switches or a hint stored by the callbacks remain
  // for the next time.
  if (end != IDOK && end != kIdToolBatch) return;

  std::string hintSwitch;
  if (!HintOf(&info).empty()) {
    std::string path;
    // A file that could not be written whole would hand the tool an empty or cut hint.
    if (WriteHintFile(HintOf(&info), &path)) hintSwitch = HintSwitch(path);
    else ShowNotice("The hint file could not be written; the compressor runs without the hint.");
  }
  const std::string& switches = Switches(&info);
  if (end == IDOK) {
    // Set before the launch so that relative names on the command line resolve against the browsed
    // folder.
    if (!c.run.path.empty()) SetCurrentDirectoryA(c.run.path.c_str());
    LaunchTool(CompressorCommand(info, Front().toolFolder, c.run, switches, hintSwitch,
                                 OwnerValue(owner)),
               info.label);
    return;
  }
  // The names come from the whole selection, since c.run.input holds just the first one. An empty
  // result means the job is refused as a whole.
  std::vector<std::string> lines =
      CompressorBatchLines(info, c.run, SelectionNames(selection), switches, hintSwitch);
  if (lines.empty()) {
    ShowNotice("An output name in the output folder would be too long; nothing was queued.");
    return;
  }
  SendBatchJob(lines);
}

}  // namespace

void RunZivoCompDialog(HWND owner, const std::string& selection) {
  RunCompressor(kZivoCompressor, owner, selection);
}

void RunKestrCompDialog(HWND owner, const std::string& selection) {
  RunCompressor(kKestrCompressor, owner, selection);
}
