// The status window under Wine, driven by messages and answered through the harness's
// message-box helper; an owner window in another process receives the reports.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>

#include <atomic>
#include <thread>

#include "include/qelutil.h"
#include "tests/util_gui/gui_support.h"

namespace {

// The program's module lies on a 64 KB boundary, so its class takes the letters of 0000.
const char kClass[] = "QELSTATUSAAAA";
const char kCancelQuestion[] = "Do you want to cancel?";

int g_cancelCalls = 0;
void QELAPI OnCancel() { g_cancelCalls++; }

// Repeats the escaping the owner window does when it prints, so that a report with a line break
// still compares as one line.
std::string Escaped(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
  return out;
}

// The owner's line for a report of the status window `w`.
std::string ReportLine(HWND w, const std::string& text) {
  // The size is that of the raw text plus its terminating zero, not of the escaped form. "Status
  // cancel - job\r\n  Frame 5 of 5" has 35 characters, so the line says 36, and the 1 after it
  // says the zero was there.
  return "copydata " + Hex(w) + " 1234 " + std::to_string(text.size() + 1) + " 1 " + Escaped(text);
}

// Drops the other lines the owner prints, such as "restored", and keeps the order of the reports.
std::vector<std::string> Reports(const std::vector<std::string>& lines) {
  std::vector<std::string> r;
  for (const std::string& l : lines) {
    if (l.rfind("copydata ", 0) == 0) r.push_back(l);
  }
  return r;
}

// Gives each case a fresh owner process whose printed handle is passed to the status functions.
// What the status window sends there comes back as text lines, which a case reads through
// OwnerLines once it has closed the status window.
class StatusWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    g_cancelCalls = 0;
    module_ = GetModuleHandleA(nullptr);
    ASSERT_TRUE(StartChild(&ownerChild_, "copydata_owner.exe", {}));
    std::string line;
    // The owner prints its handle only after its window exists, so this line also tells that it is
    // ready for messages.
    ASSERT_TRUE(ReadChildLine(&ownerChild_, &line, 20000));
    ASSERT_EQ(line.rfind("hwnd ", 0), 0u) << line;
    owner_ = (HWND)(UINT_PTR)strtoul(line.c_str() + 5, nullptr, 16);
    ASSERT_TRUE(IsWindow(owner_));
  }

  void TearDown() override {
    // A case that failed half-way may leave its window behind: end it for the next case.
    if (FindWindowA(kClass, nullptr)) StatusClose(0);
    OwnerLines();
  }

  // Closes the owner and gives every line it printed after its handle.
  const std::vector<std::string>& OwnerLines() {
    // FinishChild clears the process handle, so a second call, such as the one from TearDown, only
    // returns the lines already collected. The owner is gone after the first call, so it must come
    // after everything that reports to it.
    if (ownerChild_.process) {
      PostMessageA(owner_, WM_CLOSE, 0, 0);
      FinishChild(&ownerChild_, &ownerLines_, 20000);
    }
    return ownerLines_;
  }

  // Searching by class and title finds just the window opened here. The result is null when there
  // is none, which the callers check before they use it.
  HWND Open(const char* title, const char* subtitle, bool noWait = false) {
    StatusInit(module_, owner_, noWait);
    EXPECT_EQ(StatusOpen(title, subtitle, OnCancel), 1);
    return FindWindowA(kClass, title);
  }

  HINSTANCE module_ = nullptr;
  HWND owner_ = nullptr;
  Child ownerChild_;
  std::vector<std::string> ownerLines_;
};

