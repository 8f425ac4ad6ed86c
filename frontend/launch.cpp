/*
 * Turns a finished command line or the panel's file selection into started programs. The play,
 * analyze and info actions split the selection into names, and all but the info one probe each
 * name to pick a program or refuse it. They then build a command line and hand it to StartProgram
 * with the message for a failed start. The front end's shared state supplies the tool folder, the
 * owner window and the switch settings, one of which is replaced for the length of an advanced
 * playback dialog.
 */
#include "frontend/launch.h"

#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "frontend/command_lines.h"
#include "frontend/front_state.h"
#include "frontend/selection.h"
#include "frontend/tool_dialogs.h"

const char kNoFileNotice[] = "You haven't highlighted a file.";
const char kSingleFileNotice[] =
    "You must only highlight a single file. If you want to process all of the selected files into "
    "one output file, then create a list file first.";

void CopyToClipboard(const std::string& text) {
  if (!OpenClipboard(Front().frame)) return;
  // The clipboard takes only movable memory, and CF_TEXT needs the closing zero, hence the extra
  // byte. The old contents are emptied only once the new block is locked, so a failed allocation
  // leaves them in place.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  char* p = block ? (char*)GlobalLock(block) : nullptr;
  if (p) {
    EmptyClipboard();
    memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    // After a successful call the system owns the block and it must not be freed here; after a
    // failed one it is still ours.
    if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
  } else if (block) {
    GlobalFree(block);
  }
  CloseClipboard();
}

void LaunchTool(const std::string& command, const std::string& label) {
  if (ShowInsteadOfRun()) {
    std::string shown = WithoutOwnerSwitch(command);
    MessageBoxA(Front().frame, shown.c_str(), (label + " command:").c_str(),
                MB_OK | MB_ICONINFORMATION);
    // The copy is made once the message box is closed, and holds the same text the box showed.
    CopyToClipboard(shown);
    return;
  }
  StartProgram(command, "Error loading the " + label + ".");
}

namespace {

bool IsListFile(const std::string& selection) {
  std::string ext = SelectionExtension(selection);
  return SameTextNoCase(ext, ".LST") || SameTextNoCase(ext, ".LIST");
}

// The name given, or the dialog's selection, in the quoted form both play actions walk.
bool SelectionToPlay(const std::string* name, std::string* text) {
  std::string raw;
  if (name) raw = *name;
  else if (!ReadSelection(&raw)) return false;
  *text = QuotedSelection(raw);
  return true;
}

// Tries the "play" verb first and the file type's default verb second. ShellExecute reports
// success by a value above 32, so both results are compared as numbers.
void OpenWithShell(const std::string& name) {
  const char* folder = Front().settings.path.empty() ? nullptr : Front().settings.path.c_str();
  if ((INT_PTR)ShellExecuteA(Front().frame, "play", name.c_str(), nullptr, folder, SW_SHOWNORMAL) > 32)
    return;
  if ((INT_PTR)ShellExecuteA(Front().frame, nullptr, name.c_str(), nullptr, folder, SW_SHOWNORMAL) > 32)
    return;
  PostNotice("Error opening the file.");
}

}  // namespace

// Sorts the names by probed kind so that each player starts at most once with all its files:
// a.ziv, b.ksx and c.ziv give one Zivo player with a and c and one Kestrix player with b. Any
// other kind, kKindOldZivo included, goes to the shell during the loop, before either player
// starts.
void PlaySelection(const std::string* name) {
  std::string text;
  if (!SelectionToPlay(name, &text)) return;
  if (IsListFile(text)) {
    RunListFileDialog(Front().frame, text, false);
    return;
  }
  std::vector<std::string> video, older;
  for (const std::string& n : SelectionNames(text)) {
    ProbeResult r = ProbeAndReport(n, false);
    if (r.kind == kKindZivo) video.push_back(n);
    else if (r.kind == kKindKestrix) older.push_back(n);
    else OpenWithShell(n);
  }
  const std::string& folder = Front().toolFolder;
  int32_t owner = OwnerValue(Front().frame);
  if (!video.empty())
    StartProgram(PlayerLine(folder, kZivoPlayExe, video, owner), "Error loading the Zivo player.");
  if (!older.empty())
    StartProgram(PlayerLine(folder, kKestrPlayExe, older, owner), "Error loading the Kestrix player.");
}

