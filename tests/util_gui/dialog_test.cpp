// The dialog shell under Wine: its dialog comes from this program's resources, its work runs
// on the second thread, and a "user" thread of the test presses its buttons by messages.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "include/qelutil.h"
#include "tests/util_gui/gui_support.h"

namespace {

const char kCaption[] = "Shell Test";
const char kDoneTitle[] = "Shell Test - Done!";
const UINT kWorkEnded = 0x8C88;
// Answered by the test's filter on the dialog's thread: the id of the control with the focus.
const UINT kTellFocus = WM_APP + 7;

// What a run saw, written by the shell's threads and the user thread, read after the run.
struct ShellRun {
  int32_t result = 0;        // what the work returns
  std::atomic<int32_t> commandAnswer{0};  // what the command routine returns for id 2
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);  // lets a waiting work end
  std::atomic<HWND> dialog{nullptr};
  std::atomic<DWORD> workThread{0};
  std::atomic<bool> stop{false}, workEnded{false};
  std::atomic<int> cancels{0}, otherCommands{0}, workEndedMessages{0}, ticks{0};
  std::atomic<HWND> workEndedParam{nullptr}, tickDialog{nullptr};
  std::atomic<DWORD> tickThread{0};
  std::atomic<bool> filterCommands{false};
  std::atomic<int> filteredCommands{0};
  ~ShellRun() { CloseHandle(release); }
};

ShellRun* g_run = nullptr;

int32_t QELAPI Command(int32_t id, void* dialog) {
  if (id != IDCANCEL) {
    g_run->otherCommands++;
    return 1;
  }
  g_run->cancels++;
  g_run->stop = true;
  return g_run->commandAnswer;
}

intptr_t QELAPI Filter(void* dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (!g_run) return 0;
  if (message == kWorkEnded) {
    g_run->workEndedMessages++;
    g_run->workEndedParam = (HWND)wParam;
  }
  if (message == kTellFocus) return GetDlgCtrlID(GetFocus());
  if (message == WM_COMMAND && g_run->filterCommands) {
    g_run->filteredCommands++;
    return 1;
  }
  return 0;
}

void QELAPI Tick(void* dialog) {
  g_run->ticks++;
  g_run->tickThread = GetCurrentThreadId();
  g_run->tickDialog = (HWND)dialog;
}

// The usual work: note where it runs, wait until released (or asked to stop), return the result.
int32_t QELAPI WaitingWork(void* argument, void* dialog) {
  ShellRun* run = (ShellRun*)argument;
  run->dialog = (HWND)dialog;
  run->workThread = GetCurrentThreadId();
  WaitForSingleObject(run->release, 20000);
  run->workEnded = true;
  return run->result;
}

class DialogShell : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = new ShellRun;
    g_run = run_;
    QelDialogSetFilter(Filter);
    module_ = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = module_;
    wc.lpszClassName = "QelTestShellOwner";
    RegisterClassA(&wc);
  }
  void TearDown() override {
    if (owner_) DestroyWindow(owner_);
    QelDialogSetFilter(nullptr);
    g_run = nullptr;
    delete run_;
  }
  HWND MakeOwner(int x, int y, int w, int h) {
    if (owner_) DestroyWindow(owner_);
    owner_ = CreateWindowExA(0, "QelTestShellOwner", "Shell owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                             x, y, w, h, nullptr, nullptr, module_, nullptr);
    return owner_;
  }
  int32_t RunShell(QelDialogWork work, int32_t closeWhenDone = 0) {
    return QelDialogInit(module_, owner_, run_, SW_SHOWNORMAL, closeWhenDone, work, Command);
  }
  HWND WaitForDialog() {
    WaitUntil([&] { return run_->dialog.load() && IsWindowVisible(run_->dialog); });
    return run_->dialog;
  }

  ShellRun* run_ = nullptr;
  HINSTANCE module_ = nullptr;
  HWND owner_ = nullptr;
};

