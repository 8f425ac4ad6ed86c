// The self-playing program maker's dialog ("QEL2EXE") as data: its state for a run, the fill of
// its controls, the build back, and the command line and batch lines made from it.
#ifndef FRONTEND_EXE_MAKER_H
#define FRONTEND_EXE_MAKER_H

#include <string>
#include <vector>

#include "frontend/control_state.h"

enum {
  kMakerInputs = 500, kMakerInputBrowse = 501, kMakerOutput = 502, kMakerOutputBrowse = 503,
  kMakerOverwrite = 504, kMakerSwitches = 505, kMakerList = 506, kMakerWin32 = 507,
  kMakerWin31 = 508, kMakerDos = 509, kMakerOutputGroup = 1502, kMakerCompile = 1,
  kMakerBatch = 620,
};
constexpr size_t kMakerInputChars = 4095;
constexpr size_t kMakerSwitchChars = 254;

struct MakerState {
  std::string inputs;     // the names without bars and offsets
  std::string output;     // the program, or the folder in batch mode
  std::string switches;   // the player switches, without their quotes
  bool overwrite = false; // kept from one run to the next
  int target = 0;         // 0 Win 95/98/NT, 1 Windows 3.1, 2 MS-DOS; kept likewise
  bool batch = false;
  bool video = true;
};

// The fill (path = the browsed folder, shown as the output folder in batch mode; Compile is
// named so that its caption stays and is off in batch mode); a video movie's target is set to 0
// first.
void FillMaker(MakerState* m, const std::string& path, ControlState* s);
enum MakerBuild { kMakerBuilt, kMakerEmpty, kMakerTooLong };
// The build into m: output (".exe" added when it has no extension, outside batch mode), inputs,
// switches (double quotes dropped: they would end the quoted switches on the command line),
// overwrite, target.  kMakerEmpty when the output or the inputs are empty; kMakerTooLong when
// the inputs or switches exceed their fields.
MakerBuild BuildMaker(const ControlState& s, MakerState* m);

std::string MakerCommand(const std::string& toolFolder, const MakerState& m, int owner);
// The Batch lines: "cd <path>", then one program per movie of names (as handed in, offsets
// included) in batch mode, or one of all inputs.  False when an output name would not fit.
bool MakerBatchLines(const std::string& toolFolder, const std::string& path,
                     const std::string& names, const MakerState& m,
                     std::vector<std::string>* lines);

#endif