TEST_F(StatusWindow, StaysHiddenUntilTheFirstProgressText) {
  const char* title = "Status hidden";
  HWND w = Open(title, "first job");
  ASSERT_TRUE(w);
  EXPECT_FALSE(IsWindowVisible(w));
  EXPECT_EQ(StatusGetHWND(), (void*)owner_);
  {
    // The hook sees only boxes of its own thread, which works because StatusAsk shows its box on
    // the calling thread.
    BoxIconSpy spy;
    // The helper must be started before StatusAsk, which does not return until somebody has
    // answered the box.
    BoxAnswer answer(title, "Yes");
    // A flag of 1 makes No the default button, while the answer still comes from the button
    // pressed: Yes gives 1.
    EXPECT_EQ(StatusAsk("Go on?", 1), 1);
    BoxReport r = answer.Finish();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "Go on?");
    EXPECT_EQ(r.buttons, "Yes No");
    EXPECT_EQ(r.defaultButton, "No");
    EXPECT_EQ(r.owner, owner_) << "a hidden status window leaves its boxes to the owner";
    EXPECT_EQ(spy.LastIcon(), "question");
  }
  EXPECT_FALSE(IsWindowVisible(w)) << "a question does not show the window";

  StatusSet("Frame 1 of 2");
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_FALSE(IsIconic(w));
  EXPECT_EQ(StatusGetHWND(), (void*)w);
  EXPECT_EQ(WindowText(w), title);
  EXPECT_NE(GetClassLongPtrA(w, GCLP_HICON), 0) << "the program's icon 101";
  HWND button = GetDlgItem(w, IDCANCEL);
  EXPECT_EQ(WindowText(button), "&Cancel");
  EXPECT_EQ(GetFocus(), button);
  {
    BoxAnswer answer(title, "No");
    // 0x100 has a low byte of 0, so Yes is the default here, unlike the flag of 1 above.
    EXPECT_EQ(StatusAsk("Replace it?", 0x100), 0) << "only the low byte of the flag counts";
    BoxReport r = answer.Finish();
    EXPECT_EQ(r.text, "Replace it?");
    EXPECT_EQ(r.defaultButton, "Yes");
    EXPECT_EQ(r.owner, w);
  }
  EXPECT_EQ(StatusClose(0), 1) << "the class is unregistered";
  EXPECT_FALSE(IsWindow(w));
  // The single report holds title, subtitle and the last status text. The question and its answer
  // have replaced "Frame 1 of 2" there.
  EXPECT_EQ(Reports(OwnerLines()),
            std::vector<std::string>{ReportLine(w, "Status hidden - first job\r\n  Replace it? No.")});
}

// What the window shows, read back from its surface: the status line centred in the upper
// part on light grey, the subtitle centred at the bottom.
struct Band {
  // The limits start beyond any real column, so the first dark pixel sets both. Without dark
  // pixels they stay that way, and only the count has a meaning.
  int dark = 0, left = 1 << 30, right = -1;
};

// Copies the client area into a bitmap whose pixels can be read directly, then measures the dark
// ones in the rows from top up to, but not including, bottom. Rows outside the window are skipped,
// and corner gets the pixel at (2, 2) as a sample of the background.
Band DarkPixels(HWND w, int top, int bottom, uint32_t* corner) {
  RECT rc;
  GetClientRect(w, &rc);
  int cw = rc.right, ch = rc.bottom;
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = cw;
  // A negative height puts the top row first in memory, so row y starts at y * cw.
  bi.bmiHeader.biHeight = -ch;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC wdc = GetDC(w);
  HDC mdc = CreateCompatibleDC(wdc);
  HBITMAP bmp = CreateDIBSection(wdc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mdc, bmp);
  BitBlt(mdc, 0, 0, cw, ch, wdc, 0, 0, SRCCOPY);
  // GDI may hold drawing back in a batch; it has to be finished before the bits are read.
  GdiFlush();
  const uint32_t* px = (const uint32_t*)bits;
  Band b;
  for (int y = top < 0 ? 0 : top; y < bottom && y < ch; y++) {
    for (int x = 0; x < cw; x++) {
      uint32_t p = px[y * cw + x] & 0xFFFFFF;
      // All three colour parts must be below 0x60, so the grey 0xC0C0C0 never counts, while black
      // text and its darker smoothed edges do.
      if ((p & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p >> 16) < 0x60) {
        b.dark++;
        if (x < b.left) b.left = x;
        if (x > b.right) b.right = x;
      }
    }
  }
  *corner = px[2 * cw + 2] & 0xFFFFFF;
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(mdc, old);
  DeleteObject(bmp);
  DeleteDC(mdc);
  ReleaseDC(w, wdc);
  return b;
}

