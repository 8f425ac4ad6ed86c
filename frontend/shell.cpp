/*
 * Runs the front end as a hooked file-open dialog: the settings are read, the dialog runs, and the
 * settings are written when it has closed. The hook prepares the panel once, subclasses the frame
 * around it and turns button clicks into tool dialogs. Playing the selection, opening the start-up
 * file and the version check are posted to the panel as private messages, so that they run after
 * the dialog's own notification has returned. The handlers share the state behind Front(), whose
 * frame and panel handles are set in SetUpPanel.
 */
#include "frontend/shell.h"

#include <windows.h>
#include <commdlg.h>

#include <string>

#include "frontend/batch_link.h"
#include "frontend/choosers.h"
#include "frontend/command_lines.h"
#include "frontend/front_state.h"
#include "frontend/help.h"
#include "frontend/hint_file.h"
#include "frontend/launch.h"
#include "frontend/selection.h"
#include "frontend/tool_dialogs.h"

// Descriptions and pattern lists as the suite has always had them (they do not match exactly).
const char kMediaFilter[] =
    "All media files (*.ziv;*.ksx;*.wav;*.avi;*.mov;*.qt*;*.lst;*.flc;*.fli;*.bmp;*.gif;*.psd;"
    "*.tga;*.pcx;*.tif*;*.sgi;*.png;*.pic*;*.jpg;*.jpeg;*.dv*;*.mpg;*.mpeg;*.rla;*.swf;*.mp3;*.raw)\0"
    "*.ziv;*.ksx;*.wav;*.mp3;*.avi;*.mov;*.qt*;*.flc;*.fli;*.bmp;*.gif;*.psd;*.tga;*.pcx;*.tif*;"
    "*.lst;*.list;*.sgi;*.png;*.pic*;*.jpg;*.jpeg;*.dv*;*.mpg;*.mpeg;*.rla;*.swf;*.exe;*.avs;"
    "*.qlst;*.raw;\0"
    "All graphics files (*.ziv;*.ksx;*.avi;*.mov;*.qt*;*.lst;*.flc;*.fli;*.bmp;*.gif;*.psd;*.tga;"
    "*.pcx;*.tif*;*.sgi;*.png;*.pic*;*.jpg;*.jpeg;*.dv*;*.mpg;*.mpeg;*.rla;*.swf)\0"
    "*.ziv;*.ksx;*.avi;*.mov;*.qt*;*.flc;*.fli;*.bmp;*.gif;*.psd;*.tga;*.pcx;*.tif*;*.sgi;*.png;"
    "*.lst;*.list;*.pic*;*.jpg;*.jpeg;*.dv*;*.mpg;*.mpeg;*.rla;*.swf;*.exe;\0"
    "All sound files (*.ziv;*.ksx;*.wav;*.mp3;*.avi;*.mov;*.qt*;*.lst;*.Dv*;*.raw)\0"
    "*.ziv;*.ksx;*.wav;*.mp3;*.avi;*.mov;*.qt*;*.lst;*.list;*.Dv*;*.raw;*.exe\0"
    "Zivo files (*.ziv)\0*.ziv;*.exe\0"
    "Kestrix files (*.ksx)\0*.ksx;*.exe\0"
    "All files (*.*)\0*.*\0";


