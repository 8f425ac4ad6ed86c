// The state of a tool dialog's controls as plain data: what the fill step produces and the build
// step reads, so that both are tested natively; the Win32 layer (dialog_controls.h) puts a state
// on a dialog and reads it back.
#ifndef FRONTEND_CONTROL_STATE_H
#define FRONTEND_CONTROL_STATE_H

#include <string>
#include <vector>

struct ControlValue {
  int id = 0;
  std::string text;      // edit fields and captions
  bool checked = false;  // check boxes and radio buttons
  int choice = -1;       // combo boxes: the selected item, -1 for none
  bool enabled = true;
};

struct ControlState {
  std::vector<ControlValue> values;   // in the order they were first named
};

// The control's value, added (default values) when it is not there yet.
ControlValue& Control(ControlState& s, int id);
const ControlValue* FindControl(const ControlState& s, int id);
// A control's check, text and selection; a control not named reads as cleared, empty and -1.
bool CheckedIn(const ControlState& s, int id);
std::string TextIn(const ControlState& s, int id);
int ChoiceIn(const ControlState& s, int id);
// One line per control, in id order: "id text=\"...\" checked=0 choice=-1 enabled=1"; two
// states are equal when their dumps are.
std::string DumpControls(const ControlState& s);

#endif