TEST_F(StatusWindow, PaintsTheProgressTextCentredOnLightGrey) {
  HWND w = Open("Status paint", "the subtitle line");
  ASSERT_TRUE(w);
  RECT rc;
  GetClientRect(w, &rc);
  // The expected baselines scale with the client height: at 270 pixels they would lie at 80 and
  // 247.
  int statusBase = rc.bottom * 8 / 27, subtitleBase = rc.bottom * 11 / 12;
  RECT button;
  GetWindowRect(GetDlgItem(w, IDCANCEL), &button);
  // Turns the button's rectangle from screen into client coordinates; the two points are its
  // corners.
  MapWindowPoints(nullptr, w, (POINT*)&button, 2);
  ASSERT_LT(statusBase + 4, button.top) << "the status line lies above the button";

  uint32_t corner = 0;
  StatusSet("");
  // An empty text must leave the band without dark pixels, which proves that those found later
  // come from the text.
  Band empty = DarkPixels(w, 0, statusBase + 4, &corner);
  EXPECT_EQ(corner, 0xC0C0C0u);
  EXPECT_EQ(empty.dark, 0);

  StatusSet("WWWWWWWWWWWW");
  Band status = DarkPixels(w, 0, statusBase + 4, &corner);
  EXPECT_GT(status.dark, 0);
  EXPECT_GT(status.right - status.left, 40);
  // The middle of the outermost dark columns may differ by 3 pixels from the middle of the window,
  // which leaves room for rounding and the letters' side bearings.
  EXPECT_NEAR((status.left + status.right) / 2, rc.right / 2, 3);
  Band above = DarkPixels(w, 0, statusBase - 30, &corner);
  EXPECT_EQ(above.dark, 0) << "the text stands on its baseline, not higher";

  // Starts below the button so that its label and frame are not taken for the subtitle.
  Band subtitle = DarkPixels(w, button.bottom + 1, subtitleBase + 4, &corner);
  EXPECT_GT(subtitle.dark, 0);
  EXPECT_NEAR((subtitle.left + subtitle.right) / 2, rc.right / 2, 3);
  StatusClose(0);
}

// Cancel pressed during a job of five frames, at the second: No lets the job run to its end
// (and a later press asks again), Yes stops it in the second frame, and later presses ask
// nothing.
bool g_jobCancelled = false;
// Plays the cancel routine of a tool: it only sets a flag, and the job loop looks at it between
// steps.
void QELAPI CancelJob() {
  g_cancelCalls++;
  g_jobCancelled = true;
}

TEST_F(StatusWindow, CancelStopsTheRunningJob) {
  struct Case {
    const char* answer;
    int framesDone;  // frames the job finished
    bool asksAgain;
    const char* report;
  };
  static const Case kCases[] = {
      {"No", 5, true, "Status cancel - job\r\n  Frame 5 of 5"},
      {"Yes", 1, false, "Status cancel - job\r\n  Do you want to cancel? Yes."},
  };
  const char* title = "Status cancel";
  std::vector<std::string> expected;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.answer);
    g_cancelCalls = 0;
    g_jobCancelled = false;
    StatusInit(module_, owner_, 0);
    ASSERT_EQ(StatusOpen(title, "job", CancelJob), 1);
    HWND w = FindWindowA(kClass, title);
    HWND button = GetDlgItem(w, IDCANCEL);
    int framesDone = 0;
    BoxReport box;
    std::string icon;
    // With Yes the flag is set during frame 2, so framesDone stays at 1 and the loop ends; with No
    // it runs up to 5.
    for (int frame = 1; frame <= 5 && !g_jobCancelled; frame++) {
      StatusSet(("Frame " + std::to_string(frame) + " of 5").c_str());
      if (frame == 2) {
        BoxIconSpy spy;
        BoxAnswer answer(title, c.answer);
        // Posted, not sent: the press waits in the queue until StatusCheck handles messages, and
        // the box then appears inside that call. The helper is already running to answer it.
        PostMessageA(button, BM_CLICK, 0, 0);
        EXPECT_EQ(StatusCheck(), 0);
        box = answer.Finish();
        icon = spy.LastIcon();
      } else {
        EXPECT_EQ(StatusCheck(), 0);
      }
      if (!g_jobCancelled) framesDone = frame;
    }
    EXPECT_EQ(box.status, 0);
    EXPECT_EQ(box.text, kCancelQuestion);
    EXPECT_EQ(box.defaultButton, "No");
    EXPECT_EQ(box.owner, w);
    EXPECT_EQ(icon, "question");
    EXPECT_EQ(framesDone, c.framesDone);
    if (c.asksAgain) {
      EXPECT_EQ(g_cancelCalls, 0);
      BoxAnswer again(title, "No");
      PostMessageA(button, BM_CLICK, 0, 0);
      EXPECT_EQ(StatusCheck(), 0);
      EXPECT_EQ(again.Finish().status, 0) << "not cancelled: the next press asks again";
      // The second question has replaced the status text, so it is set again to get the report the
      // table expects.
      StatusSet("Frame 5 of 5");
    } else {
      EXPECT_TRUE(NoBoxDuring(title, "No", [&] {
        PostMessageA(button, BM_CLICK, 0, 0);
        // The press is taken without a box, and asking directly to cancel gives 1 because the job
        // is already cancelled.
        EXPECT_EQ(StatusCheck(), 0);
        EXPECT_EQ(StatusDoCancel(), 1);
      })) << "cancelled: no further question";
      EXPECT_EQ(g_cancelCalls, 1) << "the cancel routine runs once";
    }
    StatusClose(0);
    // The window is gone by now; its handle serves only as the number printed in the report.
    expected.push_back(ReportLine(w, c.report));
  }
  // One owner serves both rounds, so the reports must also come in the order of the cases.
  EXPECT_EQ(Reports(OwnerLines()), expected);
}

