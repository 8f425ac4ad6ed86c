// The advanced player dialogs' controls as data: the combo lists, the fill of a ControlState from
// a player SwitchString and the build back, for our own player ("ZIVOPLAY") and the outside
// older-format player ("KSXPLAY"); and the stubs that the self-playing program maker joins to
// the movies.  Combo values from outside (WIN.INI, a self-playing program's stored switches)
// that name no item select item 0, so a build never writes an index of -1.
#ifndef FRONTEND_PLAY_FIELDS_H
#define FRONTEND_PLAY_FIELDS_H

#include <string>

#include "frontend/control_state.h"

struct ComboList {
  int id;
  const char* const* items;
  int count;
};
// The combo boxes of each dialog and their items, in the order they are filled.
extern const ComboList kZivoPlayCombos[4];
extern const ComboList kKestrPlayCombos[5];

// Every control of the dialog from the switches (absent switches clear their controls).
void FillZivoPlay(const std::string& switches, ControlState* state);
void FillKestrPlay(const std::string& switches, ControlState* state);
// The SwitchString, each switch with a blank before it; never fails.
std::string BuildZivoPlay(const ControlState& state);
std::string BuildKestrPlay(const ControlState& state);

// "Zivo Player - %s ..." / "Kestrix Player - %s ...": the names text without bars and the
// offsets after them, at most 255 characters of it.
std::string PlayerCaption(bool video, const std::string& names);

// Target systems of the maker: 0 Win 95/98/NT, 1 Windows 3.1, 2 MS-DOS.
// The stub's file name without extension; video movies have only our own player.
const char* PlayerStubName(int target, bool video);

#endif
