/*
 * Translates between the converter's switch string and a ControlState, without touching a window.
 * FillConverter unpacks the string into controls and the scaling type, and BuildConverter packs
 * them again; the two must agree on each key and its number coding. Changes in between go through
 * ApplyOutputType, ConverterBoxClicked or ToggleExclusive. The first two end, as the fill does, in
 * RefreshConverter, which derives enabling, the output kind and the output name from the boxes and
 * the run record, so boxes must be set before it is called.
 */
#include "frontend/conv_fields.h"

#include <string.h>

#include "frontend/command_lines.h"
#include "frontend/output_name.h"
#include "frontend/selection.h"
#include "frontend/switch_fields.h"

// The position is the output type: ConverterKind adds 2 to it and ApplyOutputType tests it by
// number, so reordering these names breaks both.
const char* const kConvOutputTypeNames[kConvOutputTypes] = {
    "Default", "AVI file", "WAV file", "FLC file", "BMP files", "GIF files",
    "JPEG files", "TGA files", "TIFF files", "PCX files", "PNG files"};

namespace {

struct TextField {
  int id;
  char key;
};
// In build order.
const TextField kFrameFields[] = {
    {507, 'f'}, {509, 'a'}, {512, 's'}, {514, 'e'}, {517, 'x'}, {519, 'y'}, {521, 'w'},
    {523, 'h'}, {577, '('}, {579, ')'}, {583, '{'}, {587, '}'}, {593, '['}, {595, ']'},
    {585, ':'}};
// These tables drive both fill and build, so a field added here is read and written alike.
const TextField kInputFields[] = {{556, 'j'}, {558, 'k'}, {560, 'm'}, {563, 'r'}};
const TextField kPaletteFields[] = {{534, 'q'}, {536, 'i'}, {538, '$'}, {531, 'u'}};
const int kSoundOut[] = {564, 565, 566, 567};
// Parallel to kSoundOut: entry i is what box i adds.
const char* const kSoundOutSwitches[] = {" /b8 /c1", " /b8 /c2", " /b16 /c1", " /b16 /c2"};
const int kSoundAs[] = {571, 572, 573, 574};
// The zeros pad the group of two and are skipped when a group is cleared.
const int kExclusiveGroups[][4] = {{564, 565, 566, 567}, {571, 572, 573, 574}, {589, 590, 0, 0}};

bool Checked(const ControlState& s, int id) { return CheckedIn(s, id); }
std::string Text(const ControlState& s, int id) { return TextIn(s, id); }
void Check(ControlState* s, int id, bool on) { Control(*s, id).checked = on; }

// Changes controls already in the state and adds none.
void EnableRange(ControlState* s, int from, int to, bool on) {
  for (ControlValue& v : s->values)
    if (v.id >= from && v.id <= to) v.enabled = on;
}

// Splits the patterns at ';' and compares each without its '*', so "*.x;*.y" matches ".X" and
// ".y". An empty extension matches nothing, as pieces of one character or less are skipped.
bool KindHasExtension(int kind, const std::string& ext) {
  // ext with its dot; the kind's patterns are "*.x;*.y".
  std::string patterns = kOutputKindTable[kind].patterns;
  size_t at = 0;
  while (at < patterns.size()) {
    size_t end = patterns.find(';', at);
    if (end == std::string::npos) end = patterns.size();
    std::string p = patterns.substr(at, end - at);
    if (p.size() > 1 && SameTextNoCase(p.substr(1), ext)) return true;
    at = end + 1;
  }
  return false;
}

// Zero is written as no switch at all, which the fill reads back as its default of 0.
void AppendNumber(std::string& out, char key, int value) {
  if (value != 0) AppendSwitch(out, key, std::to_string(value));
}

}  // namespace

// Types 1 to 10 map to kinds 3 to 12, for example "PNG files" 10 to 12. Anything else is decided
// by the boxes: 4 for sound alone, otherwise 3.
int ConverterKind(int type, bool video, bool sound) {
  if (type >= 1 && type <= 10) return type + 2;
  return (sound && !video) ? 4 : 3;
}

// Stable when repeated: with input "clip.avi" and an AVI kind, "New_clip.avi" loses its prefix,
// matches the input's extension and gets the prefix back, so refreshes don't stack it.
std::string ConverterOutputName(const std::string& field, const std::string& input, int kind) {
  std::string name = field;
  size_t file = FilePartStart(name);
  if (name.size() - file >= 4 && SameTextNoCase(name.substr(file, 4), "New_")) name.erase(file, 4);
  std::string result = name;
  std::string ext = name.substr(FindExtension(name));
  if (KindHasExtension(kind, ext)) {
    // As the default name does: "New_" whenever the output keeps the input's extension.
    if (SameTextNoCase(ext, input.substr(FindExtension(input))))
      result.insert(FilePartStart(result), "New_");
  } else {
    // The input's extension goes on first so that DefaultOutputName starts from a name typed like
    // the input. The size test matters because substr past the end would throw for an input
    // without extension.
    size_t dot = FindExtension(input);
    std::string inputExt = dot < input.size() ? input.substr(dot + 1) : std::string();
    ReplaceExtension(result, inputExt);
    if (!DefaultOutputName(result, kind)) return field;
  }
  return result.size() <= kMaxNameChars ? result : field;
}

