// The conventions every tool dialog shares, as a portable engine over the control model: a
// dialog's switches are described by a table of rows, each of one kind; the fill step makes a
// fresh ControlState from a copy of the SwitchString (rows filled in the table's fill order, every
// switch read taken out of the copy), the build step appends the switches again in row order,
// and a click is applied to the model (the toggles that the user may also clear, and which
// fields are enabled).  The Win32 side (tool_dialog_win.h) only maps control ids.
#ifndef FRONTEND_TOOL_DIALOG_H
#define FRONTEND_TOOL_DIALOG_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "frontend/control_state.h"

// What a dialog's two steps work on besides its controls: the scaling type (0 highest quality,
// 1 medium, 2 low; chosen from a menu, not shown by a control) and the hint text.
struct ToolDialogData {
  ControlState controls;
  int scalingType = 0;
  std::string hint;
};

enum RowKind {
  kRowText,           // ids[0] edit: the switch's text (def when absent); built when not empty
  kRowFlag,           // ids[0] box: a bare switch ("/o")
  kRowNonZero,        // ids[0] box: checked when the number is not 0; builds "1" when checked
  kRowDataRate,       // ids: option, edit, option, edit[, lossless option]: above 200 in the
                      // first edit, else in the second, 0 the lossless option; always built
  kRowPeak,           // ids: option, edit, option, edit: a fraction; 10 or less as "%.1f" in
                      // the first edit, else its integer quotient in the second; always built
  kRowAudioLevel,     // ids: box, edit: -1 clears the box; built from the edit when checked
                      // and not empty, else "-1" when the box is clear
  kRowCodecLevel,     // ids: box (0 = none, always on), codec box, edit: the level mod 100 and
                      // the codec box for level / 100; built as the edit's number (4 when
                      // empty) + 100 for the codec box, "-1" when the box is clear
  kRowDeinterlace,    // ids: even, odd, blended: v & 7 is 1 or 2, v & 8
  kRowChoice,         // ids: options for the values num, num + 1, ...: the first checked
                      // option's value, built when not 0
  kRowZivoScaling,    // ids: alpha box; the scaling type: z / 1000 and z mod 1000 by hundreds
  kRowZivoCombo,      // ids: combo, grayscale box: the number mod 100 (item 0 above 5), and
                      // grayscale above 99
  kRowSoundFormat,    // ids: 8 mono, 8 stereo, 16 mono, 16 stereo; key /b, key2 /c
  kRowMixFormat,      // the same four; v = 1 for /b8, 3 for /b16, else 0, plus /c / 2
  kRowKestrScaling,   // ids: existing, new, new on changes; the scaling type by hundreds
  kRowPalette,        // ids: input-file option, file option, edit
  kRowHint,           // ids[0] edit: the hint text, of any length (no switch)
};

struct SwitchRow {
  RowKind kind;
  char key;            // the switch letter, as the build writes it
  int ids[5];          // the row's controls (0 = none)
  const char* def;     // kRowText: the text when the switch is absent
  int32_t num;         // default number (kRowPeak: the numerator over 1); kRowChoice: first value
  char key2;           // kRowSoundFormat and kRowMixFormat: the second letter
};

// A checkbox (or option) whose check enables a set of controls.
struct EnableRule {
  int box;
  const int* ids;      // closed by 0
};

// A control whose text the dialog shows but no row fills (a label that the enable rules switch),
// so that the model holds what the dialog shows.
struct ControlCaption {
  int id;
  const char* text;
};

struct ToolDialogTable {
  const SwitchRow* rows;
  size_t rowCount;
  const char* fillOrder;           // switch letters, in the order the fill reads them
  const int* const* toggleGroups;  // groups of options the user may also clear, each closed by
                                   // 0; the list closed by nullptr
  const EnableRule* enableRules;   // closed by a rule with box 0
  const ControlCaption* captions;  // closed by id 0
};

// Every control the table's rows name, in their default state (empty, clear, enabled; combos on
// item 0), and the captioned controls with their captions.
void ResetControls(const ToolDialogTable& t, ToolDialogData* d);
// Fill: resets the controls, reads every row from a copy of switches in the fill order, then
// applies the enable rules.  The hint field shows d->hint.
void FillSwitches(const ToolDialogTable& t, const std::string& switches, ToolDialogData* d);
// Build: the switches in row order (" /" letter value each), the hint field's text, trimmed, into
// d->hint.  False when a field is longer than 255 characters (nothing of it is written).
bool BuildSwitches(const ToolDialogTable& t, ToolDialogData* d, std::string* out);
// A click on control id once the model holds what the dialog shows (check boxes have already
// changed themselves; options are plain radio buttons that the model sets): a member of a
// toggle group clears the others and toggles itself; an option of a plain group is checked
// and the others cleared; an option of a rate or peak row enables its own edit only; then the
// enable rules.
void ClickControl(const ToolDialogTable& t, ToolDialogData* d, int id);
void ApplyEnableRules(const ToolDialogTable& t, ToolDialogData* d);
bool IsToggle(const ToolDialogTable& t, int id);

// The scaling type as the Zivo compressor's /z and the Kestrix compressor's /z encode it.
int ScalingTypeOfZivo(int32_t z);
int ScalingTypeOfKestrix(int32_t z);

// The longest SwitchString kept: WIN.INI gives back at most 255 characters, and a string cut
// there would parse differently.
constexpr size_t kMaxSwitchChars = 255;
enum BuildOutcome { kBuildDone, kBuildNoName, kBuildTooLong, kBuildNameTooLong };
// The end of a build step: a SwitchString that is too long (or a field that was) is refused and
// the stored one kept; otherwise it is stored, and a missing name still reports kBuildNoName.
BuildOutcome StoreSwitches(const std::string& built, bool fieldsFit, bool namesGiven,
                           std::string* stored);
extern const char kSwitchesTooLongNotice[];
// A name field longer than the 255 characters its tool takes (the switches are stored).
extern const char kNameTooLongNotice[];

// A dialog's caption: the format's "%s" replaced by the names text.
std::string DialogCaption(const char* format, const std::string& names);

// A text field's value as a number (its leading digits, 0 when none), as the level fields read.
int32_t FieldNumber(const std::string& text, int32_t empty);

#endif
