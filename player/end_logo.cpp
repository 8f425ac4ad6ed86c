// The end clip: a short movie kept in the program's resources, played from memory at its own
// size in the middle of the window for a little over two seconds after the last movie.
#include <windows.h>

#include "player/end_clip.h"
#include "player/player_state.h"

namespace {

const uint32_t kEndClipMs = 2250;

// The clip's movie image, which stays mapped as long as the program runs.
const void* EndClipImage(HINSTANCE instance) {
  HRSRC r = FindResourceA(instance, MAKEINTRESOURCEA(kEndClipResource), (LPCSTR)RT_RCDATA);
  HGLOBAL g = r ? LoadResource(instance, r) : nullptr;
  return g ? LockResource(g) : nullptr;
}

// A buffer at the clip's size replaces one too small for it.
bool ReplaceBuffer(HWND window, uint32_t width, uint32_t height) {
  PlayerState& p = Player();
  PlayerSettings& s = p.settings;
  if ((s.bufferFlags & kBufferChangeMode) && (s.modeWidth < width || s.modeHeight < height)) {
    // The changed display mode cannot hold the clip: back to the desktop's mode.
    s.bufferFlags &= ~kBufferChangeMode;
    CloseBlitBuffer(p.buffer);
    p.buffer = nullptr;
    s.fullScreen = false;
  }
  BlitBuffer* b = OpenBlitBuffer(window, width, height, s.bufferFlags & ~kBufferStretchMask);
  if (!b) return false;
  CloseBlitBuffer(p.buffer);
  p.buffer = b;
  if (!s.fullScreen) {
    const int32_t w = (int32_t)b->windowWidth, h = (int32_t)b->windowHeight;
    SetWindowPos(window, nullptr, ((int32_t)s.screenWidth - w) / 2, ((int32_t)s.screenHeight - h) / 2,
                 w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageA(window, WM_NCPAINT, 1, 0);
    p.videoX = p.videoY = 0;
  }
  return true;
}

}  // namespace

void ShowEndLogo(HWND window) {
  PlayerState& p = Player();
  TakeSummary();
  const void* image = EndClipImage(p.instance);
  MovieHandle* clip = image ? OpenMovie(image, OpenFromMemory) : nullptr;
  CloseMovie(p.movie);
  CloseMovieFile();
  p.movie = clip;
  p.endClipPlaying = true;
  if (!clip) {
    // The loop ends the program at once.
    p.endClipTime = 0;
    return;
  }
  FillWindowBlack(window);
  p.movieLoops = -1;
  p.endClipTime = QelTimerRead() + kEndClipMs;
  p.settings.showStats = false;
  p.userPaused = false;
  const uint32_t w = clip->displayWidth, h = clip->displayHeight;
  if (!p.buffer || p.buffer->width < w || p.buffer->height < h) {
    if (!ReplaceBuffer(window, w, h)) {
      CloseMovie(clip);
      p.movie = nullptr;
      return;
    }
  } else {
    ClearBlitBuffer(p.buffer);
  }
  BlitBuffer* b = p.buffer;
  SetBlitScale(b->width, b, b->height);
  p.videoX += (int32_t)(b->width - w) / 2;
  p.videoY += (int32_t)(b->height - h) / 2;
  SetBlitOffset(p.videoX, b, p.videoY);
}