// Works on a copy, so the caller's stored string isn't used up. Apart from the output name,
// controls are set even when their switch is absent, so older values don't linger.
void FillConverter(const std::string& switches, ConvRun* run, ControlState* s) {
  std::string copy = switches;
  Check(s, kConvOverwrite, TakeBareSwitch(copy, 'o'));
  for (const TextField& f : kFrameFields) Control(*s, f.id).text = TakeSwitchText(copy, f.key, "");
  Check(s, 599, TakeSwitchNumber(copy, '~', 0) != 0);
  // The low three bits pick one of two exclusive boxes and the bit worth 8 is separate: 10 ticks
  // 590 and 591.
  int d = TakeSwitchNumber(copy, ';', 0);
  Check(s, 589, (d & 7) == 1);
  Check(s, 590, (d & 7) == 2);
  Check(s, 591, (d & 8) != 0);
  // The switch means no video, so the box is its opposite.
  Check(s, kConvVideo, !TakeBareSwitch(copy, 'v'));
  for (const TextField& f : kInputFields) Control(*s, f.id).text = TakeSwitchText(copy, f.key, "");
  int b = TakeSwitchNumber(copy, 'b', 0), c = TakeSwitchNumber(copy, 'c', 0);
  // Makes one number from 1 to 4 of the pair: b 8 with c 2 gives 1 + 1 = 2, and b 16 with c 2
  // gives 3 + 1 = 4, the last box.
  int format = (b == 8 ? 1 : b == 16 ? 3 : 0) + c / 2;
  for (int i = 0; i < 4; i++) Check(s, kSoundOut[i], format == i + 1);
  Control(*s, 570).text = TakeSwitchText(copy, 'g', "");
  int as = TakeSwitchNumber(copy, 'l', 0);
  for (int i = 0; i < 4; i++) Check(s, kSoundAs[i], as == i + 1);
  // -1 stands for audio off, a positive value is the track, and 0 leaves the track empty with
  // audio on.
  int n = TakeSwitchNumber(copy, 'n', 0);
  Check(s, kConvAudio, n != -1);
  Control(*s, kConvTrack).text = n > 0 ? std::to_string(n) : "";
  for (const TextField& f : kPaletteFields) Control(*s, f.id).text = TakeSwitchText(copy, f.key, "");
  std::string pal = TrimAsciiBlanks(TakeSwitchText(copy, '&', ""));
  Check(s, kConvPaletteInput, pal.empty());
  Check(s, kConvPaletteFile, !pal.empty());
  Control(*s, kConvPaletteName).text = pal;
  int sys = TakeSwitchNumber(copy, 'd', 0);
  Check(s, 540, sys != 1 && sys != 2);
  Check(s, 541, sys == 1);
  Check(s, 542, sys == 2);
  int t = TakeSwitchNumber(copy, 't', 0);
  Check(s, 544, t != 1 && t != 2);
  Check(s, 545, t == 1);
  Check(s, 546, t == 2);
  // The hundreds carry the scaling type and the rest the palette choice: 102 gives scaling 1 and
  // rest 2, which ticks the palette box and 549. A rest of 0 leaves the palette box clear with 548
  // preselected.
  int z = TakeSwitchNumber(copy, 'z', 0), rest;
  if (z >= 200) run->scaling = 2, rest = z % 200;
  else if (z < 100) run->scaling = 0, rest = z;
  else run->scaling = 1, rest = z - 100;
  Check(s, kConvPalette, rest != 0);
  int pick = (rest >= 1 && rest <= 3) ? rest - 1 : 0;
  Check(s, 548, pick == 0);
  Check(s, 549, pick == 1);
  Check(s, 550, pick == 2);
  RefreshConverter(s, run);
}

