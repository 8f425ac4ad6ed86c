// The tool dialogs that the panel opens, each owned by the frame and given the selection text.
// Each is built on the front end's core by its own piece.
#ifndef FRONTEND_TOOL_DIALOGS_H
#define FRONTEND_TOOL_DIALOGS_H

#include <windows.h>

#include <string>

#include "frontend/file_kind.h"

void RunZivoCompDialog(HWND owner, const std::string& selection);
void RunKestrCompDialog(HWND owner, const std::string& selection);
void RunMixerChoice(HWND owner);                                  // reads the selection itself
// The mixers: true for the video mixer (asks when movies of both formats are selected); the
// two runs; the sound field's browse button of both dialogs.
bool ChooseMixer(const std::string& selection);
void RunZivoMixDialog(HWND owner, const std::string& selection);
void RunKestrMixDialog(HWND owner, const std::string& selection);
void ChooseMixSound(HWND dialog);
// The compressors' "Scaling type..." menu at the button: the type chosen (0 to 2), or current.
int PickScalingType(int current, HWND owner, HWND button);
void RunZivoConvDialog(HWND owner, const std::string& selection);
void RunListFileDialog(HWND owner, const std::string& selection, bool changed);
// The advanced player dialog of a kind (kKindZivo or kKindKestrix) on a names text.
void RunAdvancedPlayerDialog(HWND owner, FileKind kind, const std::string& names);

#endif