TEST_F(StatusWindow, CloseBoxAndEndOfSessionAskToCancel) {
  const char* title = "Status close box";
  HWND w = Open(title, "job");
  ASSERT_TRUE(w);
  StatusSet("Working");
  {
    BoxAnswer answer(title, "No");
    // The close message takes the same way as a press on Cancel: it waits in the queue until
    // StatusCheck.
    PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(StatusCheck(), 0);
    EXPECT_EQ(answer.Finish().text, kCancelQuestion);
  }
  EXPECT_TRUE(IsWindow(w) && IsWindowVisible(w)) << "No keeps the window";
  {
    BoxAnswer answer(title, "No");
    // Sent within one thread, so the window procedure runs at once and the box is shown and
    // answered before this call returns.
    EXPECT_EQ(SendMessageA(w, WM_QUERYENDSESSION, 0, 0), FALSE) << "the job holds the session";
    EXPECT_EQ(answer.Finish().text, kCancelQuestion);
  }
  {
    BoxAnswer answer(title, "Yes");
    EXPECT_EQ(SendMessageA(w, WM_QUERYENDSESSION, 0, 0), TRUE);
    EXPECT_EQ(answer.Finish().status, 0);
  }
  EXPECT_EQ(g_cancelCalls, 1);
  EXPECT_TRUE(NoBoxDuring(title, "No", [&] {
    // After the Yes above, closing needs no question any more and really ends the window, which
    // StatusCheck tells by returning 1.
    PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(StatusCheck(), 1) << "the window has ended";
  }));
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(StatusGetHWND(), (void*)owner_);
  // Closing still succeeds after the window has gone by itself.
  EXPECT_EQ(StatusClose(0), 1);
  EXPECT_TRUE(Reports(OwnerLines()).empty()) << "a window that is gone reports nothing";
}