// Enabled flags aren't consulted, so text in a greyed field still reaches the string. *switches is
// filled even when the result is false.
bool BuildConverter(const ControlState& s, const ConvRun& run, std::string* switches) {
  std::string out;
  if (Checked(s, kConvOverwrite)) AppendSwitch(out, 'o', "");
  for (const TextField& f : kFrameFields) AppendQuotedFieldSwitch(out, f.key, Text(s, f.id));
  if (Checked(s, 599)) AppendSwitch(out, '~', "1");
  AppendNumber(out, ';', (Checked(s, 590) ? 2 : Checked(s, 589) ? 1 : 0) + (Checked(s, 591) ? 8 : 0));
  if (!Checked(s, kConvVideo)) AppendSwitch(out, 'v', "");
  for (const TextField& f : kInputFields) AppendQuotedFieldSwitch(out, f.key, Text(s, f.id));
  for (int i = 0; i < 4; i++)
    if (Checked(s, kSoundOut[i])) {
      out += kSoundOutSwitches[i];
      break;
    }
  AppendQuotedFieldSwitch(out, 'g', Text(s, 570));
  for (int i = 0; i < 4; i++)
    if (Checked(s, kSoundAs[i])) {
      AppendSwitch(out, 'l', std::to_string(i + 1));
      break;
    }
  if (!Checked(s, kConvAudio)) AppendSwitch(out, 'n', "-1");
  else AppendQuotedFieldSwitch(out, 'n', Text(s, kConvTrack));
  for (const TextField& f : kPaletteFields) AppendQuotedFieldSwitch(out, f.key, Text(s, f.id));
  if (Checked(s, kConvPaletteFile)) AppendQuotedFieldSwitch(out, '&', Text(s, kConvPaletteName));
  if (Checked(s, 541)) AppendSwitch(out, 'd', "1");
  else if (Checked(s, 542)) AppendSwitch(out, 'd', "2");
  int value = 0;
  // The 't' choice is written just while the palette box is ticked.
  if (Checked(s, kConvPalette)) {
    if (Checked(s, 545)) AppendSwitch(out, 't', "1");
    else if (Checked(s, 546)) AppendSwitch(out, 't', "2");
    value = Checked(s, 549) ? 2 : Checked(s, 550) ? 3 : 1;
  }
  // The reverse of the fill: 550 with scaling 2 gives 3 + 200 = 203.
  AppendNumber(out, 'z', value + (run.scaling == 1 ? 100 : run.scaling == 2 ? 200 : 0));
  *switches = out;
  return !TrimAsciiBlanks(Text(s, kConvOutput)).empty();
}

// Each range starts after the box that governs it, so 504, 524 and 551 are not greyed by their own
// setting.
void RefreshConverter(ControlState* s, ConvRun* run) {
  bool video = Checked(*s, kConvVideo);
  bool palette = Checked(*s, kConvPalette) && video;
  bool ownPalette = Checked(*s, kConvPaletteFile) && palette;
  bool sound = Checked(*s, kConvAudio);
  EnableRange(s, 505, 524, video);
  EnableRange(s, 575, 599, video);
  EnableRange(s, 525, 550, palette);
  // Must follow the wider palette range, which would otherwise enable the name and its browse
  // button again.
  EnableRange(s, 528, 529, ownPalette);
  EnableRange(s, 552, 574, sound);
  run->kind = ConverterKind(run->outputType, video, sound);
  // In batch mode the field holds a folder, which must not be given an extension.
  if (!run->batch) {
    ControlValue& out = Control(*s, kConvOutput);
    out.text = ConverterOutputName(out.text, run->input, run->kind);
  }
}

// An out-of-range type is ignored. Type 0 changes no box, 2 wants sound without video, and 3 to 10
// want video without sound.
void ApplyOutputType(ControlState* s, ConvRun* run, int type) {
  if (type < 0 || type >= kConvOutputTypes) return;
  run->outputType = type;
  if (type == 1 || (type >= 3 && type <= 10)) Check(s, kConvVideo, true);
  if (type >= 3 && type <= 10) Check(s, kConvAudio, false);
  if (type == 2) {
    Check(s, kConvVideo, false);
    Check(s, kConvAudio, true);
  }
  if (type == 3 || type == 5) Check(s, kConvPalette, true);
  RefreshConverter(s, run);
}

// A click resets the type whichever way the box went: audio clicked under type 10 returns to 0,
// while type 2 is left alone.
void ConverterBoxClicked(ControlState* s, ConvRun* run, int id) {
  int t = run->outputType;
  if (id == kConvVideo && t == 1) run->outputType = 0;
  if (id == kConvPalette && (t == 3 || t == 5)) run->outputType = 0;
  if (id == kConvAudio && t >= 3) run->outputType = 0;
  RefreshConverter(s, run);
}

void ToggleExclusive(ControlState* s, int id) {
  for (const auto& group : kExclusiveGroups)
    for (int member : group)
      if (member == id) {
        // Read before the group is cleared; otherwise a second click could not leave the group
        // with nothing ticked.
        bool was = Checked(*s, id);
        for (int other : group)
          if (other) Check(s, other, false);
        Check(s, id, !was);
        return;
      }
}

std::string ConverterCaption(const std::string& input) { return "Zivo Converter - " + input + " ..."; }
