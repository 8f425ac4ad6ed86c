// The player program's state while it runs: one record per process, shared by the start-up, the
// window procedure, the main loop and the end clip.  Win32 only.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "codec/runtime/movie_runtime.h"
#include "display/blitbuffer.h"
#include "include/qelutil.h"
#include "player/player_settings.h"

enum PlayerRequest { RequestNone = 0, RequestQuitMovie = 1, RequestQuitEndClip = 2 };

struct PlayerState {
  PlayerSettings settings;
  Playlist playlist;
  HINSTANCE instance;
  HWND window;
  MovieHandle* movie;
  BlitBuffer* buffer;
  BlitBuffer* previousBuffer;       // the last movie's buffer, closed once the next one is open
  HANDLE file;                      // a movie opened through a handle; INVALID_HANDLE_VALUE if none
  int32_t movieLoops;               // plays left of the current movie (0 and below: endless)
  uint32_t copyFlags;               // bit 31 only: convert the whole frame next time
  bool skipBlackFill;
  bool movieEnded;
  bool closing;
  bool endClipPlaying;
  uint32_t endClipTime;             // when the end clip stops
  bool userPaused;
  bool focused;
  int request;                      // PlayerRequest
  PlaybackSummary summary;          // of the last movie that ended or was left
  SummaryExtras summaryExtras;
  char summaryStyle[64];            // the blitting style the summary names
  RECT statsRect;
  int32_t sleepBalance;             // ms
  int32_t videoX, videoY;           // the video's offset inside the client area
};

PlayerState& Player();

// player_window.cpp
bool RegisterPlayerClass(HINSTANCE instance, bool hideCursor);
HWND CreatePlayerWindow(HINSTANCE instance, const PlayerSettings& s);
LRESULT CALLBACK PlayerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PaintWindow(HWND window);
void SizeWindowForStats(int32_t width, HWND window, int32_t x, int32_t y, int32_t height);
void FillWindowBlack(HWND window);

// player_open.cpp: the next name of the playlist opened and shown; false when the program must
// end with 1 (its message has been shown and the window destroyed).
bool OpenNextMovie();
void CloseMovieFile();

// player_loop.cpp
int RunMainLoop();                  // the exit code of WinMain
void StepFrame(HWND window);
void TakeSummary();                 // the current movie's PlaybackSummary, kept for the summary box

// end_logo.cpp
void ShowEndLogo(HWND window);

// update_check_win32.cpp
int CheckForNewVersion();
void StoreVersionCheckDate();
void OpenVersionPage();
void OpenHomePage();

// The message boxes of the program; their owner is nobody, so that the window's state never
// keeps them from showing.
void ShowPlayerError(const char* text, const char* title);