// StatusClose waits for Done only when asked to, allowed to (no no-wait flag) and shown.
TEST_F(StatusWindow, CloseWaitsForDoneOnlyWhenAskedAndShown) {
  struct Case {
    const char* name;
    bool noWait;
    int wait;
    bool shown;
    UINT press;  // how the user ends the wait: BM_CLICK on Done, or WM_CLOSE; 0 for no wait
    bool toButton;
  };
  static const Case kCases[] = {
      {"Done pressed", false, 1, true, BM_CLICK, true},
      {"close box", false, 1, true, WM_CLOSE, false},
      {"no-wait flag", true, 1, true, 0, false},
      {"no wait asked", false, 0, true, 0, false},
      {"wait flag in a high byte only", false, 0x100, true, 0, false},
      {"never shown", false, 1, false, 0, false},
  };
  const char* title = "Status done";
  std::vector<std::string> expected;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HWND w = Open(title, "job", c.noWait);
    ASSERT_TRUE(w);
    if (c.shown) StatusSet("Finished");
    HWND button = GetDlgItem(w, IDCANCEL);
    // These flags are atomic because the user thread sets them while this thread is running. The
    // label and the visibility are plain variables, read only after the join.
    std::atomic<bool> pressed{false}, rescued{false}, stuck{false};
    std::string label;
    bool visibleWhileWaiting = false;
    // StatusClose may block this thread, so the user's part has to run on another one.
    std::thread user([&] {
      if (c.press) {
        if (WaitUntil([&] { return WindowText(button) == "&Done"; })) label = "&Done";
        // Gives a StatusClose that wrongly does not wait the time to remove the window, which the
        // next check would then notice.
        Sleep(300);
        visibleWhileWaiting = IsWindowVisible(w) != 0;
        pressed = true;
        PostMessageA(c.toButton ? button : w, c.press, 0, 0);
        if (!WaitUntil([&] { return !IsWindow(w); }, 5000)) {
          stuck = true;  // the press went unnoticed: any message lets the wait look again
          PostMessageA(w, WM_NULL, 0, 0);
        }
      } else if (!WaitUntil([&] { return !IsWindow(w); }, 5000)) {
        rescued = true;  // it waited after all: end the wait so the test can go on
        PostMessageA(button, BM_CLICK, 0, 0);
      }
    });
    EXPECT_EQ(StatusClose(c.wait), 1);
    EXPECT_FALSE(IsWindow(w));
    // Must come before label and visibleWhileWaiting are read, which the thread writes without a
    // lock.
    user.join();
    if (c.press) {
      EXPECT_TRUE(pressed) << "closed before Done was pressed";
      EXPECT_FALSE(stuck) << "still waiting after Done was pressed";
      EXPECT_EQ(label, "&Done");
      EXPECT_TRUE(visibleWhileWaiting);
    } else {
      EXPECT_FALSE(rescued) << "waited for a press";
    }
    EXPECT_EQ(StatusCheck(), 0) << "no quit message is left for the tool";
    // A window that never got a status text reports "Loading..." in its place.
    expected.push_back(ReportLine(w, std::string("Status done - job\r\n  ") +
                                         (c.shown ? "Finished" : "Loading...")));
  }
  EXPECT_EQ(Reports(OwnerLines()), expected);
}

TEST_F(StatusWindow, MessagesTakeTheirIconAndCaption) {
  struct Case {
    const char* text;
    const char* caption;  // none: StatusMessage, captioned with the title
    int error;
    const char* icon;
  };
  static const Case kCases[] = {
      {"Disk full.", nullptr, 1, "error"},
      {"All frames written.", nullptr, 0, "information"},
      {"Look here.", "Another caption", 0x100, "information"},
      {"Broken input.", "Another caption", 0x201, "error"},
  };
  const char* title = "Status messages";
  HWND w = Open(title, "job");
  ASSERT_TRUE(w);
  StatusSet("Working");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // A new spy for each case clears the icon noted before, so a box without a hook call cannot
    // pass with the previous icon.
    BoxIconSpy spy;
    BoxAnswer answer(c.caption ? c.caption : title, "OK");
    // Only the low byte of the error flag chooses the icon: 0x100 ends in 00 and gives
    // information, 0x201 ends in 01 and gives error.
    int r = c.caption ? StatusMessageTitle(c.text, c.caption, c.error) : StatusMessage(c.text, c.error);
    EXPECT_EQ(r, 0);
    BoxReport box = answer.Finish();
    EXPECT_EQ(box.status, 0);
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.buttons, "OK");
    EXPECT_EQ(box.owner, w);
    EXPECT_EQ(spy.LastIcon(), c.icon);
    EXPECT_EQ(GetFocus(), GetDlgItem(w, IDCANCEL)) << "the focus is back on the button";
  }
  StatusClose(0);
}

