// The front end's settings in WIN.INI section "Qelsuite": the seven tools' switch strings, the
// browsed folder and the frame's placement.  Read at start, written back at exit, in fixed orders.
#ifndef FRONTEND_SETTINGS_H
#define FRONTEND_SETTINGS_H

#include <stdint.h>

#include <string>

enum SwitchSlot {
  kZivoCompSwitches, kZivoMixSwitches, kKestrCompSwitches, kKestrMixSwitches,
  kZivoPlaySwitches, kKestrPlaySwitches, kZivoConvSwitches, kSwitchSlots
};

struct FrontSettings {
  std::string switches[kSwitchSlots];   // each at most 255 characters
  std::string path;                     // the browser's folder
  int32_t x = 100, y = 100, w = 0, h = 0;
};

extern const char kSettingsSection[];   // "Qelsuite"

// Every key in the order of the table: switch strings, Path, X, Y, W, H (defaults for missing
// keys).
void ReadSettings(FrontSettings* s);
// Path, the seven switch strings, then X, Y, W, H as "%i".
void WriteSettings(const FrontSettings& s);

#endif
