// The launcher and the batch-editor link of the Win32 layer, under Wine, against the stand-ins:
// a frame and a panel window of the test's own stand in for the dialog's.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "frontend/batch_link.h"
#include "frontend/choosers.h"
#include "frontend/dialog_controls.h"
#include "frontend/command_lines.h"
#include "frontend/front_state.h"
#include "frontend/launch.h"

namespace {

// Runs the launcher and the batch link against real windows, processes and message boxes. SetUp
// copies the recording program under a tool's name into a scratch folder and points the shared
// Front() state at it; a test then calls the code and compares the logs the started programs
// wrote. Notices are posted to the panel and wait in its queue until Notices() shows them. A box
// blocks the thread that opens it, so a helper thread has to be started first to answer it, and
// joined before its text is read.
std::string Full(const std::string& name) {
  char out[MAX_PATH];
  GetFullPathNameA(name.c_str(), sizeof out, out, nullptr);
  return out;
}

// Binary mode keeps line ends as the programs wrote them; a log that doesn't exist reads as an
// empty string.
std::string ReadAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Declared ahead of the fixture because Notices() needs it before AnswerBox is defined.
std::thread AnswerBoxFor(const char* caption, std::string* text);

// Front() is shared by the whole process, so each SetUp sets its windows, tool folder and media
// path again. The tool folder ends in a backslash and the media folder does not, and the expected
// strings depend on both.
class Shell : public ::testing::Test {
 protected:
  std::string tools, media, standinLog, batchLog;