TEST_F(DialogShell, WorkReturningZeroLeavesADoneDialog) {
  MakeOwner(100, 100, 600, 400);
  int focusAtStart = 0, focusAtDone = 0;
  ULONG_PTR classIcon = 0;
  std::string doneLabel;
  DWORD mainThread = GetCurrentThreadId();
  std::thread user([&] {
    HWND d = WaitForDialog();
    focusAtStart = (int)SendMessageA(d, kTellFocus, 0, 0);
    classIcon = GetClassLongPtrA(d, GCLP_HICON);
    SetEvent(run_->release);
    WaitUntil([&] { return WindowText(d) == kDoneTitle && run_->workEndedMessages > 0; });
    doneLabel = WindowText(GetDlgItem(d, IDCANCEL));
    SendMessageA(d, WM_NULL, 0, 0);  // the end-of-work message has been handled by now
    focusAtDone = (int)SendMessageA(d, kTellFocus, 0, 0);
    PostMessageA(GetDlgItem(d, IDCANCEL), BM_CLICK, 0, 0);
  });
  EXPECT_EQ(RunShell(WaitingWork), 0);
  user.join();
  HWND d = run_->dialog;
  EXPECT_FALSE(IsWindow(d));
  EXPECT_NE(run_->workThread.load(), mainThread) << "the work runs on a thread of its own";
  EXPECT_EQ(doneLabel, "&Done");
  EXPECT_NE(classIcon, 0) << "the program's icon \"Zivo\"";
  EXPECT_EQ(run_->workEndedMessages, 1);
  EXPECT_EQ(run_->workEndedParam, d);
  EXPECT_EQ(run_->cancels, 1) << "Done goes through the command routine";
  // The dialog's focus goes to its default push button, not to the edit field before it.
  EXPECT_EQ(focusAtStart, IDOK);
  EXPECT_EQ(focusAtDone, IDOK);
}

TEST_F(DialogShell, WorkThatAsksToCloseClosesAtOnce) {
  struct Case {
    int32_t result, closeWhenDone;
  };
  static const Case kCases[] = {{7, 0}, {0, 1}, {0, 0x100 + 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.result);
    run_->result = c.result;
    run_->cancels = 0;
    SetEvent(run_->release);
    EXPECT_EQ(RunShell(WaitingWork, c.closeWhenDone), c.result);
    EXPECT_FALSE(IsWindow(run_->dialog));
    EXPECT_EQ(run_->cancels, 0) << "nobody pressed anything";
  }
}

TEST_F(DialogShell, RequestsDuringTheWorkOnlyReachTheCommandRoutine) {
  run_->commandAnswer = 0;  // the routine would agree; the work still has to end first
  bool openAfterClose = false;
  LRESULT sessionRefused = -1, sessionAllowed = -1, sessionAfterWork = -1;
  int cancelsDuringWork = 0;
  std::thread user([&] {
    HWND d = WaitForDialog();
    PostMessageA(d, WM_CLOSE, 0, 0);
    WaitUntil([&] { return run_->cancels == 1; });
    Sleep(100);
    openAfterClose = IsWindow(d) && IsWindowVisible(d);
    run_->commandAnswer = 1;
    sessionRefused = SendMessageA(d, WM_QUERYENDSESSION, 0, 0);
    run_->commandAnswer = 0;
    sessionAllowed = SendMessageA(d, WM_QUERYENDSESSION, 0, 0);
    cancelsDuringWork = run_->cancels;
    SetEvent(run_->release);
    WaitUntil([&] { return WindowText(d) == kDoneTitle && run_->workEndedMessages > 0; });
    Sleep(50);
    sessionAfterWork = SendMessageA(d, WM_QUERYENDSESSION, 0, 0);
    PostMessageA(d, WM_CLOSE, 0, 0);  // after the work the close box closes, through Cancel
  });
  EXPECT_EQ(RunShell(WaitingWork), 0);
  user.join();
  EXPECT_TRUE(openAfterClose) << "the close box during the work leaves the dialog open";
  EXPECT_EQ(sessionRefused, FALSE);
  EXPECT_EQ(sessionAllowed, TRUE);
  EXPECT_EQ(cancelsDuringWork, 3);
  EXPECT_EQ(sessionAfterWork, TRUE);
  EXPECT_EQ(run_->cancels, 4) << "the last close asked the command routine once more";
  EXPECT_FALSE(IsWindow(run_->dialog));
}