// Accepts only a selection of one kind. kKindOther in the variable kind means that no name has
// been accepted yet, so the first name sets the kind and later ones must match it. One refused
// name ends the whole action.
void AdvancedPlay(const std::string* name) {
  std::string text;
  if (!SelectionToPlay(name, &text)) return;
  std::string names;
  FileKind kind = kKindOther;
  ProbeResult last;
  for (const std::string& n : SelectionNames(text)) {
    last = ProbeAndReport(n, true);
    if (last.kind == kKindOldZivo) return;   // the probe has told the user
    if (last.kind != kKindZivo && last.kind != kKindKestrix) {
      ShowNotice("Advanced playback options are only available for Zivo and Kestrix files.");
      return;
    }
    if (kind != kKindOther && last.kind != kind) {
      ShowNotice("To play multiple files at once, highlight all Zivo files or all Kestrix files.");
      return;
    }
    kind = last.kind;
    names += PlayerListEntry(n, last.program.offset);
  }
  names = TrimAsciiBlanks(names);
  // Without names kind is still kKindOther, which the slot choice below would take for Kestrix.
  if (names.empty()) {
    ShowNotice(kNoFileNotice);
    return;
  }
  // A self-playing program's stored switches fill the dialog for this run only; they never
  // reach WIN.INI.  They come from the file, so they must fit the switch buffer whole.
  std::string& slot = Front().settings.switches[kind == kKindZivo ? kZivoPlaySwitches : kKestrPlaySwitches];
  std::string kept = slot;
  // last holds the probe of the final name in the loop; a nonzero offset marks it as a
  // self-playing program.
  bool swapped = last.program.offset != 0;
  if (swapped) {
    if (last.program.switches.size() > kMaxNameChars) {
      ShowNotice("The stored switches of this self-playing program are too long to be used.");
      return;
    }
    slot = last.program.switches;
  }
  RunAdvancedPlayerDialog(Front().frame, kind, names);
  // Puts back the saved text, whatever the dialog left in the slot.
  if (swapped) slot = kept;
}

void AnalyzeFile() {
  std::string text;
  if (!ReadSelection(&text)) return;
  std::vector<std::string> names = SelectionNames(text);
  if (names.size() > 1) {
    ShowNotice(kSingleFileNotice);
    return;
  }
  if (names.empty()) {
    ShowNotice(kNoFileNotice);
    return;
  }
  // Exactly one name is left here, so names[0] is valid.
  ProbeResult r = ProbeAndReport(names[0], true);
  if (r.kind == kKindOldZivo) return;
  if (r.kind == kKindOther) {
    ShowNotice("You can only analyze Zivo or Kestrix video files.");
    return;
  }
  StartProgram(AnalyzerLine(Front().toolFolder, names[0], r.program.offset), "Error loading QelAna.");
}

void ShowFileInfo() {
  std::string text;
  if (!ReadSelection(&text)) return;
  std::vector<std::string> names = SelectionNames(text);
  if (names.empty()) {
    ShowNotice(kNoFileNotice);
    return;
  }
  // Starts one info program for each name. The first failed start ends the loop, so a tool that
  // cannot be loaded is not tried again for every remaining file.
  for (const std::string& n : names)
    if (!StartProgram(FileInfoLine(Front().toolFolder, n, OwnerValue(Front().frame)),
                      "Error loading QelInfo."))
      return;
}

void ShowSystemInfo() {
  StartProgram(SystemInfoLine(Front().toolFolder, OwnerValue(Front().frame)),
               "Error loading Qel system info.");
}