  void SetUp() override {
    // QEL_BUILD_DIR must be set, as a std::string can't be made from a null pointer.
    std::string bin = std::string(getenv("QEL_BUILD_DIR")) + "/bin/";
    for (char& c : bin)
      if (c == '/') c = '\\';
    CreateDirectoryA("shell_tools", nullptr);
    CreateDirectoryA("shell_media", nullptr);
    tools = Full("shell_tools") + "\\";
    media = Full("shell_media");
    // Wine maps drive Z: to the Unix root, so with its slashes turned a build folder /b gives
    // Z:\b\bin\standin.exe. An assertion that fails in SetUp keeps the test body from running.
    ASSERT_TRUE(CopyFileA(("Z:" + bin + "standin.exe").c_str(), (tools + "Zivo.EXE").c_str(), FALSE));
    // An editor copied by an earlier test would otherwise be found by the tests that need it
    // absent.
    DeleteFileA((tools + "QelBatch.EXE").c_str());
    standinLog = Full("shell_standin.log");
    batchLog = Full("shell_batch.log");
    DeleteFileA(standinLog.c_str());
    DeleteFileA(batchLog.c_str());
    SetEnvironmentVariableA("QEL_STANDIN_LOG", standinLog.c_str());
    SetEnvironmentVariableA("QEL_BATCH_LOG", batchLog.c_str());
    // A null value removes the variable. Started programs inherit the environment, so a delay or
    // refusal set by one test would reach the next.
    SetEnvironmentVariableA("QEL_BATCH_DELAY_MS", nullptr);
    SetEnvironmentVariableA("QEL_BATCH_REFUSE", nullptr);
    FrontState& s = Front();
    s.frame = CreateWindowA("STATIC", "Test frame", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    s.panel = CreateWindowA("STATIC", "Test panel", WS_CHILD, 0, 0, 10, 10, s.frame, nullptr, nullptr, nullptr);
    s.toolFolder = tools;
    s.settings.path = media;
    bin_ = bin;
  }

  void TearDown() override {
    HWND editor;
    // An editor still running would take the next test's lines, and Windows doesn't let a running
    // program's file be replaced. The loop ends only when no such window is found; the pause gives
    // a closed one time to go.
    while ((editor = FindWindowA("QelBatchStub", nullptr)) != nullptr) {
      SendMessageA(editor, WM_CLOSE, 0, 0);
      Sleep(50);
    }
    DestroyWindow(Front().frame);
  }

  // A failed ASSERT here returns from this helper only, not from the test that called it.
  void InstallBatchEditor() {
    ASSERT_TRUE(CopyFileA(("Z:" + bin_ + "batchstub.exe").c_str(), (tools + "QelBatch.EXE").c_str(), FALSE));
  }

  // Notices posted to the panel, in order (each shown as the panel shows it, and answered).
  std::vector<std::string> Notices() {
    // All are taken from the queue first: a box's own message loop would take the next.
    std::vector<LPARAM> posted;
    MSG m;
    while (PeekMessageA(&m, Front().panel, kMsgShowNotice, kMsgShowNotice, PM_REMOVE))
      posted.push_back(m.lParam);
    std::vector<std::string> out;
    for (LPARAM p : posted) {
      std::string text;
      // The answering thread starts before the box opens, since ShowPostedNotice doesn't return
      // until the box is answered.
      std::thread answer = AnswerBoxFor("Notice...", &text);
      ShowPostedNotice(p);
      answer.join();
      out.push_back(text);
    }
    return out;
  }

  std::string bin_;
};

// Presses a button (OK unless told) on the box with that caption once it shows; its text goes
// to *text.
std::thread AnswerBox(const char* caption, std::string* text, int button = IDOK) {
  // The thread keeps the bare pointers, so the caption and the string must outlive it; callers
  // join it before they read the text.
  return std::thread([caption, text, button] {
    // Looks every 20 ms for about ten seconds. If no box shows, the thread ends and *text stays as
    // it was.
    for (int t = 0; t < 10000; t += 20) {
      HWND box = FindWindowA("#32770", caption);
      if (box) {
        char buffer[4096];
        GetDlgItemTextA(box, 0xFFFF, buffer, sizeof buffer);
        *text = buffer;
        // Posted, not sent, so this thread needn't wait while the box handles the button and
        // closes.
        PostMessageA(box, WM_COMMAND, button, 0);
        return;
      }
      Sleep(20);
    }
  });
}

std::thread AnswerBoxFor(const char* caption, std::string* text) { return AnswerBox(caption, text); }

TEST_F(Shell, NoticeOfAnotherProgramIsNotRead) {
  // A message of the notice's number with a value the front end never posted shows nothing
  // (a box would hold the test here, unanswered).
  ShowPostedNotice((LPARAM)0x12345678);
  PostNotice("posted");
  EXPECT_EQ(Notices(), std::vector<std::string>{"posted"});
}

TEST_F(Shell, RunStartsToolInBrowsedFolderWithOwner) {
  std::string line = CompressorLine(tools, "Zivo.EXE", "a b.avi", "a b.ziv", "/q80", "",
                                    OwnerValue(Front().frame));
  LaunchTool(line, "Zivo Compressor");
  std::string expected = "program: Zivo.EXE\ncommand: " + line + "\nfolder: " + media +
                         "\nowner: Test frame\n--\n";
  // The log is read straight after the launch, so LaunchTool must not return before the tool has
  // written its record. The owner line shows that the window value passed after /# was usable in
  // another process.
  EXPECT_EQ(ReadAll(standinLog), expected);
  EXPECT_TRUE(Notices().empty());
}

TEST_F(Shell, ShiftRunShowsAndCopiesTheLineAndStartsNothing) {
  // The owner value 4242 must not turn up in the line shown or copied: the expected text ends at
  // /q80.
  std::string line = CompressorLine(tools, "Zivo.EXE", "in.avi", "", "/q80", "", 4242);
  INPUT key = {};
  key.type = INPUT_KEYBOARD;
  key.ki.wVk = VK_SHIFT;
  SendInput(1, &key, sizeof key);
  std::string shown;
  std::thread answer = AnswerBox("Zivo Compressor command:", &shown);
  LaunchTool(line, "Zivo Compressor");
  answer.join();
  // Without the release, Shift would still count as held in later tests and their launches would
  // only show a line.
  key.ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(1, &key, sizeof key);
  std::string expected = "\"" + tools + "Zivo.EXE\" in.avi /q80";
  EXPECT_EQ(shown, expected);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_TEXT);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string((const char*)GlobalLock(data)), expected);
  GlobalUnlock(data);
  CloseClipboard();
  EXPECT_EQ(GetFileAttributesA(standinLog.c_str()), INVALID_FILE_ATTRIBUTES);   // nothing ran
}

