/*
 * Translates between a player's switch string and the values of its dialog controls, without
 * touching a window. Each fill takes switches one by one from a private copy of the string, and
 * the matching build writes them again from the controls. Both directions share the tables of
 * control ids and switch letters, while packed numbers are split and joined by hand, so a change
 * to one side needs the same change on the other. Zero values are left out by the builds and
 * assumed by the fills, which keeps the round trip consistent.
 */
#include "frontend/play_fields.h"

#include <stdio.h>

#include "frontend/selection.h"
#include "frontend/switch_fields.h"

namespace {

// An item's position is the number stored in the switch, so inserting or reordering items would
// change what saved settings mean. The same holds for the lists below.
const char* const kZivoFullScreen[] = {
    "Don't switch to full screen.", "320x200 full screen.", "320x240 full screen.",
    "320x400 full screen.", "400x300 full screen.", "480x360 full screen.",
    "512x384 full screen.", "640x400 full screen.", "640x480 full screen.",
    "800x600 full screen.", "960x720 full screen.", "1024x768 full screen.",
    "1152x852 full screen.", "1280x1024 full screen."};
// The position here is multiplied by 100 within "/d", next to the full-screen index.
const char* const kZivoDepth[] = {
    "at 16-bits", "at 24-bits", "at 32-bits", "at 8-bits",
    "at least high-color (16, 32, then 24)", "try true-color (32, 24, then 16)",
    "only true-color (32, then 24)"};
const char* const kZivoBlit[] = {
    "Choose blitting style automatically.", "DirectDraw to primary surface (best quality, very fast)",
    "DIB Section (best quality, most compatible)", "DirectDraw YV12 overlay",
    "DirectDraw YUY2 overlay", "DirectDraw UYVY overlay", "DirectDraw YV12 off-screen",
    "DirectDraw YUY2 off-screen", "DirectDraw UYVY off-screen",
    "DirectDraw RGB video memory off-screen", "DirectDraw RGB system memory off-screen"};
const char* const kZivoScale[] = {
    "As file was compressed", "2x height doubled", "2x height interlaced", "2x width doubled",
    "2x width and height doubled", "2x width and height interlaced",
    "1x interlaced for slow machines", "Force no scaling"};

const char* const kKestrResolution[] = {"Current", "640x400", "640x480", "800x600", "1024x768"};
const char* const kKestrBlit[] = {"Choose automatically", "320x240 DispDIB", "320x200 DispDIB",
                                  "Standard DIBs", "DIBSection or WinG"};
const char* const kKestrPalette[] = {"Remap if necessary", "Remap to system", "Never remap"};
const char* const kKestrZoom[] = {"Doubled pixels", "Interlaced pixels", "Smoothed pixels"};
const char* const kKestrHeight[] = {"As compressed", "Height interlaced", "Height doubled",
                                    "Force no scaling"};

// The count comes from sizeof, so list must be a real array; a pointer would give a wrong count.
#define COMBO(id, list) {id, list, (int)(sizeof list / sizeof list[0])}

// An unknown id gives 0, and InRange then turns any value into 0.
int ItemCount(const ComboList* combos, int n, int id) {
  for (int i = 0; i < n; i++)
    if (combos[i].id == id) return combos[i].count;
  return 0;
}

// A stored value that names no item selects the first.
int InRange(int value, int count) { return (value >= 0 && value < count) ? value : 0; }
// A combo's index for the build: nothing selected counts as the first item.
int Choice(const ControlState& s, int id) { return ChoiceIn(s, id) > 0 ? ChoiceIn(s, id) : 0; }
bool Checked(const ControlState& s, int id) { return CheckedIn(s, id); }
std::string Text(const ControlState& s, int id) { return TextIn(s, id); }

// A switch that stands with or without a value: the box is checked and the field enabled.
void FillOptionalValue(std::string& copy, char key, ControlState* s, int box, int field) {
  // The default "\x01" marks an absent switch, which an empty default could not tell from a switch
  // with empty text. The bare form is looked for only when no value was found.
  std::string v = TakeSwitchText(copy, key, "\x01");
  bool present = v != "\x01" || TakeBareSwitch(copy, key);   // "/l4", or a bare "/l"
  if (v == "\x01") v.clear();
  Control(*s, box).checked = present;
  Control(*s, field).text = present ? v : "";
  Control(*s, field).enabled = present;
}
void BuildOptionalValue(const ControlState& s, std::string& out, char key, int box, int field) {
  // The box alone decides: text left in the field of a cleared box is not written.
  if (Checked(s, box)) AppendQuotedFieldSwitch(out, key, Text(s, field), true);
}

struct BareBox {
  int id;
  char key;
};
struct TextField {
  int id;
  char key;
};

// The switches are taken from the caller's working copy, so the stored string is not altered by a
// fill.
void FillBare(std::string& copy, ControlState* s, const BareBox* boxes, int n) {
  for (int i = 0; i < n; i++) Control(*s, boxes[i].id).checked = TakeBareSwitch(copy, boxes[i].key);
}
void BuildBare(const ControlState& s, std::string& out, const BareBox* boxes, int n) {
  for (int i = 0; i < n; i++)
    if (Checked(s, boxes[i].id)) AppendSwitch(out, boxes[i].key, "");
}
void FillText(std::string& copy, ControlState* s, const TextField* fields, int n) {
  for (int i = 0; i < n; i++) Control(*s, fields[i].id).text = TakeSwitchText(copy, fields[i].key, "");
}
void BuildText(const ControlState& s, std::string& out, const TextField* fields, int n) {
  for (int i = 0; i < n; i++) AppendQuotedFieldSwitch(out, fields[i].key, Text(s, fields[i].id));
}
// Zero is written as no switch at all, which matches the default of 0 that the fills pass when
// they read a number.
void AppendNumber(std::string& out, char key, int value) {
  if (value != 0) AppendSwitch(out, key, std::to_string(value));
}

// The disable group (pause, skip, cancel) is the same in both players.
void FillDisable(std::string& copy, ControlState* s) {
  // The three boxes are bits of one number: "/u5" is 1 + 4, so it checks 529 and 531 and clears
  // 530.
  int u = TakeSwitchNumber(copy, 'u', 0);
  Control(*s, 529).checked = (u & 1) != 0;
  Control(*s, 530).checked = (u & 2) != 0;
  Control(*s, 531).checked = (u & 4) != 0;
}
void BuildDisable(const ControlState& s, std::string& out) {
  AppendNumber(out, 'u', (Checked(s, 529) ? 1 : 0) | (Checked(s, 530) ? 2 : 0) | (Checked(s, 531) ? 4 : 0));
}

// Our player's boxes, in build order, split where the window style goes in between.
const BareBox kZivoBoxes[] = {{504, 's'}, {505, 'q'}, {506, 'n'}, {507, 'j'}, {514, 'p'},
                              {515, 'k'}, {517, 'g'}, {508, 'r'}, {523, 'c'}, {513, 'z'}};
// Kept apart from the other text fields because BuildZivoPlay writes "/a" between the two groups.
const TextField kZivoPosition[] = {{519, 'x'}, {520, 'y'}, {521, 'w'}};
const TextField kZivoFields[] = {{522, 'h'}, {516, 'e'}, {518, 'm'}, {512, 't'}};

// Letters do not mean the same in both players: 'r' is a plain box in the Zivo table but the
// palette number here, so it must stay out of this list.
const BareBox kKestrBoxes[] = {{504, 's'}, {505, 'q'}, {506, 'n'}, {507, 'j'},
                               {513, 'z'}, {535, 'o'}, {514, 'p'}, {517, 'g'}};
const TextField kKestrFields[] = {{519, 'x'}, {520, 'y'}, {521, 'w'}, {522, 'h'},
                                  {516, 'e'}, {518, 'm'}, {512, 't'}};

#define COUNT(a) (int)(sizeof a / sizeof a[0])

}  // namespace