namespace {

constexpr DWORD kBrowserFlags = 0x00A81A64;
// Set before the dialog exists; SetUpPanel posts the notice once there is a panel.
bool startupTooLong = false;

// Takes the measures behind the frame's minimum width. If a control cannot be measured yet,
// nothing is marked and a later call tries again. The inset is four times the gap between the left
// edges of the box and the button: a gap of 8 pixels gives 32.
void MeasurePanel() {
  FrontState& s = Front();
  if (s.panelMeasured || !s.panel) return;
  RECT box, button;
  if (!GetWindowRect(GetDlgItem(s.panel, kIdPanelBox), &box) ||
      !GetWindowRect(GetDlgItem(s.panel, kIdZivo), &button))
    return;
  s.boxWidth = box.right - box.left;
  s.buttonInset = (button.left - box.left) * 4;
  s.panelMeasured = true;
}

// GetMenuState gives -1 for a command the menu does not hold, so an item already there is not
// added twice.
void InsertMissing(HMENU menu, UINT position, UINT command, const char* text) {
  if (GetMenuState(menu, command, MF_BYCOMMAND) == (UINT)-1)
    InsertMenuA(menu, position, MF_BYPOSITION | MF_STRING, command, text);
}

// The current placement is fetched first so that the show state and the minimized and maximized
// positions keep their values; only the normal rectangle is replaced.
void RestorePlacement() {
  FrontState& s = Front();
  WINDOWPLACEMENT p;
  p.length = sizeof p;
  GetWindowPlacement(s.frame, &p);
  RECT& r = p.rcNormalPosition;
  const FrontSettings& set = s.settings;
  // A stored size counts only for a sizable frame and when both parts are nonzero, so the defaults
  // of 0 keep the dialog's own size. With x and y at 100, a frame of 600 by 400 gets the rectangle
  // 100, 100, 700, 500.
  if (s.resizable && set.w != 0 && set.h != 0) {
    r = {set.x, set.y, set.x + set.w, set.y + set.h};
  } else {
    LONG w = r.right - r.left, h = r.bottom - r.top;
    r = {set.x, set.y, set.x + w, set.y + h};
  }
  // Must come before the inset is halved below: a first measurement after that would put the full
  // inset back.
  MeasurePanel();
  if (s.resizable) {
    SetWindowPlacement(s.frame, &p);
    return;
  }
  // A frame without a sizing border is placed through one for the moment, so that the
  // placement takes the size as given.
  LONG style = GetWindowLongA(s.frame, GWL_STYLE);
  HMENU menu = GetSystemMenu(s.frame, FALSE);
  SetWindowLongA(s.frame, GWL_STYLE, style | WS_THICKFRAME);
  // Inserted and deleted by the same position, so nothing may go into the menu ahead of it in
  // between.
  InsertMenuA(menu, 2, MF_BYPOSITION | MF_STRING, SC_SIZE, "&Size");
  // A fixed frame uses half the inset, 32 becoming 16. This is done before the placement, which
  // can ask for the minimum width.
  s.buttonInset /= 2;
  SetWindowPlacement(s.frame, &p);
  SetWindowLongA(s.frame, GWL_STYLE, style);
  DeleteMenu(menu, 2, MF_BYPOSITION);
}

// Stands in front of the dialog's own procedure, which still receives every message except the
// WM_SIZE of a minimized frame.
LRESULT CALLBACK FrameSubclassProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  FrontState& s = Front();
  switch (msg) {
    case WM_DESTROY: {
      // Read while the window still exists; RunFrontEnd writes the values after the dialog has
      // returned. The normal rectangle is used so that a frame closed while maximized or minimized
      // is stored with its restored size.
      WINDOWPLACEMENT p;
      p.length = sizeof p;
      if (GetWindowPlacement(w, &p)) {
        s.settings.x = p.rcNormalPosition.left;
        s.settings.y = p.rcNormalPosition.top;
        s.settings.w = p.rcNormalPosition.right - p.rcNormalPosition.left;
        s.settings.h = p.rcNormalPosition.bottom - p.rcNormalPosition.top;
      }
      break;
    }
    case WM_SIZE:
      // Kept from the dialog's procedure, which would otherwise be told of a client area of no
      // size.
      if (wp == SIZE_MINIMIZED) return 0;
      break;
    case WM_SHOWWINDOW:
      if (s.placementPending && s.setUpDone) {
        // Cleared before the call, so that a show message arriving during the placement does not
        // start it again and halve the inset twice.
        s.placementPending = false;
        RestorePlacement();
      }
      break;
    case WM_GETMINMAXINFO: {
      MeasurePanel();
      // The dialog fills in its limits first; a width set before this call could be overwritten by
      // it.
      LRESULT r = CallWindowProcA(s.frameProc, w, msg, wp, lp);
      if (s.panelMeasured) ((MINMAXINFO*)lp)->ptMinTrackSize.x = s.boxWidth + s.buttonInset;
      return r;
    }
  }
  return CallWindowProcA(s.frameProc, w, msg, wp, lp);
}

