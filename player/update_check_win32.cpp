// The update check on Windows: the local date, the stored date of the last check in WIN.INI,
// the question, and the shell opening the version page or the home page.
#include <windows.h>
#include <shellapi.h>

#include "player/player_state.h"

namespace {

const char kSection[] = "Qelsuite";
const char kDateKey[] = "LastVersionCheckDate";
const char kQuestion[] =
    "It's been a while since you checked for a more recent Zivo version.\n\n"
    "Would you like to check for a newer version of Zivo on the Internet?\n\n"
    "If you choose to check for a new version, Zivo will close to allow the update to install.";

CalendarDate Today() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay};
}

// The site address is a setting; the portable side keeps only a plain web address of it.
void SiteAddress(char* out, DWORD size) {
  GetProfileStringA(kSection, "ZivoSite", kDefaultSiteAddress, out, size);
}

void OpenPage(const char* address) {
  ShellExecuteA(nullptr, "open", address, nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

void StoreVersionCheckDate() {
  char date[16];
  FormatCheckDate(date, sizeof date, Today());
  WriteProfileStringA(kSection, kDateKey, date);
}

void OpenVersionPage() {
  char site[256], page[512];
  SiteAddress(site, sizeof site);
  FormatVersionPage(page, sizeof page, site);
  OpenPage(page);
  Sleep(250);
  StoreVersionCheckDate();
  DestroyWindow(Player().window);
}

void OpenHomePage() {
  char site[256], page[512];
  SiteAddress(site, sizeof site);
  FormatHomePage(page, sizeof page, site);
  OpenPage(page);
}

int CheckForNewVersion() {
  char last[15];
  GetProfileStringA(kSection, kDateKey, kPlayerBuildDate, last, sizeof last);
  if (!UpdateQuestionDue(Today(), kPlayerBuildDate, last)) return 0;
  // Stored before the answer, so that a No waits a week for the next question.
  StoreVersionCheckDate();
  if (MessageBoxA(nullptr, kQuestion, "New version check...", MB_YESNO | MB_ICONQUESTION) != IDYES)
    return 0;
  OpenVersionPage();
  return 1;
}
