// Help pages, FAQ pages, the about box and the new-version links, opened through the shell.
#ifndef FRONTEND_HELP_H
#define FRONTEND_HELP_H

void OpenHelpPage(const char* code);   // "lp2", "cwz", "cwk", "maz", "mak", "zap", ...
void OpenZivoFaq();
void OpenKestrFaq();
void ShowAboutBox();
void AskNewVersion();        // the panel's "New ve&rsion?"
void CheckForNewVersion();   // the periodic question, once after start-up

#endif
