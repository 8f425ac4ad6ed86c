// Puts a ControlState on a dialog and reads it back, by each control's class: edit fields and
// other windows by their text, buttons (check boxes, radio buttons) by their check, combo boxes
// by their selection; every control by whether it is enabled.  And the tool dialogs' placing.
#ifndef FRONTEND_DIALOG_CONTROLS_H
#define FRONTEND_DIALOG_CONTROLS_H

#include <windows.h>

#include "frontend/control_state.h"

void ApplyControls(HWND dialog, const ControlState& state);
// Reads every control that `state` names.
void ReadControls(HWND dialog, ControlState* state);
// Centres the dialog on its owner (left = owner's left + (owner's width - width) / 2, the same
// for the top), keeping its size and Z order.
void CenterOnOwner(HWND dialog, HWND owner);

#endif
