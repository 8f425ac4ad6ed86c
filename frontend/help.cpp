#include "frontend/help.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "frontend/front_state.h"
#include "frontend/help_links.h"
#include "player/player_settings.h"

namespace {

std::string Site() {
  char site[256];
  GetProfileStringA(kSettingsSection, "ZivoSite", kDefaultSiteAddress, site, sizeof site);
  return site;
}

void OpenPage(const std::string& address) {
  ShellExecuteA(Front().frame, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

CalendarDate Today() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay};
}

void StoreCheckDate() {
  char date[16];
  FormatCheckDate(date, sizeof date, Today());
  WriteProfileStringA(kSettingsSection, "LastVersionCheckDate", date);
}

// Opens the version page and ends the program so that an update can install.  The dialog is
// ended through its own Cancel, so that the dialog call returns and the settings are written.
void OpenVersionPage() {
  OpenPage(FrontVersionPageAddress(Site().c_str()));
  Sleep(250);
  StoreCheckDate();
  PostMessageA(Front().frame, WM_COMMAND, IDCANCEL, 0);
}

}  // namespace

void OpenHelpPage(const char* code) { OpenPage(HelpPageAddress(Site().c_str(), code)); }
void OpenZivoFaq() { OpenPage(ZivoFaqAddress(Site().c_str())); }
void OpenKestrFaq() { OpenPage(KestrFaqAddress(Site().c_str())); }

void ShowAboutBox() {
  std::string text = std::string("Qelsuite front end\n\nVersion ") + kFrontVersion + " of " +
                     kFrontBuildDate + ".";
  MessageBoxA(Front().frame, text.c_str(), "About Qelsuite", MB_OK | MB_ICONINFORMATION);
}

void AskNewVersion() {
  if (MessageBoxA(Front().frame, kNewVersionQuestion, kNewVersionCaption,
                  MB_YESNO | MB_ICONQUESTION) == IDYES)
    OpenVersionPage();
}

void CheckForNewVersion() {
  char last[15];
  GetProfileStringA(kSettingsSection, "LastVersionCheckDate", kFrontBuildDate, last, sizeof last);
  if (!UpdateQuestionDue(Today(), kFrontBuildDate, last)) return;
  StoreCheckDate();   // before the answer, so that a No waits a week
  std::string question =
      std::string("It's been a while since you checked for a more recent Zivo version.\n\n") +
      kNewVersionQuestion;
  if (MessageBoxA(Front().frame, question.c_str(), kNewVersionCaption,
                  MB_YESNO | MB_ICONQUESTION) == IDYES)
    OpenVersionPage();
}
