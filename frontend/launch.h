// Starting the suite's programs: the Run of every tool dialog (LaunchTool) and the panel
// actions that start a program directly.
#ifndef FRONTEND_LAUNCH_H
#define FRONTEND_LAUNCH_H

#include <string>

// Starts a tool's command line; with Shift or Ctrl held down it shows the line without its
// "/#" switch under "<label> command:" and copies it to the clipboard instead.  label is one of
// "Zivo Compressor", "Kestrix Compressor", "Zivo Mixer", "Kestrix Mixer", "Zivo Player",
// "Kestrix Player", "Zivo Converter", "Qel Video Compiler".
void LaunchTool(const std::string& command, const std::string& label);
void CopyToClipboard(const std::string& text);

// Panel actions.  With a null name the dialog's selection is read.
void PlaySelection(const std::string* name);
void AdvancedPlay(const std::string* name);
void AnalyzeFile();
void ShowFileInfo();
void ShowSystemInfo();

extern const char kNoFileNotice[];       // "You haven't highlighted a file."
extern const char kSingleFileNotice[];   // "You must only highlight a single file. ..."

#endif