const ComboList kZivoPlayCombos[4] = {COMBO(509, kZivoFullScreen), COMBO(510, kZivoDepth),
                                      COMBO(511, kZivoBlit), COMBO(537, kZivoScale)};
const ComboList kKestrPlayCombos[5] = {COMBO(509, kKestrResolution), COMBO(511, kKestrBlit),
                                       COMBO(532, kKestrPalette), COMBO(533, kKestrZoom),
                                       COMBO(537, kKestrHeight)};

// The string may come from outside, so each combo index passes through InRange. Every control is
// assigned whether or not its switch is present, which lets an empty string reset the dialog.
void FillZivoPlay(const std::string& switches, ControlState* s) {
  std::string copy = switches;
  auto count = [](int id) { return ItemCount(kZivoPlayCombos, 4, id); };
  FillOptionalValue(copy, 'l', s, 500, 501);
  FillOptionalValue(copy, 'f', s, 502, 503);
  FillBare(copy, s, kZivoBoxes, COUNT(kZivoBoxes));
  // The last two digits are the scaling item and the hundreds are the box: "/a104" selects item 4,
  // "2x width and height doubled", and checks 524.
  int a = TakeSwitchNumber(copy, 'a', 0);
  Control(*s, 537).choice = InRange(a % 100, count(537));
  Control(*s, 524).checked = a / 100 == 1;
  // Packed the same way: "/i102" gives style 2 and the extra box, so 528 and 576 are checked.
  int i = TakeSwitchNumber(copy, 'i', 0);
  int style = i % 100;
  Control(*s, 576).checked = i / 100 != 0;
  // Takes every style that the other two buttons do not, so exactly one of 526, 527 and 528 ends
  // up checked even for an unknown number.
  Control(*s, 526).checked = style != 1 && style != 2;
  Control(*s, 527).checked = style == 1;
  Control(*s, 528).checked = style == 2;
  FillText(copy, s, kZivoPosition, COUNT(kZivoPosition));
  FillText(copy, s, kZivoFields, COUNT(kZivoFields));
  FillDisable(copy, s);
  // Full screen is in the last two digits and depth in the hundreds: "/d208" selects item 8,
  // "640x480 full screen.", and depth item 2, "at 32-bits".
  int d = TakeSwitchNumber(copy, 'd', 0);
  Control(*s, 509).choice = InRange(d % 100, count(509));
  Control(*s, 510).choice = InRange(d / 100, count(510));
  Control(*s, 510).enabled = d != 0;
  Control(*s, 511).choice = InRange(TakeSwitchNumber(copy, 'b', 0), count(511));
}

