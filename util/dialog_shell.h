// State of the process's one dialog shell, shared by its files. The calling thread owns the
// dialog; the work thread reads the dialog handle and writes the result and the flags, so those
// are atomics.
#pragma once
#include <windows.h>

#include <stdint.h>

#include <atomic>

#include "include/qelutil.h"

enum { kDialogCaptionSize = 256 };

struct DialogShellState {
  HINSTANCE module;
  HWND owner;
  void* argument;
  QelDialogWork work;
  QelDialogCommand command;
  QelDialogFilter filter;
  std::atomic<QelDialogTimer> timer;
  std::atomic<HWND> dialog;  // none when closed
  std::atomic<bool> closeWhenDone;
  std::atomic<bool> finished;
  std::atomic<int32_t> result;
  // Read right after the dialog is made, before the work thread starts; read-only afterwards.
  char caption[kDialogCaptionSize];
};

extern DialogShellState g_dialog;

// Where the dialog goes against its owner: centred on it when the dialog is narrow enough (its
// width x 3/2 less than the owner's), else overlapping the owner's right edge by 20 pixels;
// centred vertically; moved back inside a screen of the given size at the right and bottom.
void PlaceDialog(const RECT& dialog, const RECT& owner, int screenWidth, int screenHeight,
                 int* x, int* y);
