// The self-playing program maker's dialog ("QEL2EXE"): its overwrite flag and target system are
// kept for the program's run.
#include "frontend/batch_link.h"
#include "frontend/choosers.h"
#include "frontend/command_lines.h"
#include "frontend/dialog_common.h"
#include "frontend/dialog_controls.h"
#include "frontend/exe_maker.h"
#include "frontend/front_state.h"
#include "frontend/help.h"
#include "frontend/launch.h"
#include "frontend/play_dialogs.h"
#include "frontend/play_fields.h"
#include "frontend/selection.h"

namespace {

// One record serves the dialog's runs. RunQel2ExeDialog sets batch, inputs, video and switches
// anew before it opens the dialog, while overwrite and target carry over, though a video run puts
// target back to 0 in FillMaker.
MakerState& Kept() {
  static MakerState m;
  return m;
}

// Lives on RunQel2ExeDialog's stack; the dialog is modal, so the pointer kept in the window stays
// good until DialogBoxParamA returns. ReadControls reads the ids present in state, so ShowState
// must fill it first.
struct MakerRun {
  HWND owner;
  MakerState* m;
  ControlState state;
};

// Starts from an empty state, so no value of an earlier fill remains. Control 100 shows for a
// video movie, 101 otherwise.
void ShowState(HWND dialog, MakerRun* r) {
  r->state = ControlState();
  FillMaker(r->m, Front().settings.path, &r->state);
  ApplyControls(dialog, r->state);
  ShowWindow(GetDlgItem(dialog, 100), r->m->video ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(dialog, 101), r->m->video ? SW_HIDE : SW_SHOW);
}

// Asks the radio buttons themselves, because the target in MakerState changes in BuildMaker and
// may lag behind what the user has just clicked. Neither button checked means 0.
int TargetShown(HWND dialog) {
  if (IsDlgButtonChecked(dialog, kMakerWin31) == BST_CHECKED) return 1;
  if (IsDlgButtonChecked(dialog, kMakerDos) == BST_CHECKED) return 2;
  return 0;
}

INT_PTR CALLBACK MakerProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  MakerRun* r = DialogRecord<MakerRun>(dialog, msg, lParam);
  // Messages that arrive before WM_INITDIALOG find no record yet and get the default handling.
  if (!r) return FALSE;
  if (msg == WM_INITDIALOG) {
    // EM_LIMITTEXT holds back typing but not text set by the program, so BuildMaker and the input
    // browse case test lengths again.
    SendDlgItemMessageA(dialog, kMakerInputs, EM_LIMITTEXT, kMakerInputChars, 0);
    SendDlgItemMessageA(dialog, kMakerOutput, EM_LIMITTEXT, kMaxNameChars, 0);
    SendDlgItemMessageA(dialog, kMakerSwitches, EM_LIMITTEXT, kMakerSwitchChars, 0);
    ShowState(dialog, r);
    CenterOnOwner(dialog, r->owner);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  int id = LOWORD(wParam);
  switch (id) {
    case kMakerCompile:
    case kMakerBatch: {
      ReadControls(dialog, &r->state);
      MakerBuild b = BuildMaker(r->state, r->m);
      // The id becomes DialogBoxParamA's result and tells RunQel2ExeDialog which button was
      // pressed. On the other outcomes the dialog stays open for correction.
      if (b == kMakerBuilt) EndDialog(dialog, id);
      else if (b == kMakerEmpty) DialogNotice(dialog, "No input video filename and/or output EXE filename chosen.");
      else DialogNotice(dialog, "The names or switches are too long for the compiler.");
      return TRUE;
    }
    case IDCANCEL:
      ReadControls(dialog, &r->state);
      // Cancel still builds, so that overwrite and target are kept for the next run; the result is
      // ignored, and overlong fields leave the record as it was.
      BuildMaker(r->state, r->m);
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    case kMakerInputBrowse: {
      ReadControls(dialog, &r->state);
      std::string names = Control(r->state, kMakerInputs).text;
      if (ChooseOpenFiles(0x80000000u | (r->m->video ? 4 : 5), &names, "Choose the input video files...", dialog)) {
        if (names.size() > kMakerInputChars) DialogNotice(dialog, "Too many files were chosen for the compiler.");
        else SetDlgItemTextA(dialog, kMakerInputs, names.c_str());
      }
      return TRUE;
    }
    case kMakerOutputBrowse: {
      ReadControls(dialog, &r->state);
      std::string out = Control(r->state, kMakerOutput).text;
      bool chosen;
      if (!r->m->batch) {
        out.erase(FindExtension(out));
        chosen = ChooseSaveFile(&out, 13, "Choose the output EXE filename...", dialog) != 0;
      } else {
        chosen = ChooseFolder(&out, "Choose the output directory...", dialog) != 0;
      }
      if (chosen) SetDlgItemTextA(dialog, kMakerOutput, out.c_str());
      return TRUE;
    }
    case kMakerList: {
      std::string line = StubListLine(Front().toolFolder, PlayerStubName(TargetShown(dialog), r->m->video),
                                      OwnerValue(dialog));
      // The length is tested first, so an overlong line is not handed to WinExec; either failure
      // gives the same notice.
      if (!CommandLineFits(line) || WinExec(line.c_str(), SW_SHOWNORMAL) <= 32)
        DialogNotice(dialog, "Error loading the player.");
      return TRUE;
    }
    case 601: OpenHelpPage("2ex"); return TRUE;
    case 602: OpenZivoFaq(); return TRUE;
  }
  return FALSE;
}

}  // namespace

void RunQel2ExeDialog(HWND owner, HINSTANCE instance, const std::string& names,
                      const std::string& switches, bool video) {
  MakerState& m = Kept();
  m.batch = false;
  if (SelectionNames(names).size() > 1) {
    int a = AskOn(owner, "You have selected multiple files, do you want to convert in them into "
                         "separate EXE files (if no, then we will convert them into one big EXE "
                         "file)?", "Batch process?", MB_YESNOCANCEL);
    if (a == IDCANCEL) return;
    m.batch = a == IDYES;
  }
  // Bars and offsets are taken out of the compiler's inputs here, while MakerBatchLines below gets
  // names as handed in.
  m.inputs = TrimAsciiBlanks(StripMarkedNumber(names, '|'));
  if (m.inputs.empty()) {
    DialogNotice(owner, kNoFileNotice);
    return;
  }
  if (m.inputs.size() > kMakerInputChars) {
    DialogNotice(owner, "Too many files are selected for the compiler.");
    return;
  }
  m.video = video;
  m.switches = TrimAsciiBlanks(switches);
  MakerRun r{owner, &m, ControlState()};
  INT_PTR result = DialogBoxParamA(instance, "QEL2EXE", owner, MakerProc, (LPARAM)&r);
  const std::string& path = Front().settings.path;
  if (result == kMakerCompile) {
    // Relative names on the tool's command line resolve against the current folder, so it is set
    // first; the batch lines begin with their own cd instead.
    SetCurrentDirectoryA(path.c_str());
    LaunchTool(MakerCommand(Front().toolFolder, m, OwnerValue(owner)), "Qel Video Compiler");
  } else if (result == kMakerBatch) {
    std::vector<std::string> lines;
    if (!MakerBatchLines(Front().toolFolder, path, names, m, &lines)) DialogNotice(owner, "The output name is too long.");
    else SendBatchJob(lines);
  }
}
