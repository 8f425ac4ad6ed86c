// One name of the playlist opened and shown: the decoder's next-open settings, the movie (by
// name, inside the player's own program file, or inside another file at an offset), the shown
// size, the blitting buffer and the window's place.
#include <windows.h>
#include <string.h>

#include "player/player_state.h"

namespace {

void HandNextOpenSettings(const PlayerSettings& s) {
  NextOpenSettings* next = GetNextOpenSettings();
  if (s.rateNumerator != -1 && s.rateDenominator != -1) {
    next->rateNumerator = (uint32_t)s.rateNumerator;
    next->rateDenominator = (uint32_t)s.rateDenominator;
  }
  if (s.trackId) {
    next->trackCount = 1;
    next->trackIds[0] = s.trackId;
  }
  if (s.readSpeed) next->simulatedSpeed = (int32_t)s.readSpeed;
  if (s.readBufferSize != -1) next->readBufferSize = s.readBufferSize;
}

// The file of a movie that starts at an offset inside it, positioned there.
HANDLE OpenAtOffset(const char* path, uint64_t offset) {
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (f == INVALID_HANDLE_VALUE) return f;
  LARGE_INTEGER to;
  to.QuadPart = (LONGLONG)offset;
  if (!SetFilePointerEx(f, to, nullptr, FILE_BEGIN)) {
    CloseHandle(f);
    return INVALID_HANDLE_VALUE;
  }
  return f;
}

// Ends the program's start of a movie with a message: the window goes, the caller returns 1.
bool FailOpen(const char* text) {
  PlayerState& p = Player();
  ShowPlayerError(text, "Zivo Error");
  CloseMovieFile();
  if (p.window) DestroyWindow(p.window);
  p.window = nullptr;
  return false;
}

MovieHandle* OpenNamed(const char* name) {
  PlayerState& p = Player();
  const uint32_t flags = p.settings.openFlags;
  static MovieName parsed;
  if (!ParseMovieName(name, &parsed)) {
    FailOpen("Error opening file.");
    return nullptr;
  }
  if (parsed.kind == NameOwnProgram) {
    char self[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    p.file = (n && n < sizeof self) ? OpenAtOffset(self, parsed.offset) : INVALID_HANDLE_VALUE;
    if (p.file == INVALID_HANDLE_VALUE) {
      FailOpen("Error opening EXE file.");
      return nullptr;
    }
  } else {
    if (CheckForNewVersion()) {
      // The page is open and the window gone; the program ends so that an update can install.
      p.window = nullptr;
      return nullptr;
    }
    if (parsed.kind == NameFileAtOffset) {
      p.file = OpenAtOffset(parsed.path, parsed.offset);
      if (p.file == INVALID_HANDLE_VALUE) {
        FailOpen("Error opening file.");
        return nullptr;
      }
    }
  }
  HandNextOpenSettings(p.settings);
  MovieHandle* m = p.file != INVALID_HANDLE_VALUE ? OpenMovie((const void*)p.file, flags | OpenFileHandle)
                                                  : OpenMovie(parsed.path, flags);
  if (!m) FailOpen(MovieErrorText());
  return m;
}

// Exact doubling goes to the converters: the movie is switched to the scale mode that doubles
// and its display size follows.
void ApplyScaleMode(MovieHandle* m, uint32_t scale, uint32_t width, uint32_t height) {
  m->flags = (m->flags & ~(uint32_t)kOpenScaleMask) | (scale << kOpenScaleShift);
  m->displayWidth = width;
  m->displayHeight = height;
}

int32_t CentredX(const BlitBuffer* b, int32_t screen, int32_t window) {
  return window > screen ? -b->clientX : ((screen - window) / 2) & ~3;
}
int32_t CentredY(const BlitBuffer* b, int32_t screen, int32_t window) {
  return window > screen ? -b->clientY : (screen - window) / 2;
}

}  // namespace

void CloseMovieFile() {
  PlayerState& p = Player();
  if (p.file != INVALID_HANDLE_VALUE) CloseHandle(p.file);
  p.file = INVALID_HANDLE_VALUE;
}

bool OpenNextMovie() {
  PlayerState& p = Player();
  PlayerSettings& s = p.settings;
  static char name[kCommandBufferSize];
  if (!TakeNextName(&p.playlist, name, sizeof name)) return FailOpen("Error opening file.");
  p.movie = OpenNamed(name);
  if (!p.movie) return false;
  MovieHandle* m = p.movie;

  uint32_t bufferFlags = s.bufferFlags & ~kBufferStretchMask;
  uint32_t scale = (m->flags & kOpenScaleMask) >> kOpenScaleShift;
  const uint32_t oldScale = scale;
  uint32_t displayWidth = m->displayWidth, displayHeight = m->displayHeight;
  ShownSize shown = ShownSizeForMovie(&s, &bufferFlags, m->displayWidth, m->displayHeight, &scale,
                                      &displayWidth, &displayHeight);
  if (scale != oldScale) ApplyScaleMode(m, scale, displayWidth, displayHeight);

  if (s.fullScreen || s.showStats) p.skipBlackFill = false;
  BlitBuffer* b = OpenBlitBuffer(p.window, m->displayWidth, m->displayHeight, bufferFlags);
  if (p.previousBuffer) {
    CloseBlitBuffer(p.previousBuffer);
    p.previousBuffer = nullptr;
    // The display state the old buffer held is free now.
    if (!b) b = OpenBlitBuffer(p.window, m->displayWidth, m->displayHeight, bufferFlags);
  }
  if (!b) {
    ShowWindow(p.window, SW_HIDE);
    char text[128];
    lstrcpynA(text, BlitBufferError(), sizeof text);
    ShowPlayerError(text, "Zivo Error");
    DestroyWindow(p.window);
    p.window = nullptr;
    CloseMovie(m);
    p.movie = nullptr;
    CloseMovieFile();
    return false;
  }
  p.buffer = b;
  SetBlitScale(shown.width, b, shown.height);

  const int32_t screenW = (int32_t)s.screenWidth, screenH = (int32_t)s.screenHeight;
  int32_t x = s.x, y = s.y;
  if (x == kCentrePosition) x = CentredX(b, screenW, (int32_t)b->windowWidth);
  if (y == kCentrePosition) y = CentredY(b, screenH, (int32_t)b->windowHeight);
  int32_t wx, wy, ww, wh;
  if (s.fullScreen) {
    AlignWindowPos(&x, b, &y);
    p.videoX = x;
    p.videoY = y;
    wx = -b->clientX;
    wy = -b->clientY;
    ww = screenW + (int32_t)b->frameWidth;
    wh = screenH + (int32_t)b->frameHeight;
  } else {
    p.videoX = p.videoY = 0;
    wx = x;
    wy = y;
    ww = (int32_t)b->windowWidth;
    wh = (int32_t)b->windowHeight;
  }
  SizeWindowForStats(ww, p.window, wx, wy, wh);
  ShowWindow(p.window, SW_SHOWNORMAL);
  SetBlitOffset(p.videoX, b, p.videoY);
  // Interlaced modes write every other row: the first paint fills black behind them.
  const uint32_t mode = (m->flags & kOpenScaleMask) >> kOpenScaleShift;
  if (mode == 2 || mode == 5 || mode == 6) {
    p.skipBlackFill = false;
    RECT video = {p.videoX, p.videoY, p.videoX + (LONG)b->shownWidth, p.videoY + (LONG)b->shownHeight};
    InvalidateRect(p.window, &video, FALSE);
  }
  return true;
}
