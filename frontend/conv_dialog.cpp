// The converter dialog ("ZIVOCONV"): the output type and scaling type are kept for the run of
// the program; the output name is made again from the input at every run.
#include "frontend/batch_link.h"
#include "frontend/choosers.h"
#include "frontend/command_lines.h"
#include "frontend/conv_fields.h"
#include "frontend/dialog_common.h"
#include "frontend/dialog_controls.h"
#include "frontend/front_state.h"
#include "frontend/help.h"
#include "frontend/launch.h"
#include "frontend/output_name.h"
#include "frontend/selection.h"
#include "frontend/tool_dialogs.h"

namespace {

// The static record carries outputType from one dialog to the next. The batch flag, kind and input
// are set again at each run, and scaling is read back from the switches at each fill.
ConvRun& Kept() {
  static ConvRun run;
  return run;
}

// Belongs to RunZivoConvDialog's stack frame, which outlives the modal dialog. The output is kept
// apart from the state because Fill starts the state afresh.
struct ConvDialog {
  HWND owner;
  ConvRun* run;
  std::string output;
  ControlState state;
};

std::string& Slot() { return Front().settings.switches[kZivoConvSwitches]; }

const char* const kScalingNames[] = {"Highest quality (bi-cubic)", "Medium quality (bi-linear)",
                                     "Low quality (dupes or drops pixels)"};

// The output text goes into the state before FillConverter, whose closing refresh adjusts that
// name to the current kind. In batch mode the field shows the browsed folder instead.
void Fill(HWND dialog, ConvDialog* d) {
  std::string out = d->run->batch ? Front().settings.path : d->output;
  d->state = ControlState();
  Control(d->state, kConvOutput).text = out;
  FillConverter(Slot(), d->run, &d->state);
  ApplyControls(dialog, d->state);
}

// After a click: the dialog's values, the rule, and the result shown.
void Refresh(HWND dialog, ConvDialog* d, int clicked) {
  // Reading the dialog first keeps what the user has typed; applying the older state would
  // overwrite it. A clicked value of 0 means enabling and naming are worked out again without the
  // rule that may reset the output type.
  ReadControls(dialog, &d->state);
  if (clicked) ConverterBoxClicked(&d->state, d->run, clicked);
  else RefreshConverter(&d->state, d->run);
  ApplyControls(dialog, d->state);
}

// Moves the dialog into Slot() and d->output. The output is updated even when it is empty, and
// that case is reported by the caller, so Cancel can build without complaining about a missing
// name.
BuildOutcome Build(HWND dialog, ConvDialog* d) {
  ReadControls(dialog, &d->state);
  std::string built;
  bool named = BuildConverter(d->state, *d->run, &built);
  d->output = TrimAsciiBlanks(Control(d->state, kConvOutput).text);
  BuildOutcome b = StoreSwitches(built, true, named, &Slot());
  if (b == kBuildTooLong) DialogNotice(dialog, kSwitchesTooLongNotice);
  return b;
}

INT_PTR CALLBACK ConvProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Messages that find no record are left to the default handling.
  ConvDialog* d = DialogRecord<ConvDialog>(dialog, msg, lParam);
  if (!d) return FALSE;
  if (msg == WM_INITDIALOG) {
    CenterOnOwner(dialog, d->owner);
    SetWindowTextA(dialog, ConverterCaption(d->run->input).c_str());
    // Set before Fill so that the limit holds for anything typed afterwards.
    SendDlgItemMessageA(dialog, kConvOutput, EM_LIMITTEXT, kMaxNameChars, 0);
    Fill(dialog, d);
    return TRUE;
  }
  if (msg != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
  int id = LOWORD(wParam);
  switch (id) {
    case IDOK:
    case 620:
      switch (Build(dialog, d)) {
        // Ending with the button's own id lets RunZivoConvDialog tell a run (IDOK) from a batch
        // job (620). Other build results leave the dialog open.
        case kBuildDone: EndDialog(dialog, id); break;
        case kBuildNoName: DialogNotice(dialog, "No output filename chosen."); break;
        default: break;
      }
      return TRUE;
    // Cancel still builds, so edited switches are offered for storing although nothing is started.
    case IDCANCEL: Build(dialog, d); EndDialog(dialog, IDCANCEL); return TRUE;
    case kConvBrowse: {
      ReadControls(dialog, &d->state);
      std::string out = Control(d->state, kConvOutput).text;
      bool chosen;
      if (!d->run->batch) {
        // The chooser gets the name without its extension and the current kind, which follows the
        // output type and the boxes.
        out.erase(FindExtension(out));
        chosen = ChooseSaveFile(&out, d->run->kind, "Choose the output filename...", dialog) != 0;
      } else {
        chosen = ChooseFolder(&out, "Choose the output directory...", dialog) != 0;
      }
      if (chosen) SetDlgItemTextA(dialog, kConvOutput, out.c_str());
      return TRUE;
    }
    case kConvOutputType: {
      // The menu answers from 1, with 0 for no choice. "FLC file" is the fourth item, so cmd 4
      // becomes type 3.
      int cmd = PopupAtButton(dialog, id, kConvOutputTypeNames, kConvOutputTypes, d->run->outputType);
      if (cmd > 0) {
        ReadControls(dialog, &d->state);
        ApplyOutputType(&d->state, d->run, cmd - 1);
        ApplyControls(dialog, d->state);
      }
      return TRUE;
    }
    // These boxes pass their id because a click can contradict the chosen output type; the palette
    // radio buttons below pass 0 because they can't.
    case kConvVideo: case kConvPalette: case kConvAudio: Refresh(dialog, d, id); return TRUE;
    case kConvPaletteInput: case kConvPaletteFile: Refresh(dialog, d, 0); return TRUE;
    case kConvPaletteBrowse: {
      char name[kNameBufferSize] = "";
      GetDlgItemTextA(dialog, kConvPaletteName, name, sizeof name);
      std::string chosen = name;
      // A name over kMaxNameChars is dropped and the field stays as it was.
      if (ChooseOpenFiles(2, &chosen, "Choose the input palette filename...", dialog) &&
          chosen.size() <= kMaxNameChars)
        SetDlgItemTextA(dialog, kConvPaletteName, chosen.c_str());
      return TRUE;
    }
    case 564: case 565: case 566: case 567: case 571: case 572: case 573: case 574: case 589: case 590:
      ReadControls(dialog, &d->state);
      ToggleExclusive(&d->state, id);
      ApplyControls(dialog, d->state);
      return TRUE;
    case kConvScalingType: {
      // The scaling type has no control of its own in the state; it waits in the run record until
      // BuildConverter adds it to the 'z' switch.
      int cmd = PopupAtButton(dialog, id, kScalingNames, 3, d->run->scaling);
      if (cmd > 0) d->run->scaling = cmd - 1;
      return TRUE;
    }
    // An empty switch string makes FillConverter give every control it reads its default. The
    // output type is not part of the string and stays as chosen.
    case 600: Slot().clear(); Fill(dialog, d); return TRUE;
    case 601: OpenHelpPage("con"); return TRUE;
    case 602: OpenZivoFaq(); return TRUE;
  }
  return FALSE;
}

}  // namespace

