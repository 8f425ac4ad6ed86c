// The main loop: messages first; with an empty queue the due frame is stepped (decode, convert,
// blit, advance), the end of a movie moves on to the next one, the playlist's next pass or the
// end clip, and the loop sleeps in slices of at most 10 ms.  At WM_QUIT the summary is shown.
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include "display/convert_to_buffer.h"
#include "player/player_state.h"

namespace {

enum { kSummaryTextSize = 4096, kStatsTextSize = 256 };

void DrawStatsLine(HWND window, MovieHandle* m) {
  PlayerState& p = Player();
  RealtimeStats r;
  GetRealtimeStats(0, m, &r);
  char text[kStatsTextSize];
  FormatStatsLine(text, sizeof text, &r);
  HDC dc = GetDC(window);
  SetTextColor(dc, 0xFFFF);
  SetBkColor(dc, 0);
  SetTextAlign(dc, TA_CENTER | TA_TOP);
  ExtTextOutA(dc, (p.statsRect.right - p.statsRect.left) / 2, p.statsRect.top, ETO_OPAQUE,
              &p.statsRect, text, (UINT)strlen(text), nullptr);
  ReleaseDC(window, dc);
}

// The movie that ended is closed; its buffer stays until the next one is open.
bool NextMovie() {
  PlayerState& p = Player();
  CloseMovie(p.movie);
  p.movie = nullptr;
  p.previousBuffer = p.buffer;
  p.buffer = nullptr;
  CloseMovieFile();
  p.movieLoops = 1;
  if (!p.settings.fullScreen) {
    RECT r;
    GetWindowRect(p.window, &r);
    p.settings.x = r.left;
    p.settings.y = r.top;
  }
  return OpenNextMovie();
}

// The movie ended or was left: the next name, the next pass, or the end clip.  False when the
// program must end with 1.
bool MoveOn(HWND window) {
  PlayerState& p = Player();
  p.movieEnded = false;
  p.request = RequestNone;
  PauseMovie(p.movie, 1);
  if (p.endClipPlaying) {
    // The end clip itself stopped: nothing follows it.
    p.endClipTime = 0;
    return true;
  }
  if (NamesRemain(&p.playlist)) return NextMovie();
  if (NextPass(&p.playlist, &p.settings)) return NextMovie();
  ShowEndLogo(window);
  return true;
}

void CloseEverything() {
  PlayerState& p = Player();
  CloseMovie(p.movie);
  p.movie = nullptr;
  CloseMovieFile();
  CloseBlitBuffer(p.buffer);
  p.buffer = nullptr;
  CloseBlitBuffer(p.previousBuffer);
  p.previousBuffer = nullptr;
}

void ShowSummary() {
  PlayerState& p = Player();
  static char text[kSummaryTextSize];
  const bool any = p.settings.showSummary &&
                   FormatSummary(text, sizeof text, &p.summary, &p.summaryExtras);
  CloseEverything();
  if (!any) return;
  // Let whatever was covered by the window repaint before the box comes.
  RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Sleep(10);
  MessageBoxA(nullptr, text, "Zivo Playback Summary", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

void TakeSummary() {
  PlayerState& p = Player();
  if (!p.movie) return;
  GetPlaybackSummary(p.movie, &p.summary);
  lstrcpynA(p.summaryStyle, p.buffer ? DescribeBlitBuffer(p.buffer) : "", sizeof p.summaryStyle);
  p.summaryExtras.blitStyle = p.summaryStyle;
  p.summaryExtras.screenWidth = p.buffer ? p.buffer->screenWidth : 0;
  p.summaryExtras.screenHeight = p.buffer ? p.buffer->screenHeight : 0;
  p.summaryExtras.screenBits = p.buffer ? p.buffer->screenBits : 0;
}

void StepFrame(HWND window) {
  PlayerState& p = Player();
  p.skipBlackFill = false;
  MovieHandle* m = p.movie;
  BlitBuffer* b = p.buffer;
  if (!m || !b) return;
  // A stopped movie (its file ended early or failed) has nothing more to show.
  if (DecodeFrame(m)) {
    p.movieEnded = true;
    return;
  }
  if (LockBlitBuffer(b)) {
    ConvertToBuffer(m, b->pointer, b->pitch, b->height, 0, 0, 0, 0, m->displayWidth,
                    m->displayHeight, b->flags | p.copyFlags);
    p.copyFlags &= ~0x80000000u;
    UnlockBlitBuffer(b);
  }
  const int count = GetDirtyRects(m, b->flags);
  RECT rects[kMaxDirtyRects];
  for (int i = 0; i < count; i++) {
    const DirtyRect& d = m->rects[i];
    rects[i] = {d.x, d.y, d.x + d.width, d.y + d.height};
  }
  BlitToScreen(b, rects, (uint32_t)count);
  if (m->currentFrame.load() >= (int32_t)m->frames) {
    // 0 and below loop endlessly and are not counted down.
    if (p.movieLoops > 0 && --p.movieLoops == 0) p.movieEnded = true;
    else AdvanceFrame(m);
  } else {
    AdvanceFrame(m);
  }
  if (p.settings.showStats) DrawStatsLine(window, m);
  if (p.userPaused) PauseMovie(m, 1);
}

int RunMainLoop() {
  PlayerState& p = Player();
  for (;;) {
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) break;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      continue;
    }
    HWND window = p.window;
    const int wait = FrameWait(p.movie);
    if ((wait && p.request != RequestQuitMovie) || p.closing) {
      p.sleepBalance += 1;
    } else {
      if (p.movieEnded || p.request == RequestQuitMovie) {
        if (!MoveOn(window)) {
          CloseEverything();
          return 1;
        }
      }
      StepFrame(window);
    }
    if (p.userPaused || (!p.focused && !p.settings.keepPlayingUnfocused)) p.sleepBalance += 5;
    if (p.sleepBalance > 0) {
      const uint32_t start = QelTimerRead();
      Sleep((DWORD)(p.sleepBalance < 10 ? p.sleepBalance : 10));
      p.sleepBalance -= (int32_t)(QelTimerRead() - start);
      if (p.sleepBalance < -100) p.sleepBalance = -100;
    }
    if (p.endClipPlaying && !p.closing &&
        (p.endClipTime == 0 || (int32_t)(QelTimerRead() - p.endClipTime) >= 0 || !p.movie ||
         p.request == RequestQuitEndClip)) {
      p.closing = true;
      DestroyWindow(p.window);
    }
  }
  ShowSummary();
  return 0;
}