// The order of the calls below is the order of the switches in the result. Values come only from
// the state, so the controls must have been read into it first.
std::string BuildZivoPlay(const ControlState& s) {
  std::string out;
  BuildOptionalValue(s, out, 'l', 500, 501);
  BuildOptionalValue(s, out, 'f', 502, 503);
  BuildBare(s, out, kZivoBoxes, COUNT(kZivoBoxes));
  // 526 stands for style 0 and is not tested. With 528 and 576 checked the sum is 2 + 100, giving
  // "/i102".
  AppendNumber(out, 'i', (Checked(s, 527) ? 1 : Checked(s, 528) ? 2 : 0) + (Checked(s, 576) ? 100 : 0));
  BuildText(s, out, kZivoPosition, COUNT(kZivoPosition));
  AppendNumber(out, 'a', Choice(s, 537) + (Checked(s, 524) ? 100 : 0));
  BuildText(s, out, kZivoFields, COUNT(kZivoFields));
  BuildDisable(s, out);
  // Without a full-screen mode the depth is dropped; otherwise depth item 3 alone would be stored
  // as 300, a depth with no mode.
  if (Choice(s, 509) != 0) AppendNumber(out, 'd', Choice(s, 509) + 100 * Choice(s, 510));
  AppendNumber(out, 'b', Choice(s, 511));
  return out;
}

