// The front end's main window: the system's file-open dialog with the button panel under it.
#ifndef FRONTEND_SHELL_H
#define FRONTEND_SHELL_H

#include <windows.h>

// The whole program after the DLL search is made safe: settings, the dialog, settings again.
int RunFrontEnd(HINSTANCE instance, const char* commandLine);

#endif
