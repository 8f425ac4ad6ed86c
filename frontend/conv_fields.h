// The converter dialog ("ZIVOCONV") as data: the fill of its controls from the ZivoConv
// SwitchString and the build back, the output type and scaling type kept for the program's run,
// the refresh that enables the video, palette and sound controls and keeps the output name's
// extension in step, and the output-type and check-box rules.
#ifndef FRONTEND_CONV_FIELDS_H
#define FRONTEND_CONV_FIELDS_H

#include <string>

#include "frontend/control_state.h"

enum {
  kConvOutput = 500, kConvBrowse = 501, kConvOutputType = 502, kConvOverwrite = 503,
  kConvVideo = 504, kConvPalette = 524, kConvPaletteInput = 526, kConvPaletteFile = 527,
  kConvPaletteName = 528, kConvPaletteBrowse = 529, kConvAudio = 551, kConvTrack = 554,
  kConvScalingType = 575,
};
enum { kConvOutputTypes = 11 };
extern const char* const kConvOutputTypeNames[kConvOutputTypes];

struct ConvRun {
  int outputType = 0;   // kept for the program's run
  int scaling = 0;      // 0 to 2, from /z at each fill and the "Scaling type..." menu
  bool batch = false;
  std::string input;    // the first selected name
  int kind = 3;         // the current OutputKind
};

// The OutputKind of an output type: AVI and on for the named types; for "Default" WAV when
// sound is converted without video, else AVI.
int ConverterKind(int outputType, bool video, bool sound);
// The output name after a refresh: "New_" is dropped from the file part (never stacked), an
// extension of the kind is kept, any other becomes the kind's, and "New_" goes back only when
// the result would be the input itself.  Unchanged when the result would not fit.
std::string ConverterOutputName(const std::string& field, const std::string& input, int kind);

// Fill (the output field is left as it is), then the refresh.
void FillConverter(const std::string& switches, ConvRun* run, ControlState* s);
// The SwitchString; false when the output field is empty.
bool BuildConverter(const ControlState& s, const ConvRun& run, std::string* switches);
void RefreshConverter(ControlState* s, ConvRun* run);
// A type chosen from the "Output type..." menu (0 to 10), with the boxes it sets.
void ApplyOutputType(ControlState* s, ConvRun* run, int type);
// The video, 256-colour and audio boxes after a click: types they contradict go back to
// "Default"; then the refresh.
void ConverterBoxClicked(ControlState* s, ConvRun* run, int id);
// The exclusive groups (564-567, 571-574, 589-590): the others cleared, the clicked one toggled.
void ToggleExclusive(ControlState* s, int id);
std::string ConverterCaption(const std::string& input);

#endif