// Follows the same scheme as FillZivoPlay, but style and zoom are packed differently, so the
// strings of the two players cannot be exchanged.
void FillKestrPlay(const std::string& switches, ControlState* s) {
  std::string copy = switches;
  auto count = [](int id) { return ItemCount(kKestrPlayCombos, 5, id); };
  FillOptionalValue(copy, 'l', s, 500, 501);
  FillOptionalValue(copy, 'f', s, 502, 503);
  FillBare(copy, s, kKestrBoxes, COUNT(kKestrBoxes));
  Control(*s, 532).choice = InRange(TakeSwitchNumber(copy, 'r', 0), count(532));
  Control(*s, 509).choice = InRange(TakeSwitchNumber(copy, 'd', 0), count(509));
  Control(*s, 537).choice = InRange(TakeSwitchNumber(copy, 'a', 0), count(537));
  // The low seven bits are the blit item and bits 7 and 8 the zoom. With 258, 258 & 127 selects
  // blit item 2, and (258 & 0x180) / 128 selects zoom item 2, "Smoothed pixels".
  int v = TakeSwitchNumber(copy, 'v', 0);
  bool noAccel = (v & 0x180) == 0x180;
  Control(*s, 511).choice = InRange(v & 127, count(511));
  Control(*s, 510).checked = noAccel;
  // Both zoom bits together would be 3, one past the last zoom item. That pattern is used for box
  // 510 instead, and the zoom then falls back to item 0.
  Control(*s, 533).choice = noAccel ? 0 : (v & 0x180) / 128;
  FillText(copy, s, kKestrFields, COUNT(kKestrFields));
  // Three values in one number: 1103 gives 1 for box 523, then 103 splits into 1 for box 576 and
  // style 3 for button 527.
  int i = TakeSwitchNumber(copy, 'i', 0);
  int rest = i % 1000, style = rest % 100;
  Control(*s, 523).checked = i / 1000 != 0;
  Control(*s, 576).checked = rest / 100 != 0;
  Control(*s, 527).checked = style == 3;
  Control(*s, 534).checked = style == 2;
  Control(*s, 528).checked = style == 4;
  // Any style other than 2, 3 or 4 lands here, so one button of the group is always checked.
  Control(*s, 526).checked = style != 2 && style != 3 && style != 4;
  FillDisable(copy, s);
}

std::string BuildKestrPlay(const ControlState& s) {
  std::string out;
  BuildOptionalValue(s, out, 'l', 500, 501);
  BuildOptionalValue(s, out, 'f', 502, 503);
  BuildBare(s, out, kKestrBoxes, COUNT(kKestrBoxes));
  // The first checked button wins, and with none of them checked the style is 0, the value that
  // FillKestrPlay shows as 526.
  int style = Checked(s, 527) ? 3 : Checked(s, 534) ? 2 : Checked(s, 528) ? 4 : 0;
  AppendNumber(out, 'i', style + (Checked(s, 576) ? 100 : 0) + (Checked(s, 523) ? 1000 : 0));
  BuildText(s, out, kKestrFields, COUNT(kKestrFields));
  BuildDisable(s, out);
  AppendNumber(out, 'd', Choice(s, 509));
  AppendNumber(out, 'r', Choice(s, 532));
  AppendNumber(out, 'a', Choice(s, 537));
  // The OR sets both zoom bits whatever zoom is selected: blit 1 with zoom 1 gives 129, and box
  // 510 turns that into 385. The zoom choice is therefore lost when 510 is checked.
  AppendNumber(out, 'v', (Choice(s, 511) + Choice(s, 533) * 128) | (Checked(s, 510) ? 0x180 : 0));
  return out;
}

std::string PlayerCaption(bool video, const std::string& names) {
  // Bars and offsets are removed before the cut, so "a.avi|1024" counts as five characters and the
  // limit applies to the text that is shown.
  std::string shown = StripMarkedNumber(names, '|');
  if (shown.size() > 255) shown.resize(255);
  return std::string(video ? "Zivo Player - " : "Kestrix Player - ") + shown + " ...";
}

const char* PlayerStubName(int target, bool video) {
  if (video) return "ZivoPlay";
  static const char* const kOlder[] = {"KestrPlw", "KestrPw6", "KestrPly"};
  // A target outside 0 to 2 gives the first stub. The names are literals, so the returned pointer
  // stays valid and must not be freed.
  return kOlder[InRange(target, 3)];
}
