// The library's process-wide state (not tried, ready, missing) and, in the Win32 build, the
// hidden idle window that it keeps while it is ready.
#include <gtest/gtest.h>

#include "media/quicktime/qt_state.h"
#include "tests/media/quicktime/qt_test_support.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

const char* Movie() {
  static std::string name = qttest::Material("pan_rgb.mov");
  return name.c_str();
}

TEST(QtState, MissingUntilShutDown) {
  QelQTShutdown();
  EXPECT_EQ(QtState(), QtNotTried);
  QtSetStartFailure(true);
  EXPECT_EQ(QTFileOpen(Movie(), 0, 0), nullptr);
  EXPECT_EQ(QtState(), QtMissing);
  // Once missing, every open fails at once, even when the library could start now.
  QtSetStartFailure(false);
  EXPECT_EQ(QTFileOpen(Movie(), 0, 0), nullptr);
  EXPECT_EQ(QTSFileOpen(qttest::Material("tone_twos.mov").c_str(), 0), nullptr);
  EXPECT_EQ(QtState(), QtMissing);
  // The shutdown lets the next open start again.
  QelQTShutdown();
  EXPECT_EQ(QtState(), QtNotTried);
  QtMovieReader* r = QTFileOpen(Movie(), 0, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(QtState(), QtReady);
  QTFileClose(r);
  QTFileClose(nullptr);
  QTSFileClose(nullptr);
  EXPECT_EQ(QTFileGet(nullptr), 0);
  EXPECT_EQ(QTSFileGet(nullptr, nullptr, 16), 0u);
  QelQTShutdown();
}

#ifdef _WIN32
// The idle window of this process: other test programs running beside this one have their own.
HWND OwnIdleWindow() {
  for (HWND w = FindWindowExA(nullptr, nullptr, "QELQTIDLE", nullptr); w;
       w = FindWindowExA(nullptr, w, "QELQTIDLE", nullptr)) {
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    if (process == GetCurrentProcessId()) return w;
  }
  return nullptr;
}

TEST(QtState, IdleWindowLivesWhileReady) {
  QelQTShutdown();
  EXPECT_EQ(OwnIdleWindow(), nullptr);
  QtSoundReader* s = QTSFileOpen(qttest::Material("tone_twos.mov").c_str(), 0);
  ASSERT_NE(s, nullptr);
  HWND w = OwnIdleWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(IsWindowVisible(w));
  EXPECT_EQ(GetWindowThreadProcessId(w, nullptr), GetCurrentThreadId());
  RECT rc;
  ASSERT_TRUE(GetWindowRect(w, &rc));
  EXPECT_EQ(rc.left, 32);
  EXPECT_EQ(rc.top, 32);
  EXPECT_EQ(rc.right - rc.left, 32);
  EXPECT_EQ(rc.bottom - rc.top, 32);
  EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & WS_POPUP);
  // A second reader shares the window.
  QtMovieReader* r = QTFileOpen(Movie(), 0, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(OwnIdleWindow(), w);
  // Messages posted to the thread are dispatched by the next get.
  PostMessageA(w, WM_NULL, 0, 0);
  QTFileGet(r);
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  QTFileClose(r);
  QTSFileClose(s);
  QelQTShutdown();
  EXPECT_EQ(OwnIdleWindow(), nullptr);
  EXPECT_FALSE(IsWindow(w));
  WNDCLASSA wc;
  EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), "QELQTIDLE", &wc));
  // And the next open makes it again.
  s = QTSFileOpen(qttest::Material("tone_twos.mov").c_str(), 0);
  ASSERT_NE(s, nullptr);
  EXPECT_NE(OwnIdleWindow(), nullptr);
  QTSFileClose(s);
  QelQTShutdown();
}
#endif

}  // namespace