// Cancel during the work, with a command routine that lets the dialog go: the dialog ends, but
// the shell returns only when the work has, with the work's own result.
int32_t QELAPI StoppableWork(void* argument, void* dialog) {
  ShellRun* run = (ShellRun*)argument;
  run->dialog = (HWND)dialog;
  while (!run->stop) Sleep(5);
  Sleep(300);  // finishing up, still using its argument
  run->workEnded = true;
  return 5;
}

TEST_F(DialogShell, ReturnsOnlyWhenTheWorkHasEnded) {
  run_->commandAnswer = 0;
  std::thread user([&] {
    HWND d = WaitForDialog();
    PostMessageA(GetDlgItem(d, IDCANCEL), BM_CLICK, 0, 0);
  });
  int32_t result = RunShell(StoppableWork);
  bool ended = run_->workEnded;
  user.join();
  EXPECT_TRUE(ended) << "returned while the work still ran";
  EXPECT_EQ(result, 5);
  EXPECT_FALSE(IsWindow(run_->dialog));
}

TEST_F(DialogShell, FilterThatTakesCommandsKeepsThemFromTheRoutine) {
  run_->filterCommands = true;
  run_->result = 1;
  std::thread user([&] {
    HWND d = WaitForDialog();
    PostMessageA(GetDlgItem(d, IDCANCEL), BM_CLICK, 0, 0);
    WaitUntil([&] { return run_->filteredCommands > 0; });
    SetEvent(run_->release);
  });
  EXPECT_EQ(RunShell(WaitingWork), 1);
  user.join();
  EXPECT_GT(run_->filteredCommands, 0);
  EXPECT_EQ(run_->cancels, 0);
  EXPECT_EQ(run_->otherCommands, 0);
}

// Questions and messages asked by the work, answered through the message-box helper.
struct BoxCase {
  bool ask;  // QelDialogAsk, else QelDialogMessage
  int32_t flags;
  const char* press;
  int answer;
  const char* buttons;
  const char* defaultButton;
};
const BoxCase kBoxCases[] = {
    {true, 0, "Yes", 1, "Yes No", "No"},
    {true, 1, "No", 0, "Yes No", "Yes"},
    {true, 0x40, "Yes", 1, "Yes No", "No"},
    {true, 0x20, "Cancel", 2, "Yes No Cancel", "No"},
    {true, 0x22, "Yes", 1, "Yes No Cancel", "Cancel"},
    {true, 0x21, "No", 0, "Yes No Cancel", "Yes"},
    {false, 0, "OK", 0, "OK", "OK"},
    {false, 0x20, "Cancel", 2, "OK Cancel", "OK"},
    {false, 0x22, "OK", 0, "OK Cancel", "Cancel"},
};
struct BoxSeen {
  int answer;
  BoxReport box;
  std::string icon;
};
std::vector<BoxSeen> g_boxesSeen;

int32_t QELAPI AskingWork(void* argument, void* dialog) {
  ShellRun* run = (ShellRun*)argument;
  run->dialog = (HWND)dialog;
  BoxIconSpy spy;  // boxes of this thread
  for (const BoxCase& c : kBoxCases) {
    BoxAnswer answer(kCaption, c.press);
    BoxSeen seen;
    seen.answer = c.ask ? QelDialogAsk("Shall we?", c.flags) : QelDialogMessage("Note this.", c.flags);
    seen.box = answer.Finish();
    seen.icon = spy.LastIcon();
    g_boxesSeen.push_back(seen);
  }
  return 1;
}

TEST_F(DialogShell, QuestionsAndMessagesFromTheWork) {
  g_boxesSeen.clear();
  EXPECT_EQ(RunShell(AskingWork), 1);
  ASSERT_EQ(g_boxesSeen.size(), sizeof kBoxCases / sizeof kBoxCases[0]);
  for (size_t i = 0; i < g_boxesSeen.size(); i++) {
    const BoxCase& c = kBoxCases[i];
    const BoxSeen& s = g_boxesSeen[i];
    SCOPED_TRACE(std::string(c.ask ? "ask " : "message ") + std::to_string(c.flags));
    EXPECT_EQ(s.box.status, 0);
    EXPECT_EQ(s.box.text, c.ask ? "Shall we?" : "Note this.");
    EXPECT_EQ(s.box.buttons, c.buttons);
    EXPECT_EQ(s.box.defaultButton, c.defaultButton);
    EXPECT_EQ(s.box.owner, run_->dialog.load()) << "the boxes belong to the dialog";
    EXPECT_EQ(s.icon, c.ask ? "question" : "information");
    EXPECT_EQ(s.answer, c.answer);
  }
}

