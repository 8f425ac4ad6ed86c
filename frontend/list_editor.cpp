// The list-file editor ("LISTFILE") over the list model.  The list box shows the model's
// entries; while the dialog itself writes the three fields their change notifications are not
// edits.
#include <algorithm>

#include "frontend/choosers.h"
#include "frontend/command_lines.h"
#include "frontend/dialog_common.h"
#include "frontend/dialog_controls.h"
#include "frontend/front_state.h"
#include "frontend/help.h"
#include "frontend/list_model.h"
#include "frontend/selection.h"
#include "frontend/tool_dialogs.h"
#include "include/qelutil.h"

namespace {

enum { kListBox = 300, kStart = 500, kEnd = 501, kLoops = 502 };

// Lives on the stack of RunListFileDialog and reaches the window procedure through the dialog's
// creation parameter.
struct ListDialog {
  HWND owner;
  std::string selection;
  ListModel m;
  // Above zero while ShowSwitches writes the fields; ListProc then ignores their change notices.
  int updating = 0;
};

// LB_GETCURSEL gives -1 (LB_ERR) when nothing is selected, and the list commands take that as no
// selection.
int Selected(HWND dialog) { return (int)SendDlgItemMessageA(dialog, kListBox, LB_GETCURSEL, 0, 0); }

// Refills the box in model order. A row number in the box is used directly as an index into
// entries, so the box must not sort its contents.
void ShowEntries(HWND dialog, ListDialog* d, int select) {
  HWND box = GetDlgItem(dialog, kListBox);
  SendMessageA(box, LB_RESETCONTENT, 0, 0);
  for (const std::string& e : d->m.entries) SendMessageA(box, LB_ADDSTRING, 0, (LPARAM)e.c_str());
  SendMessageA(box, LB_SETCURSEL, select, 0);
}

void ShowSwitches(HWND dialog, ListDialog* d) {
  int i = Selected(dialog);
  std::string e = (i >= 0 && (size_t)i < d->m.entries.size()) ? d->m.entries[i] : std::string();
  // Setting a field's text sends EN_CHANGE before the call returns. Unguarded, writing the start
  // field would store the previous entry's end and loop texts in the newly selected entry.
  d->updating++;
  SetDlgItemTextA(dialog, kStart, EntryValue(e, 'S').c_str());
  SetDlgItemTextA(dialog, kEnd, EntryValue(e, 'E').c_str());
  SetDlgItemTextA(dialog, kLoops, EntryValue(e, 'L').c_str());
  d->updating--;
}

std::string FieldText(HWND dialog, int id) {
  char text[kListFieldChars + 1] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// Runs on each change of a field and rebuilds the selected entry from all three texts. It does
// nothing without a selection, so typing in an empty list is not stored.
void EditField(HWND dialog, ListDialog* d) {
  int i = Selected(dialog);
  if (i < 0 || (size_t)i >= d->m.entries.size()) return;
  d->m.entries[i] = EditedEntry(d->m.entries[i], FieldText(dialog, kStart), FieldText(dialog, kEnd),
                                FieldText(dialog, kLoops));
  HWND box = GetDlgItem(dialog, kListBox);
  // A list box row cannot be changed in place, so it is deleted and inserted again at the same
  // index, which loses the selection. LB_SETCURSEL sends no LBN_SELCHANGE, so the field being
  // typed in is not rewritten.
  SendMessageA(box, LB_DELETESTRING, i, 0);
  SendMessageA(box, LB_INSERTSTRING, i, (LPARAM)d->m.entries[i].c_str());
  SendMessageA(box, LB_SETCURSEL, i, 0);
  d->m.changed = true;
}

bool ReadWholeFile(const std::string& name, std::string* bytes) {
  QelFileHandle* f = QelFileOpen(1024, name.c_str(), QELFILE_READ);
  if (!f) return false;
  char chunk[1024];
  uint32_t n;
  while ((n = QelFileGetNB(f, chunk, sizeof chunk)) > 0) bytes->append(chunk, n);
  QelFileClose(f);
  return true;
}

// Fills the model from the selection. The first name after sorting decides: a list file is read,
// while other names make a new list based on the current directory. Fewer than three names keep
// the order they were selected in.
void Open(HWND dialog, ListDialog* d) {
  std::string sorted = SortSelection(d->selection, 3);
  std::vector<std::string> names = SelectionNames(sorted);
  if (names.empty()) return;
  if (!IsListFileName(names[0])) {
    char here[MAX_PATH + 1] = "";
    GetCurrentDirectoryA(sizeof here, here);
    d->m.folder = here;
    // The current directory ends in a backslash only at a drive's root. The model joins folder and
    // name directly, so the backslash is added elsewhere: C:\V becomes C:\V\.
    if (d->m.folder.empty() || d->m.folder.back() != '\\') d->m.folder += '\\';
    NewListFromNames(names, AskTreatAsListSequence, &d->m);
  } else {
    char full[MAX_PATH + 1];
    DWORD n = GetFullPathNameA(names[0].c_str(), sizeof full, full, nullptr);
    std::string bytes;
    // A result as large as the buffer or larger means the path did not fit. In every failing case
    // the name stays empty and the editor shows an untitled list.
    if (n == 0 || n >= sizeof full || n > kMaxNameChars || !ReadWholeFile(full, &bytes)) {
      d->m.name.clear();
    } else {
      d->m.name = full;
      // The folder must be set before the text is read, because ReadListText strips it from each
      // line.
      d->m.folder = d->m.name.substr(0, FilePartStart(d->m.name));
      ReadListText(bytes, &d->m);
    }
  }
  SetWindowTextA(dialog, ListCaption(d->m).c_str());
}

bool Save(HWND dialog, ListDialog* d) {
  size_t longest = 0;
  std::string bytes = ListFileBytes(d->m, &longest);
  // Asked before the file is created, so that No leaves the file on disk as it was. The length
  // compared includes the folder that is added on writing.
  if (longest > kListReaderLineMax &&
      AskOn(dialog, "Some entries of this list are longer than the media tools read (1023 "
                    "characters with the folder); they will not be played. Save anyway?",
            "Save?", MB_YESNO) != IDYES)
    return false;
  QelFileHandle* f = QelFileCreate(1024, d->m.name.c_str());
  if (!f) return false;
  SetWindowTextA(dialog, ListCaption(d->m).c_str());
  uint32_t put = QelFilePut(f, bytes.data(), (uint32_t)bytes.size());
  QelFileClose(f);
  if (put != bytes.size()) return false;
  // Cleared only after every byte was accepted, so an incomplete save still counts as changed.
  d->m.changed = false;
  return true;
}

// Only gives the model its name; the caller writes the file. Cancelling the chooser leaves the old
// name.
bool SaveAs(HWND dialog, ListDialog* d) {
  std::string name = SaveAsProposal(d->m, Front().settings.path);
  if (!ChooseSaveFile(&name, 2, "Choose the output list filename...", dialog)) return false;
  d->m.name = name;
  return true;
}

void Add(HWND dialog, ListDialog* d) {
  std::string names;
  if (!ChooseOpenFiles(0x80000000u | 1, &names, "Choose the files to add...", dialog)) return;
  // Each name is a copy because the sequence question gets its address and may rewrite it before
  // it is added.
  for (std::string n : SelectionNames(SortSelection(names, 3))) {
    AskTreatAsSequence(&n);
    d->m.entries.push_back(n);
  }
  d->m.changed = true;
  // The selection is read as an argument, before ShowEntries empties the box, so the same entry
  // stays selected.
  ShowEntries(dialog, d, Selected(dialog));
}

// A list command on the model, and the list box shown again with the entry it selects.
void Edit(HWND dialog, ListDialog* d, int (*op)(ListModel*, int)) {
  // The operation gets the old selection and returns the new one; -1 clears the selection, and
  // ShowSwitches then empties the fields.
  int sel = op(&d->m, Selected(dialog));
  ShowEntries(dialog, d, sel);
  ShowSwitches(dialog, d);
}

// Cancel at the question, or a cancelled Save As for an untitled list, returns to the editor with
// its changes kept.
void Close(HWND dialog, ListDialog* d) {
  if (d->m.changed) {
    int a = AskOn(dialog, "You have changed this list file, would you like to save it?", "Save?",
                  MB_YESNOCANCEL);
    if (a == IDCANCEL) return;
    if (a == IDYES) {
      if (d->m.name.empty() && !SaveAs(dialog, d)) return;
      Save(dialog, d);
    }
  }
  EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK ListProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  ListDialog* d = DialogRecord<ListDialog>(dialog, msg, lParam);
  // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG, when there is no record yet.
  if (!d) return FALSE;
  if (msg == WM_INITDIALOG) {
    CenterOnOwner(dialog, d->owner);
    for (int id : {kStart, kEnd, kLoops}) SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, kListFieldChars, 0);
    Open(dialog, d);
    // The entries come first, as ShowSwitches reads the selection from the box.
    ShowEntries(dialog, d, 0);
    ShowSwitches(dialog, d);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  int id = LOWORD(wParam), code = HIWORD(wParam);
  switch (id) {
    case IDOK: case IDCANCEL: Close(dialog, d); return TRUE;
    case kListBox: if (code == LBN_SELCHANGE) ShowSwitches(dialog, d); return TRUE;
    case kStart: case kEnd: case kLoops:
      if (code == EN_CHANGE && d->updating == 0) EditField(dialog, d);
      return TRUE;
    case 600: if (SaveAs(dialog, d)) Save(dialog, d); return TRUE;
    case 601: OpenHelpPage("mal"); return TRUE;
    case 602: Add(dialog, d); return TRUE;
    case 603: Edit(dialog, d, ListRemove); return TRUE;
    case 604: Edit(dialog, d, ListDuplicate); return TRUE;
    case 605: Edit(dialog, d, ListMoveUp); return TRUE;
    case 606: Edit(dialog, d, ListMoveDown); return TRUE;
  }
  return FALSE;
}

}  // namespace

void RunListFileDialog(HWND owner, const std::string& selection, bool changed) {
  ListDialog d{owner, selection, ListModel(), 0};
  // The call returns only after EndDialog, so the pointer to the local record stays valid for the
  // dialog's whole life.
  DialogBoxParamA(Front().instance, "LISTFILE", owner, ListProc, (LPARAM)&d);
  (void)changed;   // the editor's own edits set the flag; it starts clear
}
