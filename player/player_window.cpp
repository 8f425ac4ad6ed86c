// The player's window: its class and creation, the window procedure (keys, focus, painting,
// placement) and the sizing that makes room for the statistics line.
#include <windows.h>
#include <string.h>

#include "player/player_state.h"

namespace {

// Registers and creates the player's window, sizes it and answers its messages. The handlers share
// the state that Player() returns: pausing acts on the movie at once, while skipping and quitting
// leave a flag or request there. The class must be registered before the window is created, since
// creation finds it by name. The video's offset in the window, videoX and videoY, links the
// sizing, the alignment of moves and the blit position.
const char kClassName[] = "ZivoWin";
const char kTitle[] = "Zivo Video Player";
// Only measured: the widest line the statistics can need.
const char kStatsSample[] =
    "Fre: 2000, FPS: 100.0, Buf: 100%, Vid: 55%, Aud: 55%, Blit: 55%, Read: 55%, Back: 55%, "
    "Rate: 1000000";

// A set control bit switches its keys off: a mask of 5 blocks pausing, stepping and quitting but
// still lets '.' skip.
enum : uint32_t {
  kControlPause = 1,
  kControlSkip = 2,
  kControlQuit = 4,
  kStyleWithCaption = 0x82CA0000u,     // pop-up, clip children, caption, system menu, minimise
  kStyleWithoutCaption = 0x820A0000u,  // the same without the caption
};

void OnChar(WPARAM key) {
  PlayerState& p = Player();
  const uint32_t mask = p.settings.controlMask;
  switch (key) {
    case '\r':
      // One frame is shown; the step pauses again while the user's pause holds.
      if (!(mask & kControlPause)) PauseMovie(p.movie, 0);
      break;
    case ' ':
      if (!(mask & kControlPause)) {
        // The user's choice is stored apart from the movie's own pause, so that regaining focus
        // can restore it.
        p.userPaused = !p.userPaused;
        PauseMovie(p.movie, p.userPaused ? 1 : 0);
      }
      break;
    case '.':
      if (!(mask & kControlSkip) && !p.endClipPlaying) p.movieEnded = true;
      break;
    case 27:
      if (!(mask & kControlQuit)) {
        // With one pass left and no names, NextPass counts down to 0 and NamesRemain is false, so
        // the playlist can't carry on after Escape.
        p.settings.listLoops = 1;
        p.playlist.names[0] = 0;
        if (p.endClipPlaying) {
          p.request = RequestQuitEndClip;
        } else {
          p.request = RequestQuitMovie;
          TakeSummary();
        }
      }
      break;
    default:
      break;
  }
}

// A window move keeps the video where the buffer can show it.
void AlignMove(WINDOWPOS* pos) {
  PlayerState& p = Player();
  if (!p.buffer || (pos->flags & SWP_NOMOVE)) return;
  // The alignment is for the video, not the window corner: with x 101 and videoX 3 it is given
  // 104, and the 3 comes off again afterwards.
  int32_t x = pos->x + p.videoX, y = pos->y + p.videoY;
  AlignWindowPos(&x, p.buffer, &y);
  pos->x = x - p.videoX;
  pos->y = y - p.videoY;
}

}  // namespace

bool RegisterPlayerClass(HINSTANCE instance, bool hideCursor) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = PlayerWindowProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(101));
  wc.hCursor = hideCursor ? LoadCursorA(instance, MAKEINTRESOURCEA(101))
                          : LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
  // Without a class brush, and with WM_ERASEBKGND answered by 1, Windows erases nothing and the
  // black fill is left to painting.
  wc.hbrBackground = nullptr;
  wc.lpszClassName = kClassName;
  return RegisterClassA(&wc) != 0;
}

HWND CreatePlayerWindow(HINSTANCE instance, const PlayerSettings& s) {
  const DWORD style = s.windowStyle == 0 ? kStyleWithCaption : kStyleWithoutCaption;
  DWORD exStyle = s.topmost ? WS_EX_TOPMOST : 0;
  // Style 0 has caption and frame, 1 has the frame alone, and 2 has neither.
  if (s.windowStyle != 2) exStyle |= WS_EX_DLGMODALFRAME;
  // The 32 x 32 size is only a start, as SizeWindowForStats sets the real one. The style lacks
  // WS_VISIBLE, so the window starts hidden.
  return CreateWindowExA(exStyle, kClassName, kTitle, style, CW_USEDEFAULT, CW_USEDEFAULT, 32, 32,
                         (HWND)(UINT_PTR)s.parentWindow, nullptr, instance, nullptr);
}

void FillWindowBlack(HWND window) {
  HDC dc = GetDC(window);
  PatBlt(dc, 0, 0, 4096, 4096, BLACKNESS);
  ReleaseDC(window, dc);
}

void PaintWindow(HWND window) {
  PlayerState& p = Player();
  PAINTSTRUCT ps;
  // BeginPaint also validates the update region; without it WM_PAINT would keep coming.
  HDC dc = BeginPaint(window, &ps);
  if (!p.skipBlackFill) PatBlt(dc, 0, 0, 4096, 4096, BLACKNESS);
  p.copyFlags |= 0x80000000u;
  if (p.buffer) BlitToScreen(p.buffer, nullptr, 1);
  EndPaint(window, &ps);
}

// With statistics on, each call adds to videoX and videoY, so calling again without setting them
// afresh would shift the video twice.
void SizeWindowForStats(int32_t width, HWND window, int32_t x, int32_t y, int32_t height) {
  PlayerState& p = Player();
  if (p.settings.showStats) {
    HDC dc = GetDC(window);
    SIZE text = {0, 0};
    // The sample is exactly 100 characters long, so this count must change with it.
    GetTextExtentPoint32A(dc, kStatsSample, 100, &text);
    ReleaseDC(window, dc);
    const int32_t line = text.cx + 8;
    const int32_t top = p.videoY;
    if (width < line) {
      p.videoX += ((line - width) / 2) & ~3;
      width = line;
    }
    p.videoY += text.cy;
    height += text.cy;
    p.statsRect = {0, top, width, top + text.cy};
  }
  // This sends the position messages to PlayerWindowProc, which reads videoX and videoY, so they
  // must be final by now.
  SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageA(window, WM_NCPAINT, 1, 0);
}

LRESULT CALLBACK PlayerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  PlayerState& p = Player();
  switch (message) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_SETFOCUS:
      if (!p.settings.keepPlayingUnfocused) {
        // Focus coming back doesn't restart a movie that the user paused.
        PauseMovie(p.movie, p.userPaused ? 1 : 0);
        p.focused = true;
      }
      break;
    case WM_KILLFOCUS:
      if (!p.settings.keepPlayingUnfocused) {
        PauseMovie(p.movie, 1);
        p.focused = false;
      }
      break;
    case WM_PAINT:
      PaintWindow(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_CHAR:
      OnChar(wParam);
      return 0;
    case WM_WINDOWPOSCHANGING:
      // Changes the proposed position in place, before Windows applies it.
      AlignMove((WINDOWPOS*)lParam);
      break;
    case WM_WINDOWPOSCHANGED:
      if (p.buffer) SetBlitOffset(p.videoX, p.buffer, p.videoY);
      break;
    case WM_LBUTTONUP:
      if (p.endClipPlaying) OpenHomePage();
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
