// The front end's process-wide state (one thread, one instance) and the Win32 operations that
// its pieces share: notices, the selection of the dialog, starting programs.
#ifndef FRONTEND_FRONT_STATE_H
#define FRONTEND_FRONT_STATE_H

#include <windows.h>

#include <string>

#include "frontend/file_kind.h"
#include "frontend/settings.h"

// Private messages to the button panel (all posted).
enum {
  kMsgShowNotice = 1160,       // lParam: a heap copy of the text (new[]), freed by the panel
  kMsgPlaySelection = 1161,
  kMsgOpenStartupFile = 1162,
  kMsgVersionCheck = 1163,
};

// Panel controls of the template "QELVID".
enum {
  kIdAbout0 = 100, kIdAbout = 101, kIdZivo = 149, kIdKestr = 150, kIdHelp = 151, kIdFaq = 152,
  kIdBatch = 153, kIdFileInfo = 154, kIdConvert = 155, kIdListFiles = 156, kIdMix = 157,
  kIdSystemInfo = 158, kIdAdvancedPlay = 159, kIdAnalyze = 160, kIdNewVersion = 161,
  kIdPanelBox = 200,
};

struct FrontState {
  HINSTANCE instance = nullptr;
  HCURSOR waitCursor = nullptr;
  std::string toolFolder;            // the program's folder, with its closing backslash
  std::string startupFile;           // the command line, trimmed
  FrontSettings settings;
  HWND panel = nullptr;              // the hook's window (template "QELVID")
  HWND frame = nullptr;              // the dialog's top-level window
  WNDPROC frameProc = nullptr;       // the frame's procedure before the subclass
  bool setUpDone = false;            // the panel's one-time set-up has run
  bool placementPending = true;      // the frame's placement not yet restored
  bool resizable = false;
  bool panelMeasured = false;
  int boxWidth = 0, buttonInset = 0; // panel metrics, screen pixels
};
FrontState& Front();

// The owner value that started programs get after "/#".
int32_t OwnerValue(HWND w);

// Message boxes captioned "Notice..." with the error icon, owned by the frame.
void ShowNotice(const std::string& text);
// The same through the panel's message queue (for notices raised inside a handler that must
// return first); the text is copied.
void PostNotice(const std::string& text);
// The panel's handling of kMsgShowNotice: shows and frees a text that PostNotice posted.
void ShowPostedNotice(LPARAM text);

// The dialog's file-name text.  False (and a notice) when it does not fit the selection buffer.
bool ReadSelection(std::string* text);

// Starts a command line in the browsed folder (WinExec, shown normally).  A line too long for a
// command line is refused with a notice; a failed start posts failNotice.  True when started.
bool StartProgram(const std::string& line, const std::string& failNotice);

// ProbeFileKind with the unsupported-revision notice.
ProbeResult ProbeAndReport(const std::string& name, bool scanPrograms);

// Shift or Ctrl held down right now.
bool ShowInsteadOfRun();

#endif