// The panel's one-time set-up, on its first show (or when the dialog reports it is ready,
// whichever comes first).
void SetUpPanel(HWND panel) {
  FrontState& s = Front();
  // Two notifications lead here. A second pass would store FrameSubclassProc as its own
  // predecessor, and it would then call itself without end.
  if (s.setUpDone) return;
  s.panel = panel;
  // The hook's window is a child of the dialog; the title bar and the system menu belong to the
  // parent.
  s.frame = GetParent(panel);
  HICON zivo = LoadIconA(s.instance, "QELVID"), kestr = LoadIconA(s.instance, "KSXVID");
  SendDlgItemMessageA(panel, kIdZivo, BM_SETIMAGE, IMAGE_ICON, (LPARAM)zivo);
  SendDlgItemMessageA(panel, kIdKestr, BM_SETIMAGE, IMAGE_ICON, (LPARAM)kestr);
  SetClassLongPtrA(s.frame, GCLP_HICON, (LONG_PTR)zivo);
  // Whether the frame can be sized is its sizing border (the system menu's item count differs
  // between systems).
  LONG style = GetWindowLongA(s.frame, GWL_STYLE);
  HMENU menu = GetSystemMenu(s.frame, FALSE);
  s.resizable = (style & WS_THICKFRAME) != 0;
  // The positions below count on this item being at 0. With Move and Size after it, Minimize goes
  // to 3; in a menu without Size it goes to 2.
  InsertMissing(menu, 0, SC_RESTORE, "&Restore");
  if (s.resizable) {
    InsertMissing(menu, 3, SC_MINIMIZE, "Mi&nimize");
    InsertMissing(menu, 4, SC_MAXIMIZE, "Ma&ximize");
    style |= WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  } else {
    InsertMissing(menu, 2, SC_MINIMIZE, "Mi&nimize");
    style = (style & ~WS_MAXIMIZEBOX) | WS_MINIMIZEBOX;
  }
  SetWindowLongA(s.frame, GWL_STYLE, style);
  // A changed style bit does not show until Windows recalculates the frame, which SWP_FRAMECHANGED
  // asks for.
  SetWindowPos(s.frame, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageA(s.frame, CDM_SETCONTROLTEXT, IDOK, (LPARAM) "&Play");
  SendMessageA(s.frame, CDM_SETCONTROLTEXT, IDCANCEL, (LPARAM) "Close");
  s.frameProc = (WNDPROC)SetWindowLongPtrA(s.frame, GWLP_WNDPROC, (LONG_PTR)FrameSubclassProc);
  s.setUpDone = true;
  // Once, not on every show: a hidden and shown panel must not open the start-up file again.
  if (startupTooLong) PostNotice("The file name given to Qelsuite is too long to be opened.");
  // Posted, not called, so that the dialog finishes its start before another window opens; the
  // version check is queued behind it.
  if (!s.startupFile.empty()) PostMessageA(panel, kMsgOpenStartupFile, 0, 0);
  PostMessageA(panel, kMsgVersionCheck, 0, 0);
}

// Also before the set-up: the dialog reports its first folder before it is ready.
void FolderChanged(HWND panel) {
  FrontState& s = Front();
  char folder[MAX_PATH + 1];
  // The result counts the terminator and is negative on an error. A folder that is refused leaves
  // settings.path, and with it the stored folder, as it was.
  LRESULT n = SendMessageA(GetParent(panel), CDM_GETFOLDERPATH, sizeof folder, (LPARAM)folder);
  if (n > 0 && n <= (LRESULT)kNameBufferSize) {
    s.settings.path = folder;
    return;
  }
  PostNotice("This folder's path is too long for the tools; they keep working in the folder before.");
}

// A list opens in its editor and is not played. Case is ignored, so "show.Lst" counts as a list.
void OpenStartupFile() {
  FrontState& s = Front();
  std::string ext = SelectionExtension(s.startupFile);
  if (SameTextNoCase(ext, ".LST") || SameTextNoCase(ext, ".LIST"))
    RunListFileDialog(s.frame, s.startupFile, false);
  else
    AdvancedPlay(&s.startupFile);
}

// Commands that are handed the selection run only when ReadSelection succeeds. AdvancedPlay gets a
// null pointer here, whereas OpenStartupFile passes it a name.
void PanelCommand(int id) {
  FrontState& s = Front();
  std::string sel;
  switch (id) {
    case kIdZivo:
      if (ReadSelection(&sel)) RunZivoCompDialog(s.frame, sel);
      break;
    case kIdKestr:
      if (ReadSelection(&sel)) RunKestrCompDialog(s.frame, sel);
      break;
    case kIdAdvancedPlay: AdvancedPlay(nullptr); break;
    case kIdMix: RunMixerChoice(s.frame); break;
    case kIdConvert:
      if (ReadSelection(&sel)) RunZivoConvDialog(s.frame, sel);
      break;
    case kIdAnalyze: AnalyzeFile(); break;
    case kIdListFiles:
      if (ReadSelection(&sel)) RunListFileDialog(s.frame, sel, false);
      break;
    case kIdFileInfo: ShowFileInfo(); break;
    case kIdSystemInfo: ShowSystemInfo(); break;
    case kIdBatch:
      if (ReadSelection(&sel)) OpenBatchEditor(sel);
      break;
    case kIdNewVersion: AskNewVersion(); break;
    case kIdHelp: OpenHelpPage("lp2"); break;
    case kIdFaq: OpenZivoFaq(); break;
    case kIdAbout:
    case kIdAbout0: ShowAboutBox(); break;
  }
}

// Returning 0 lets the dialog go on with its own handling. The one return of 1 belongs to
// CDN_FILEOK and works together with DWLP_MSGRESULT: both are needed to keep the dialog open.
UINT_PTR CALLBACK BrowserHookProc(HWND panel, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SHOWWINDOW:
      if (wp) SetUpPanel(panel);
      return 0;
    case WM_NOTIFY: {
      const OFNOTIFYA* n = (const OFNOTIFYA*)lp;
      if (n->hdr.code == CDN_INITDONE) {
        SetUpPanel(panel);
      } else if (n->hdr.code == CDN_FILEOK) {
        // Play never closes the window: the dialog is told no, and the selection is played
        // once this notification has returned.
        SetWindowLongPtrA(panel, DWLP_MSGRESULT, 1);
        PostMessageA(panel, kMsgPlaySelection, 0, 0);
        return 1;
      } else if (n->hdr.code == CDN_FOLDERCHANGE) {
        FolderChanged(panel);
      }
      return 0;
    }
    case WM_COMMAND:
      // Clicks before the set-up are dropped, because PanelCommand passes on the frame handle that
      // is set there.
      if (HIWORD(wp) == BN_CLICKED && Front().setUpDone) PanelCommand(LOWORD(wp));
      return 0;
    case kMsgShowNotice: ShowPostedNotice(lp); return 0;
    case kMsgPlaySelection: PlaySelection(nullptr); return 0;
    case kMsgOpenStartupFile: OpenStartupFile(); return 0;
    case kMsgVersionCheck: CheckForNewVersion(); return 0;
  }
  return 0;
}

