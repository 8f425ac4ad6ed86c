// The two compressor dialogs ("ZIVOCOMP" for the video compressor, "KSXCOMP" for the older-format
// one) as one family: their switch tables, what differs between them, the names and output
// field around the switches, and the lines a run starts or queues.  Portable; the dialogs
// themselves are in comp_dialogs_win.cpp.
#ifndef FRONTEND_COMP_DIALOGS_H
#define FRONTEND_COMP_DIALOGS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "frontend/settings.h"
#include "frontend/tool_dialog.h"

// Controls the two templates share beyond their rows.
enum {
  kCompOutputField = 500, kCompBrowse = 501, kCompOutputBox = 512, kCompScalingButton = 575,
  kCompPaletteBrowse = 586, kCompRingFrame = 588,
};

struct CompressorInfo {
  const char* templateName;
  SwitchSlot slot;
  const char* defaultSwitches;
  const char* caption;          // with the names text
  int outputKind;               // for DefaultOutputName and the save chooser
  const char* extension;        // added to an output name without one
  const char* exe;
  const char* label;            // for LaunchTool
  const char* batchWord;
  const char* runCaption;       // button 1
  const char* helpCode;
  const char* saveTitle;
  const ToolDialogTable* table;
};
extern const CompressorInfo kZivoCompressor;
extern const CompressorInfo kKestrCompressor;
extern const char* const kZivoScalingItems[6];   // combo 513 of "ZIVOCOMP"

// One run of a compressor dialog.
struct CompressorRun {
  std::string input;     // the first name (or its SequencePattern)
  bool batch = false;
  std::string path;      // the browsed folder
  std::string output;    // after a build: the output name, or in batch mode the output folder
};

// The fill step: the output field (in batch mode the folder, with the output box's title and
// button 1 disabled) and the switches.
void FillCompressor(const CompressorInfo& c, const CompressorRun& run, const std::string& switches,
                    ToolDialogData* d);
// The build step: the output field into run->output (the extension added when it has none),
// then the switches into *stored.
BuildOutcome BuildCompressor(const CompressorInfo& c, CompressorRun* run, ToolDialogData* d,
                             std::string* stored);
std::string CompressorCaption(const CompressorInfo& c, const std::string& names);

// The hint switch for a hint file: /@ with "*path" in double quotes.
std::string HintSwitch(const std::string& hintPath);
// Run: the command line (output left out in batch mode, where Run is not offered).
std::string CompressorCommand(const CompressorInfo& c, const std::string& toolFolder,
                              const CompressorRun& run, const std::string& switches,
                              const std::string& hintSwitch, int32_t owner);
// Batch: "cd" with the browsed folder, then one line; in batch mode one line per name, its
// output the output folder with the name's file part and the kind's extension (relative to the
// browsed folder when it is in it).
std::vector<std::string> CompressorBatchLines(const CompressorInfo& c, const CompressorRun& run,
                                              const std::vector<std::string>& names,
                                              const std::string& switches,
                                              const std::string& hintSwitch);

#endif