int32_t QELAPI TimedWork(void* argument, void* dialog) {
  ShellRun* run = (ShellRun*)argument;
  run->dialog = (HWND)dialog;
  if (!QelDialogSetTimer(Tick, 20)) return 2;
  WaitUntil([&] { return run->ticks >= 3; });
  return 1;
}

TEST_F(DialogShell, TimerStartedFromTheWorkTicksOnTheDialogsThread) {
  EXPECT_EQ(RunShell(TimedWork), 1);
  EXPECT_GE(run_->ticks, 3);
  EXPECT_EQ(run_->tickThread.load(), GetCurrentThreadId());
  EXPECT_EQ(run_->tickDialog, run_->dialog);
  EXPECT_EQ(QelDialogSetTimer(Tick, 20), 0u) << "no dialog, no timer";
}

TEST_F(DialogShell, ModuleWithoutTheTemplateSaysSo) {
  HWND owner = MakeOwner(100, 100, 300, 200);
  HMODULE noTemplate = GetModuleHandleA("qelutil.dll");
  ASSERT_TRUE(noTemplate);
  BoxAnswer answer("Error", "OK");  // the system's caption of a box that names none
  EXPECT_EQ(QelDialogInit(noTemplate, owner, run_, SW_SHOWNORMAL, 0, WaitingWork, Command), 0);
  BoxReport r = answer.Finish();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.text, "Couldn't create window.");
  EXPECT_EQ(r.owner, owner);
  EXPECT_EQ(run_->workThread.load(), 0u) << "the work never ran";
}

// The dialog is centred on an owner wide enough, overlaps the right edge of a narrow one by
// 20 pixels, and stays inside the screen at the right and bottom.
TEST_F(DialogShell, PlacedAgainstTheOwner) {
  enum Expect { kCentred, kOverlapsRightEdge, kAtScreenRight, kAtScreenBottom };
  struct Case {
    int x, y, w, h;
    Expect expect;
  };
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  const Case kCases[] = {
      {100, 100, 700, 400, kCentred},
      {100, 100, 250, 300, kOverlapsRightEdge},
      {sw - 200, 100, 150, 300, kAtScreenRight},
      {100, sh - 60, 700, 80, kAtScreenBottom},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expect);
    HWND owner = MakeOwner(c.x, c.y, c.w, c.h);
    RECT o, r;
    GetWindowRect(owner, &o);
    RECT placed = {};
    run_->dialog = nullptr;
    std::thread user([&] {
      HWND d = WaitForDialog();
      GetWindowRect(d, &placed);
      SetEvent(run_->release);
    });
    QelDialogInit(module_, owner, run_, SW_SHOWNORMAL, 1, WaitingWork, Command);
    user.join();
    ResetEvent(run_->release);
    r = placed;
    int dw = r.right - r.left, dh = r.bottom - r.top;
    ASSERT_GT(dw, 0);
    switch (c.expect) {
      case kCentred:
        EXPECT_NEAR(r.left + dw / 2, (o.left + o.right) / 2, 1);
        EXPECT_NEAR(r.top + dh / 2, (o.top + o.bottom) / 2, 1);
        break;
      case kOverlapsRightEdge:
        EXPECT_EQ(r.left, o.right - 20);
        EXPECT_NEAR(r.top + dh / 2, (o.top + o.bottom) / 2, 1);
        break;
      case kAtScreenRight:
        EXPECT_EQ(r.right, sw);
        break;
      case kAtScreenBottom:
        EXPECT_EQ(r.bottom, sh);
        EXPECT_NEAR(r.left + dw / 2, (o.left + o.right) / 2, 1);
        break;
    }
  }
}

}  // namespace