TEST_F(Shell, MissingProgramGivesItsNotice) {
  // Only Zivo.EXE was copied into the tool folder, so neither of these programs can be found.
  LaunchTool("\"" + tools + "Kestr.EXE\" a.avi /#1", "Kestrix Compressor");
  ShowSystemInfo();
  EXPECT_EQ(Notices(), (std::vector<std::string>{"Error loading the Kestrix Compressor.",
                                                  "Error loading Qel system info."}));
  // A line past the command-line limit is refused before anything starts.
  LaunchTool(CompressorLine(tools, "Zivo.EXE", std::string(33000, 'x'), "", "", "", 1), "Zivo Compressor");
  EXPECT_EQ(Notices(), std::vector<std::string>{
                           "The command line is too long to start the program. Select fewer files."});
  EXPECT_EQ(GetFileAttributesA(standinLog.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Shell, BatchJobToRunningEditor) {
  InstallBatchEditor();
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  std::string cmd = "\"" + tools + "QelBatch.EXE\" running";
  ASSERT_TRUE(CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  WaitForInputIdle(pi.hProcess, 10000);
  // The job must find a running editor, so the test waits for its window; without one SendBatchJob
  // would start a second editor and add another start line.
  for (int t = 0; t < 10000 && !FindWindowA("QelBatchStub", nullptr); t += 20) Sleep(20);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  EXPECT_EQ(SendBatchJob({BatchCdLine(media), "Zivo a.avi a.ziv /q80"}), 2u);
  // The second number counts the line's bytes with its final zero: "cd " is 3, plus the path, plus
  // 1, hence size + 4. The other line has 21 characters and logs as 22.
  EXPECT_EQ(ReadAll(batchLog), "start: " + cmd + "\nline: 1 " + std::to_string(media.size() + 4) +
                                   " cd " + media + "\nline: 1 22 Zivo a.avi a.ziv /q80\n");
  EXPECT_TRUE(Notices().empty());
}

TEST_F(Shell, BatchJobStartsASlowEditorAndLosesNoLine) {
  InstallBatchEditor();
  // The editor comes up 1.5 seconds late, so SendBatchJob has to wait for it and still deliver the
  // first line.
  SetEnvironmentVariableA("QEL_BATCH_DELAY_MS", "1500");
  EXPECT_EQ(SendBatchJob({"cd C:\\m", "Zivo a.avi"}), 2u);
  std::string start = "start: \"" + tools + "QelBatch.EXE\" \"" + tools + "Default.qlst\" /#" +
                      std::to_string(OwnerValue(Front().frame)) + " /D\n";
  EXPECT_EQ(ReadAll(batchLog), start + "line: 1 8 cd C:\\m\nline: 1 11 Zivo a.avi\n");
  // The next job finds the same editor: nothing is started again.
  EXPECT_EQ(SendBatchCommand("Kestr b.avi"), 1);
  EXPECT_EQ(ReadAll(batchLog), start + "line: 1 8 cd C:\\m\nline: 1 11 Zivo a.avi\nline: 1 12 Kestr b.avi\n");
  EXPECT_TRUE(Notices().empty());
}

TEST_F(Shell, BatchJobWithoutEditor) {
  EXPECT_EQ(SendBatchJob({"cd C:\\m", "Zivo a.avi", "Zivo b.avi"}), 0u);
  EXPECT_EQ(Notices(), std::vector<std::string>{"Error loading the Qel scheduler."});   // once a job
  EXPECT_EQ(GetFileAttributesA(batchLog.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Shell, BatchJobStopsAtTheFirstLineNotTaken) {
  InstallBatchEditor();
  // The editor logs a line even when it refuses it, so the first line is in the log although the
  // count of lines taken is 0.
  SetEnvironmentVariableA("QEL_BATCH_REFUSE", "1");
  EXPECT_EQ(SendBatchJob({"cd C:\\m", "Zivo a.avi"}), 0u);
  std::string log = ReadAll(batchLog);
  EXPECT_EQ(log.find("Zivo a.avi"), std::string::npos);   // the line after it never went
  EXPECT_NE(log.find("line: 1 8 cd C:\\m\n"), std::string::npos);
  EXPECT_EQ(Notices(), std::vector<std::string>{
                           "The Qel scheduler did not take this line, so the job was stopped there:\ncd C:\\m"});
}

TEST_F(Shell, CheckSelectionOneNameOrBatch) {
  std::string first, text;
  bool batch = false;
  // Without quotes the whole text is one name, blanks included; quoted names make a multiple
  // selection.
  EXPECT_EQ(CheckSelection("a b.avi", &first, &batch), 1);
  EXPECT_EQ(first, "a b.avi");
  EXPECT_FALSE(batch);
  std::thread yes = AnswerBox("Batch process?", &text, IDYES);
  EXPECT_EQ(CheckSelection("\"a.avi\" \"b.avi\" ", &first, &batch), 1);
  yes.join();
  EXPECT_EQ(text, "You have selected multiple files, do you want to batch process them one by one into separate output files?");
  EXPECT_TRUE(batch);
  EXPECT_EQ(first, "a.avi");
  std::thread cancel = AnswerBox("Batch process?", &text, IDCANCEL);
  EXPECT_EQ(CheckSelection("\"a.avi\" \"b.avi\"", &first, &batch), 0);
  cancel.join();
  std::string notice;
  // Answering No brings up a second box, so two threads wait, each for its own caption.
  std::thread no = AnswerBox("Batch process?", &text, IDNO);
  std::thread told = AnswerBox("Notice...", &notice);
  EXPECT_EQ(CheckSelection("\"a.avi\" \"b.avi\"", &first, &batch), 0);
  no.join();
  told.join();
  EXPECT_EQ(notice, kSingleFileNotice);
  std::thread empty = AnswerBox("Notice...", &notice);
  EXPECT_EQ(CheckSelection("", &first, nullptr), 0);
  empty.join();
  EXPECT_EQ(notice, kNoFileNotice);
}

TEST_F(Shell, SequenceQuestionOnRealFiles) {
  for (int i = 5; i <= 12; i++) {
    char name[64];
    snprintf(name, sizeof name, "shell_media\\clip2_%03d.tga", i);
    HANDLE h = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  }
  std::string name = "shell_media\\clip2_007.tga", text;
  std::thread no = AnswerBox("Treat as sequence?", &text, IDNO);
  AskTreatAsSequence(&name);
  no.join();
  EXPECT_EQ(name, "shell_media\\clip2_007.tga");
  EXPECT_EQ(text, "File, \"shell_media\\clip2_007.tga\", appears to be part of a sequence of files (5 to 12).\n"
                  "Do you want to treat the sequence as a single animation?");
  std::thread yes = AnswerBox("Treat as sequence?", &text, IDYES);
  AskTreatAsSequence(&name);
  yes.join();
  EXPECT_EQ(name, "shell_media\\clip2_0??.tga*5-12");
}

TEST_F(Shell, ControlStateOnRealControls) {
  HWND dialog = CreateWindowA("STATIC", "dialog", WS_POPUP, 300, 200, 200, 100, nullptr, nullptr, nullptr, nullptr);
  auto make = [&](const char* cls, DWORD style, int id) {
    return CreateWindowA(cls, "", WS_CHILD | style, 0, 0, 80, 80, dialog, (HMENU)(INT_PTR)id, nullptr, nullptr);
  };
  make("EDIT", ES_AUTOHSCROLL, 506);
  make("BUTTON", BS_AUTOCHECKBOX, 503);
  make("BUTTON", BS_AUTORADIOBUTTON, 589);
  HWND combo = make("COMBOBOX", CBS_DROPDOWNLIST, 513);
  // The list needs its three items before ApplyControls can select number 2.
  for (const char* item : {"No scaling", "2x height doubled", "2x height interlaced"})
    SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)item);
  ControlState want;
  Control(want, 506).text = "400000 caf\xe9";
  Control(want, 503).checked = true;
  Control(want, 589).enabled = false;
  Control(want, 513).choice = 2;
  ApplyControls(dialog, want);
  ControlState got;
  // Makes the four entries before the read, so both dumps cover the same ids; their order here
  // doesn't matter, as a dump is sorted by id.
  for (int id : {503, 506, 513, 589}) Control(got, id);
  ReadControls(dialog, &got);
  EXPECT_EQ(DumpControls(got), DumpControls(want));

  HWND owner = CreateWindowA("STATIC", "owner", WS_POPUP, 100, 50, 600, 400, nullptr, nullptr, nullptr, nullptr);
  CenterOnOwner(dialog, owner);
  RECT r;
  GetWindowRect(dialog, &r);
  EXPECT_EQ(r.left, 100 + (600 - 200) / 2);
  EXPECT_EQ(r.top, 50 + (400 - 100) / 2);
  EXPECT_EQ(r.right - r.left, 200);
  DestroyWindow(owner);
  DestroyWindow(dialog);
}

}  // namespace
