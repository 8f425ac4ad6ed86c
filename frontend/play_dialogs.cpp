/*
 * Runs one modal dialog procedure for both advanced players, with a flag choosing the combo lists,
 * the fill and build routines, the program and the help. The switch string in the settings is the
 * lasting copy: Fill turns it into control values, and Build reads the controls back into it. Each
 * action that uses the switches calls Build first and then takes the stored string, so a failed
 * build stops the launch, the quick play setting and the program maker.
 */
#include "frontend/play_dialogs.h"

#include "frontend/command_lines.h"
#include "frontend/dialog_common.h"
#include "frontend/dialog_controls.h"
#include "frontend/front_state.h"
#include "frontend/help.h"
#include "frontend/launch.h"
#include "frontend/play_fields.h"
#include "frontend/tool_dialogs.h"

namespace {

// Lives on RunPlayer's stack and reaches the procedure through the dialog's creation parameter.
// The state is scratch space between the controls and the switch string.
struct PlayerRun {
  bool video;
  HWND owner;
  std::string names;
  ControlState state;
};

std::string& Slot(const PlayerRun& r) {
  return Front().settings.switches[r.video ? kZivoPlaySwitches : kKestrPlaySwitches];
}

// Starts from an empty state so that nothing from an earlier fill or read survives into the
// controls.
void Fill(HWND dialog, PlayerRun* r) {
  r->state = ControlState();
  if (r->video) FillZivoPlay(Slot(*r), &r->state);
  else FillKestrPlay(Slot(*r), &r->state);
  ApplyControls(dialog, r->state);
}

// The build is stored when it fits what WIN.INI gives back; false (with the notice) when not.
bool Build(HWND dialog, PlayerRun* r) {
  ReadControls(dialog, &r->state);
  std::string built = r->video ? BuildZivoPlay(r->state) : BuildKestrPlay(r->state);
  if (StoreSwitches(built, true, true, &Slot(*r)) == kBuildTooLong) {
    DialogNotice(dialog, kSwitchesTooLongNotice);
    return false;
  }
  return true;
}

// Does not end the dialog, so the user can change settings and start the player again.
void Start(HWND dialog, PlayerRun* r) {
  if (!Build(dialog, r)) return;
  std::string line = AdvancedPlayerLine(Front().toolFolder, r->video ? kZivoPlayExe : kKestrPlayExe,
                                        r->names, Slot(*r), OwnerValue(r->owner));
  LaunchTool(line, r->video ? "Zivo Player" : "Kestrix Player");
}

INT_PTR CALLBACK PlayerProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Messages such as WM_SETFONT arrive before WM_INITDIALOG brings the record, so a null record
  // has to be tolerated.
  PlayerRun* r = DialogRecord<PlayerRun>(dialog, msg, lParam);
  if (!r) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: {
      CenterOnOwner(dialog, r->owner);
      const ComboList* combos = r->video ? kZivoPlayCombos : kKestrPlayCombos;
      // These are the lengths of the two combo arrays and must change along with them.
      int n = r->video ? 4 : 5;
      // The items go in before Fill runs, because a combo box can only select an index that
      // already exists.
      for (int i = 0; i < n; i++) AddComboItems(dialog, combos[i].id, combos[i].items, combos[i].count);
      if (r->video) {
        RECT box;
        GetWindowRect(GetDlgItem(dialog, 510), &box);
        // Widens only the dropped list, to one and a half times the box: a box 100 pixels wide
        // drops a list of 150.
        SendDlgItemMessageA(dialog, 510, CB_SETDROPPEDWIDTH, (box.right - box.left) * 3 / 2, 0);
      }
      SetWindowTextA(dialog, PlayerCaption(r->video, r->names).c_str());
      Fill(dialog, r);
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      switch (id) {
        case IDOK: Start(dialog, r); return TRUE;
        // Closing also saves the settings. The result of Build is ignored, so the dialog closes
        // even after the too-long notice.
        case IDCANCEL: Build(dialog, r); EndDialog(dialog, IDCANCEL); return TRUE;
        // Each of these boxes governs the field with the next id: 500 enables 501, and 502 enables
        // 503.
        case 500: case 502:
          EnableWindow(GetDlgItem(dialog, id + 1), IsDlgButtonChecked(dialog, id) == BST_CHECKED);
          return TRUE;
        case 509:
          // The depth list matters only with a full-screen mode. Index 0 means no mode and
          // CB_GETCURSEL gives -1 for no selection, so both disable it.
          if (r->video && code == CBN_SELCHANGE)
            EnableWindow(GetDlgItem(dialog, 510), SendDlgItemMessageA(dialog, 509, CB_GETCURSEL, 0, 0) > 0);
          return TRUE;
        case 600:
          // Filling from an empty string is what produces the defaults, so the slot must be
          // cleared before Fill.
          Slot(*r).clear();
          CheckDlgButton(dialog, 527, BST_UNCHECKED);
          CheckDlgButton(dialog, 528, BST_UNCHECKED);
          Fill(dialog, r);
          return TRUE;
        case 604:
          if (AskOn(dialog, "Do you want to use the current settings as the quick play (Explorer "
                            "double-click) settings?", "Set the quick options...", MB_YESNO) == IDYES) {
            if (Build(dialog, r))
              WriteProfileStringA(kSettingsSection, r->video ? "ZivoQuickPlay" : "KestrQuickPlay",
                                Slot(*r).c_str());
          }
          return TRUE;
        case 601:
          if (Build(dialog, r)) RunQel2ExeDialog(dialog, Front().instance, r->names, Slot(*r), r->video);
          return TRUE;
        case 602: OpenHelpPage(r->video ? "zap" : "kap"); return TRUE;
        case 603: if (r->video) OpenZivoFaq(); else OpenKestrFaq(); return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

void RunPlayer(HWND owner, const std::string& names, HINSTANCE instance, bool video) {
  PlayerRun r{video, owner, names, ControlState()};
  // DialogBoxParamA returns only when the dialog has ended, which keeps the pointer to the local
  // record valid for the procedure.
  DialogBoxParamA(instance, video ? "ZIVOPLAY" : "KSXPLAY", owner, PlayerProc, (LPARAM)&r);
}

}  // namespace

void RunZivoPlayDialog(HWND owner, const std::string& names, HINSTANCE instance) {
  RunPlayer(owner, names, instance, true);
}

void RunKestrPlayDialog(HWND owner, const std::string& names, HINSTANCE instance) {
  RunPlayer(owner, names, instance, false);
}

// Only kKindKestrix opens the Kestrix player; any other kind, including one not recognised, opens
// the Zivo player.
void RunAdvancedPlayerDialog(HWND owner, FileKind kind, const std::string& names) {
  RunPlayer(owner, names, Front().instance, kind != kKindKestrix);
}