void RunZivoConvDialog(HWND owner, const std::string& selection) {
  ConvRun* run = &Kept();
  // The record is shared between runs, so a batch flag left by the last one must be cleared before
  // CheckSelection.
  run->batch = false;
  std::string input;
  if (!CheckSelection(selection, &input, &run->batch)) return;
  run->kind = 3;
  ConvDialog d{owner, run, std::string(), ControlState()};
  if (!run->batch) {
    AskTreatAsSequence(&input);
    d.output = input;
    // Turns the input name into the default output in place. This happens before the dialog opens,
    // so a name that doesn't fit ends the run early.
    if (!DefaultOutputName(d.output, 3)) {
      ShowNotice("The output name is too long.");
      return;
    }
  }
  run->input = input;
  INT_PTR result = DialogBoxParamA(Front().instance, "ZIVOCONV", owner, ConvProc, (LPARAM)&d);
  const std::string& path = Front().settings.path;
  if (result == IDOK) {
    SetCurrentDirectoryA(path.c_str());
    LaunchTool(ConverterLine(Front().toolFolder, input, d.output, Slot(), OwnerValue(owner)),
               "Zivo Converter");
  } else if (result == 620) {
    // The cd line must come first because the names in the lines after it may be relative to that
    // folder.
    std::vector<std::string> lines{BatchCdLine(path)};
    if (!run->batch) {
      lines.push_back(BatchConverterLine(input, d.output, Slot()));
    } else {
      for (const std::string& name : SelectionNames(selection)) {
        std::string out = d.output;
        // With output "D:\out" and name "clip.avi" this gives "D:\out\clip.avi". A folder ending
        // in a backslash or colon gets no extra separator.
        if (!out.empty() && out.back() != '\\' && out.back() != ':') out += '\\';
        out += name.substr(FilePartStart(name));
        // One name that doesn't fit gives up the whole job; lines are sent after the loop, so no
        // partial batch is queued.
        if (!DefaultOutputName(out, run->kind)) {
          ShowNotice("The output name is too long.");
          return;
        }
        lines.push_back(BatchConverterLine(name, StripBaseFolder(out, path), Slot()));
      }
    }
    SendBatchJob(lines);
  }
}
