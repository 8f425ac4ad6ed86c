// The main of every GoogleTest program of ours. In the Win32 build it ends the program's other
// threads itself, one at a time, before the process exits.
//
// Why: the first time a test of a program fails or skips, GoogleTest's Win32 build starts a
// thread that waits on the main thread until the process ends. Exiting the process then has Wine
// end that blocked thread while the process itself goes down, and Wine 8 (i386) sometimes
// crashes its own process with SIGSEGV in that race, after every test has run and printed: the
// test's result is lost. Ended beforehand, and waited for, no thread is left for the exit to end.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>

namespace {

void EndOtherThreads() {
  const DWORD self = GetCurrentThreadId(), process = GetCurrentProcessId();
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != process || entry.th32ThreadID == self) continue;
    HANDLE thread = OpenThread(THREAD_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ThreadID);
    if (!thread) continue;
    if (TerminateThread(thread, 0)) WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
    entry.dwSize = sizeof entry;
  }
  CloseHandle(snapshot);
}

}  // namespace
#endif

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
#ifdef _WIN32
  fflush(stdout);
  fflush(stderr);
  EndOtherThreads();
#endif
  return result;
}