TEST_F(StatusWindow, MinimiseAndRestoreKeepTheMenuAndTellTheOwner) {
  HWND w = Open("Status minimise", "job");
  ASSERT_TRUE(w);
  // FALSE gets the window's own menu instead of resetting it, so the later checks see the entries
  // as the window changes them.
  HMENU menu = GetSystemMenu(w, FALSE);
  auto greyed = [&](int position) {
    return (GetMenuState(menu, position, MF_BYPOSITION) & MF_GRAYED) != 0;
  };
  // Restore, Move, Size, Minimize, Maximize.
  EXPECT_EQ((std::vector<bool>{greyed(0), greyed(1), greyed(2), greyed(3), greyed(4)}),
            (std::vector<bool>{true, false, true, false, true}));
  StatusSet("Working");
  SendMessageA(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(w));
  EXPECT_FALSE(greyed(0));
  EXPECT_TRUE(greyed(3));
  StatusSet("Still working");
  EXPECT_TRUE(IsIconic(w)) << "progress leaves a minimised window as it is";
  // Restoring swaps the two grey entries back and makes the window send the owner the message it
  // prints as "restored".
  SendMessageA(w, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(w));
  EXPECT_TRUE(greyed(0));
  EXPECT_FALSE(greyed(3));
  StatusClose(0);
  const std::vector<std::string>& lines = OwnerLines();
  // Exactly two lines: neither the first showing nor minimising sends a restore message, and the
  // report follows when the window closes.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "restored");
  EXPECT_EQ(lines[1], ReportLine(w, "Status minimise - job\r\n  Still working"));
}

TEST_F(StatusWindow, ToolRunsOnWithoutAWindowWhenTheClassIsTaken) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = module_;
  wc.lpszClassName = kClass;
  // Occupies the class name first, so the status window cannot register its own class and opening
  // fails.
  ASSERT_TRUE(RegisterClassA(&wc));
  StatusInit(module_, owner_, 0);
  EXPECT_EQ(StatusOpen("Status failed", "job", OnCancel), 0);
  // Must do nothing rather than fail, since a tool goes on reporting progress without a window.
  StatusSet("Nobody sees this");
  EXPECT_FALSE(FindWindowA(kClass, nullptr));
  EXPECT_EQ(StatusGetHWND(), (void*)owner_);
  {
    // Without a window the box has no title for its caption.
    BoxAnswer answer("", "Yes");
    EXPECT_EQ(StatusAsk("Asked without a window?", 1), 1);
    BoxReport r = answer.Finish();
    EXPECT_EQ(r.text, "Asked without a window?");
    EXPECT_EQ(r.owner, owner_);
  }
  // Having no window is not the same as an ended one: the result is 0, so the tool does not stop.
  EXPECT_EQ(StatusCheck(), 0);
  EXPECT_EQ(StatusClose(1), 1) << "returns at once, and unregisters the class of that name";
  EXPECT_TRUE(Reports(OwnerLines()).empty());
}

// An owner handle that names no window (a wrong "/#" value, or an owner that has closed) would
// make the system refuse every box; the boxes then belong to no window, and are still shown.
TEST_F(StatusWindow, OwnerThatIsNoWindowStillGetsQuestionsAsked) {
  // Any value would do as long as no window has it, which the next line makes sure of.
  HWND bogus = (HWND)(UINT_PTR)0x00ABCDE0;
  ASSERT_FALSE(IsWindow(bogus));
  const char* title = "Status lost owner";
  StatusInit(module_, bogus, 0);
  // No cancel routine is given, and opening has to succeed without one.
  ASSERT_EQ(StatusOpen(title, "job", nullptr), 1);
  // The useless handle is not passed on; null is what lets the box appear without an owner.
  EXPECT_EQ(StatusGetHWND(), nullptr);
  BoxAnswer answer(title, "Yes");
  EXPECT_EQ(StatusAsk("Is anyone there?", 1), 1);
  BoxReport r = answer.Finish();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.owner, nullptr);
  EXPECT_EQ(StatusClose(0), 1);
}

TEST_F(StatusWindow, CopyDataHandsOverTheAnswer) {
  // Six bytes are the five letters and the terminating zero. The 1 is the owner's own answer to
  // the message, handed back by CopyData.
  EXPECT_EQ(CopyData(owner_, 0x77, 0x55, 6, "hello"), 1);
  // A handle without a window gives 0, and nothing reaches the owner, so only one line is expected
  // below.
  EXPECT_EQ(CopyData((void*)(UINT_PTR)0x00ABCDE0, 0x77, 0x55, 6, "hello"), 0);
  EXPECT_EQ(Reports(OwnerLines()), std::vector<std::string>{"copydata 00000077 55 6 1 hello"});
}

}  // namespace
