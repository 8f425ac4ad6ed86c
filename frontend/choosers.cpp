/*
 * Turns a user's selection into names the tools can use, asking where a choice is needed. The
 * sequence questions replace a name only after a Yes. The open, save and folder choosers share one
 * order: show the system dialog, call BackToPath whether or not it succeeded, then write the
 * caller's string only on success.
 */
#include "frontend/choosers.h"

#include <windows.h>
#include <commdlg.h>
#include <cderr.h>
#include <shlobj.h>

#include "frontend/front_state.h"
#include "frontend/launch.h"
#include "frontend/output_name.h"
#include "frontend/selection.h"
#include "frontend/sequence.h"

namespace {

// Sharing both reading and writing keeps this probe from failing merely because another program
// has the file open for writing. The sequence detectors call it to test names.
bool FileCanBeOpened(const std::string& name) {
  HANDLE h = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

// Choosers change the current folder as the user browses; the tools and the relative names
// expect the browsed folder.
void BackToPath() {
  if (!Front().settings.path.empty()) SetCurrentDirectoryA(Front().settings.path.c_str());
}

int Ask(const std::string& text, const char* caption, UINT buttons) {
  return MessageBoxA(Front().frame, text.c_str(), caption, buttons | MB_ICONQUESTION);
}

}  // namespace

int CheckSelection(const std::string& selection, std::string* first, bool* batch) {
  std::vector<std::string> names = SelectionNames(selection);
  *first = names.empty() ? "" : names[0];
  if (names.size() > 1) {
    // *batch is written only on Yes, so the caller must set it to false first. No falls through to
    // the single-file notice, while Cancel returns 0 silently; *first is already filled in by
    // then.
    if (batch) {
      int a = Ask("You have selected multiple files, do you want to batch process them one by one "
                  "into separate output files?",
                  "Batch process?", MB_YESNOCANCEL);
      if (a == IDYES) {
        *batch = true;
        return 1;
      }
      if (a == IDCANCEL) return 0;
    }
    ShowNotice(kSingleFileNotice);
    return 0;
  }
  if (first->empty()) {
    ShowNotice(kNoFileNotice);
    return 0;
  }
  return 1;
}

void AskTreatAsSequence(std::string* name) {
  HCURSOR was = SetCursor(Front().waitCursor);
  SequenceFound found;
  bool is = DetectSequence(*name, FileCanBeOpened, &found);
  SetCursor(was);
  if (!is || found.pattern.size() > kMaxNameChars) return;
  if (Ask(SequenceQuestion(*name, found), kSequenceCaption, MB_YESNO) == IDYES) *name = found.pattern;
}

bool AskTreatAsListSequence(std::string* name, const std::vector<std::string>& others,
                            std::vector<size_t>* members) {
  HCURSOR was = SetCursor(Front().waitCursor);
  SequenceFound found;
  // members is handed over before the user has answered, so its contents count only when this
  // function returns true.
  bool is = DetectListSequence(*name, FileCanBeOpened, others, &found, members);
  SetCursor(was);
  if (!is || found.pattern.size() > kMaxNameChars) return false;
  if (Ask(SequenceQuestion(*name, found), kSequenceCaption, MB_YESNO) != IDYES) return false;
  *name = found.pattern;
  return true;
}

int ChooseSaveFile(std::string* name, int kind, const char* title, HWND owner) {
  std::string start = *name;
  if (!SaveChooserName(start, kind)) {
    ShowNotice("The output name is too long.");
    return 0;
  }
  char file[kNameBufferSize];
  // size() + 1 copies the terminator too; the copy relies on SaveChooserName having refused a name
  // too long for the buffer.
  memcpy(file, start.c_str(), start.size() + 1);
  std::string filter = SaveFilter(kind);
  OPENFILENAMEA ofn;
  memset(&ofn, 0, sizeof ofn);
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = Front().settings.path.empty() ? nullptr : Front().settings.path.c_str();
  ofn.lpstrTitle = title;
  ofn.Flags = 0x00A8080E;
  ofn.lpstrDefExt = kOutputKindTable[kind].extension;
  BOOL ok = GetSaveFileNameA(&ofn);
  BackToPath();
  if (!ok) return 0;
  *name = file;
  return 1;
}

int ChooseOpenFiles(uint32_t mode, std::string* names, const char* title, HWND owner) {
  std::vector<char> buffer(8192, 0);
  OPENFILENAMEA ofn;
  memset(&ofn, 0, sizeof ofn);
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.hInstance = Front().instance;
  ofn.lpstrFilter = kMediaFilter;
  // Bit 31 is masked off here and tested for the flags below: mode 0x80000003 gives filter 3 with
  // multiple selection, plain 3 the same filter for one file.
  ofn.nFilterIndex = mode & 0x7FFFFFFF;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = (DWORD)buffer.size();
  ofn.lpstrInitialDir = Front().settings.path.empty() ? nullptr : Front().settings.path.c_str();
  ofn.lpstrTitle = title;
  ofn.lpstrDefExt = "ziv";
  ofn.Flags = 0x00A81804 | ((mode & 0x80000000u) ? OFN_ALLOWMULTISELECT : 0);
  BOOL ok = GetOpenFileNameA(&ofn);
  // Fetched before BackToPath makes further system calls. Zero with ok false is a plain cancel,
  // which gets no notice.
  DWORD error = ok ? 0 : CommDlgExtendedError();
  BackToPath();
  if (error == FNERR_BUFFERTOOSMALL) {
    ShowNotice("Too many files are selected at once. Select fewer files, or make a list file of them.");
    return 0;
  }
  if (!ok) return 0;
  // With several files the dialog puts a zero after the folder, with one a separator. For
  // "C:\in\a.avi" nFileOffset is 6 and buffer[5] is a backslash, so it is one name; for "C:\in",
  // zero, "a.avi", buffer[5] is zero and the names are joined.
  if (ofn.nFileOffset > 0 && buffer[ofn.nFileOffset - 1] != 0)
    *names = StripBaseFolder(buffer.data(), Front().settings.path);
  else
    *names = JoinChosenNames(buffer.data(), buffer.size(), Front().settings.path);
  return 1;
}

int ChooseFolder(std::string* path, const char* title, HWND owner) {
  char display[MAX_PATH] = "";
  BROWSEINFOA bi;
  memset(&bi, 0, sizeof bi);
  bi.hwndOwner = owner;
  bi.pszDisplayName = display;
  bi.lpszTitle = title;
  LPITEMIDLIST item = SHBrowseForFolderA(&bi);
  BackToPath();
  if (!item) return 0;
  char folder[MAX_PATH] = "";
  BOOL ok = SHGetPathFromIDListA(item, folder);
  // The item list is the caller's to free, and this happens before ok is tested, so a choice
  // without a file system path does not leak it.
  CoTaskMemFree(item);
  if (!ok) return 0;
  *path = folder;
  return 1;
}