std::string ModuleFolder() {
  char name[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(nullptr, name, sizeof name);
  // A cut name is reported by a length equal to the buffer size, so both failure and truncation
  // give an empty folder instead of a wrong one.
  if (n == 0 || n >= sizeof name) return "";
  std::string path(name, n);
  return path.substr(0, FilePartStart(path));
}

}  // namespace

int RunFrontEnd(HINSTANCE instance, const char* commandLine) {
  FrontState& s = Front();
  s.instance = instance;
  s.waitCursor = LoadCursorA(nullptr, (LPCSTR)IDC_WAIT);
  s.toolFolder = ModuleFolder();
  // The start-up name is taken whole or not at all: a name cut to the buffer would open
  // another file.
  // Trimmed of ASCII blanks only: a name's last letter may be a byte from 0x80 on.
  std::string line = commandLine ? commandLine : "";
  if (line.size() <= kMaxSelectionChars) {
    std::string text = TrimAsciiBlanks(line);
    // One enclosing pair of quotes is left out of the count but kept in startupFile, so a quoted
    // name of exactly kMaxPathChars still fits.
    std::string bare = text;
    if (bare.size() >= 2 && bare.front() == '"' && bare.back() == '"') bare = bare.substr(1, bare.size() - 2);
    if (bare.size() <= kMaxPathChars) s.startupFile = text;
    else startupTooLong = true;
  } else {
    startupTooLong = true;
  }
  ReadSettings(&s.settings);
  SweepHintFiles();   // the compressors' hint files of earlier runs, older than a day

  // The zeros matter: Windows takes the buffer's first content as the initial file name.
  std::string file(kSelectionBufferSize, '\0');
  OPENFILENAMEA ofn;
  memset(&ofn, 0, sizeof ofn);
  ofn.lStructSize = sizeof ofn;
  ofn.hInstance = instance;
  ofn.lpstrFilter = kMediaFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = &file[0];
  ofn.nMaxFile = (DWORD)file.size();
  // With no stored folder the null pointer leaves the choice to Windows.
  ofn.lpstrInitialDir = s.settings.path.empty() ? nullptr : s.settings.path.c_str();
  ofn.lpstrTitle = "Qelsuite";
  ofn.lpstrDefExt = "ziv";
  ofn.lpfnHook = BrowserHookProc;
  ofn.lpTemplateName = "QELVID";
  ofn.Flags = kBrowserFlags;
  GetOpenFileNameA(&ofn);   // whatever it returns, the settings are written
  WriteSettings(s.settings);
  return 0;
}
