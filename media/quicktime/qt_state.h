// The process-wide state of the movie library that the readers share: not tried, ready or
// missing, and in the Win32 build the hidden idle window that it keeps while ready.
#pragma once

enum QtLibraryState { QtNotTried = 0, QtReady = 1, QtMissing = 2 };

// Every open starts here: starts the library on first use; false while it is missing.
bool QtStartUp();
QtLibraryState QtState();
// Dispatches every message waiting for the calling thread (the readers' get calls do it).
void QtPumpMessages();
// Tests: whether the next start-up fails, as a platform library that is not installed would.
void QtSetStartFailure(bool fail);
