// The advanced player dialogs ("ZIVOPLAY", "KSXPLAY") and the self-playing program maker.
#ifndef FRONTEND_PLAY_DIALOGS_H
#define FRONTEND_PLAY_DIALOGS_H

#include <windows.h>

#include <string>

void RunZivoPlayDialog(HWND owner, const std::string& names, HINSTANCE instance);
void RunKestrPlayDialog(HWND owner, const std::string& names, HINSTANCE instance);
void RunQel2ExeDialog(HWND owner, HINSTANCE instance, const std::string& names,
                      const std::string& switches, bool video);

#endif
