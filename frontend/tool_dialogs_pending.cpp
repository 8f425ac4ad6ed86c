// Entries of the tool dialogs that are not part of this build yet: each says so, so that a
// button never seems to do nothing.  A dialog's own piece replaces its entry here.
#include "frontend/front_state.h"
#include "frontend/tool_dialogs.h"

namespace {
void NotYet(const char* what) {
  ShowNotice(std::string("The ") + what + " is not part of this version of Qelsuite.");
}
}  // namespace

void RunZivoCompDialog(HWND, const std::string&) { NotYet("Zivo compressor dialog"); }
void RunKestrCompDialog(HWND, const std::string&) { NotYet("Kestrix compressor dialog"); }
void RunMixerChoice(HWND) { NotYet("sound mixer dialog"); }
