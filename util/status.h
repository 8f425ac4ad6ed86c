// State of the process's one status window, shared by the files of the status family. Every
// call runs on the thread that opened the window, so nothing here is guarded.
#pragma once
#include <windows.h>

#include <stdint.h>

#include <string>

#include "include/qelutil.h"

enum { kStatusClassNameSize = 14 };  // "QELSTATUS", four letters, terminator
enum { kStatusButtonId = IDCANCEL }; // so that Esc, through the dialog keys, presses it too

struct StatusState {
  HINSTANCE module;
  HWND owner;
  bool noWait;
  HWND window;  // none when not open; cleared when the thread's quit message is met
  HWND button;
  char className[kStatusClassNameSize];
  std::string title, subtitle, text;
  StatusCancelRoutine cancel;
  bool cancelled;
  uint32_t cancelRequests;  // raised on every request; StatusClose watches it for Done
  HICON icon;
  HFONT subtitleFont;
  RECT client;
};

extern StatusState g_status;

// "QELSTATUS" and one letter 'A' + n for each 4-bit group of the low 16 bits of the module
// handle, highest first: distinct modules of one process register distinct classes.
void StatusClassName(uintptr_t module, char out[kStatusClassNameSize]);

// Handles every pending message of the thread (the status window's dialog keys included);
// true when the quit message was met, which ends the status window.
bool StatusPump();
// Stores the status text and repaints a window that exists; never shows a hidden one.
void StatusSetText(const std::string& text);
void StatusRepaint();
// Destroys the button and the window; the window's end posts the quit message.
void StatusDestroyWindows();
// The caption of the status family's own boxes: the window's title, empty without a window.
const char* StatusCaption();
