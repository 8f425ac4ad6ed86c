/*
 * Turns a tool's switch string into the state of its dialog's controls and back, driven by a table
 * of rows that tie keys to control ids. FillSwitches resets the controls, takes the switches out
 * of a working copy and applies the enable rules. ClickControl updates the state as options are
 * clicked. BuildSwitches then writes the rows out again, and StoreSwitches decides whether the
 * result is kept. The code here works on a ToolDialogData and calls no window functions.
 */
#include "frontend/tool_dialog.h"

#include <stdio.h>
#include <stdlib.h>

#include "frontend/command_lines.h"
#include "frontend/selection.h"
#include "frontend/switch_fields.h"

const char kSwitchesTooLongNotice[] =
    "These settings are too long to be kept (more than 255 characters of switches). Shorten some "
    "of the fields.";

const char kNameTooLongNotice[] = "A file name is too long (more than 255 characters).";

namespace {

std::string Number(int32_t v) { return std::to_string(v); }

// An id without an entry reads as unchecked, and in Text as an empty string.
bool Checked(const ToolDialogData& d, int id) {
  const ControlValue* v = FindControl(d.controls, id);
  return v && v->checked;
}

std::string Text(const ToolDialogData& d, int id) {
  const ControlValue* v = FindControl(d.controls, id);
  return v ? v->text : std::string();
}

// Id 0 stands for a control the row does not have; the test here and in the two setters below
// keeps an entry for 0 from being made.
void Check(ToolDialogData* d, int id, bool on) {
  if (id) Control(d->controls, id).checked = on;
}

void SetText(ToolDialogData* d, int id, const std::string& text) {
  if (id) Control(d->controls, id).text = text;
}

void Enable(ToolDialogData* d, int id, bool on) {
  if (id) Control(d->controls, id).enabled = on;
}

bool IsCombo(const SwitchRow& r, int id) { return r.kind == kRowZivoCombo && id == r.ids[0]; }

// The two options and their edits of a rate or peak row: the checked one's edit is enabled.
void EnableOptionEdits(const SwitchRow& r, ToolDialogData* d) {
  Enable(d, r.ids[1], Checked(*d, r.ids[0]));
  Enable(d, r.ids[3], Checked(*d, r.ids[2]));
}

// Reads one row's switches, taking them out of copy, and sets the row's controls; BuildRow is the
// reverse. What each position in ids means depends on the kind of row, so a change to a case here
// needs the same change there.
void FillRow(const SwitchRow& r, std::string& copy, ToolDialogData* d) {
  const int* id = r.ids;
  switch (r.kind) {
    case kRowText:
      SetText(d, id[0], TakeSwitchText(copy, r.key, r.def));
      break;
    case kRowFlag:
      Check(d, id[0], TakeBareSwitch(copy, r.key));
      break;
    case kRowNonZero:
      Check(d, id[0], TakeSwitchNumber(copy, r.key, 0) != 0);
      break;
    case kRowDataRate: {
      int32_t v = TakeSwitchNumber(copy, r.key, r.num);
      // Zero is lossless only in a row that has id[4]. Otherwise 200 is the border: 300 checks
      // id[0] and fills id[1], while 90 checks id[2] and fills id[3].
      bool lossless = id[4] && v == 0;
      Check(d, id[4], lossless);
      Check(d, id[0], !lossless && v > 200);
      Check(d, id[2], !lossless && v <= 200);
      if (!lossless) SetText(d, v > 200 ? id[1] : id[3], Number(v));
      EnableOptionEdits(r, d);
      break;
    }
    case kRowPeak: {
      int32_t n = r.num, den = 1;
      TakeSwitchFraction(copy, r.key, &n, &den, r.num, 1);
      // The switch may carry a zero denominator, and the integer division below must not see it.
      if (den == 0) den = 1;
      double v = (double)n / den;
      Check(d, id[0], v <= 10);
      Check(d, id[2], v > 10);
      // 5/2 is shown as "2.5" in the first edit. 25/2 goes to the second as "12", since the
      // integer division drops the fraction.
      if (v <= 10) {
        char text[32];
        snprintf(text, sizeof text, "%.1f", v);
        SetText(d, id[1], text);
      } else {
        SetText(d, id[3], Number(n / den));
      }
      EnableOptionEdits(r, d);
      break;
    }
    case kRowAudioLevel: {
      int32_t v = TakeSwitchNumber(copy, r.key, r.num);
      // The value -1 means off: the box is cleared and the edit is left alone.
      Check(d, id[0], v != -1);
      if (v != -1) SetText(d, id[1], Number(v));
      break;
    }
    case kRowCodecLevel: {
      int32_t v = TakeSwitchNumber(copy, r.key, r.num);
      if (id[0]) Check(d, id[0], v != -1);
      if (id[0] && v == -1) break;
      // The hundreds are a flag and the rest is the level: 104 checks id[1] and shows 4.
      Check(d, id[1], v / 100 != 0);
      SetText(d, id[2], Number(v % 100));
      break;
    }
    case kRowDeinterlace: {
      int32_t v = TakeSwitchNumber(copy, r.key, 0);
      // The low three bits hold a choice and bit 3 a box of its own: 10 is 8 + 2 and checks id[1]
      // and id[2].
      Check(d, id[0], (v & 7) == 1);
      Check(d, id[1], (v & 7) == 2);
      Check(d, id[2], (v & 8) != 0);
      break;
    }
    case kRowChoice: {
      int32_t v = TakeSwitchNumber(copy, r.key, 0);
      // r.num is the first option's value and the others count up from it. A value outside the
      // group leaves all of them cleared.
      for (int k = 0; k < 5 && id[k]; k++) Check(d, id[k], v == r.num + k);
      break;
    }
    case kRowZivoScaling: {
      int32_t z = TakeSwitchNumber(copy, r.key, 0);
      // The thousands are the box, the hundreds the scaling type: 1200 checks id[0] and gives type
      // 2.
      Check(d, id[0], z / 1000 != 0);
      d->scalingType = ScalingTypeOfZivo(z);
      break;
    }
    case kRowZivoCombo: {
      int32_t v = TakeSwitchNumber(copy, r.key, 0);
      // Above 99 the box is checked, and the last two digits are the item: 103 gives item 3, while
      // 107 falls back to item 0.
      Check(d, id[1], v > 99);
      int item = v % 100;
      // Out of range (also below 0) is the first item: a combo with nothing selected would
      // build -1.
      Control(d->controls, id[0]).choice = (item < 0 || item > 5) ? 0 : item;
      break;
    }
    case kRowSoundFormat: {
      int32_t b = TakeSwitchNumber(copy, r.key, 0);
      int32_t c = TakeSwitchNumber(copy, r.key2, 0);
      int on = -1;
      // The options are ordered 8 with 1, 8 with 2, 16 with 1, 16 with 2, so 16 and 2 give index
      // 3. When only the second switch is given, the options for 8 are used; with neither, none is
      // checked.
      if (b == 8 || b == 16) on = (b == 16 ? 2 : 0) + (c == 2 ? 1 : 0);
      else if (c == 1 || c == 2) on = c - 1;
      for (int k = 0; k < 4; k++) Check(d, id[k], k == on);
      break;
    }
    case kRowMixFormat: {
      int32_t b = TakeSwitchNumber(copy, r.key, 0);
      int32_t c = TakeSwitchNumber(copy, r.key2, 0);
      // The sum is one above the option's index, so 0 checks none: 8 and 2 give 1 + 1 = 2, the
      // second option.
      int32_t v = (b == 8 ? 1 : b == 16 ? 3 : 0) + c / 2;
      for (int k = 0; k < 4; k++) Check(d, id[k], v == k + 1);
      break;
    }
    case kRowKestrScaling: {
      int32_t z = TakeSwitchNumber(copy, r.key, 0);
      d->scalingType = ScalingTypeOfKestrix(z);
      // Strips the hundreds that hold the scaling type: 203, 103 and 3 all leave 3, which becomes
      // index 2. Both 0 and 1 end as index 0.
      int32_t rest = z >= 200 ? z % 200 : z < 100 ? z : z - 100;
      if (rest != 0) rest--;
      for (int k = 0; k < 3; k++) Check(d, id[k], rest == k);
      break;
    }
    case kRowPalette: {
      std::string name = TrimAsciiBlanks(TakeSwitchText(copy, r.key, ""));
      Check(d, id[0], name.empty());
      Check(d, id[1], !name.empty());
      SetText(d, id[2], name);
      break;
    }
    case kRowHint:
      SetText(d, id[0], d->hint);
      break;
  }
}

// The value of the first checked control of a group, counted from first; -1 when none is.
int FirstChecked(const ToolDialogData& d, const int* ids, int count) {
  for (int k = 0; k < count && ids[k]; k++)
    if (Checked(d, ids[k])) return k;
  return -1;
}

void AppendNumber(std::string& out, char key, int32_t v) { AppendSwitch(out, key, Number(v)); }

// A text field's switch.  A value holding a blank goes in double quotes, which the switch
// routines take off again: unquoted, a palette file "my pal.bmp" would reach the tool as
// "/&my" and a stray word, and the next fill would lose the rest.
bool AppendText(std::string& out, char key, const std::string& field, bool always = false) {
  std::string value = TrimAsciiBlanks(field);
  // The raw field is measured, before trimming and quoting; the length of the whole string is
  // checked later in StoreSwitches.
  if (field.size() > kMaxSwitchChars) return false;
  if (HasNameBlank(value)) value = "\"" + value + "\"";
  if (!value.empty() || always) AppendSwitch(out, key, value);
  return true;
}

// Appends one row's switches. False means that a field was too long, and then nothing was written
// for the row. Several cases write no switch for 0, because the fill reads an absent switch as 0
// there.
bool BuildRow(const SwitchRow& r, ToolDialogData* d, std::string& out) {
  const int* id = r.ids;
  switch (r.kind) {
    case kRowText:
      return AppendText(out, r.key, Text(*d, id[0]));
    case kRowFlag:
      if (Checked(*d, id[0])) out += std::string(" /") + r.key;
      return true;
    case kRowNonZero:
      if (Checked(*d, id[0])) AppendSwitch(out, r.key, "1");
      return true;
    case kRowDataRate:
      if (id[4] && Checked(*d, id[4]) && !Checked(*d, id[0])) {
        AppendSwitch(out, r.key, "0");
        return true;
      }
      // With id[0] unchecked the second edit is used, and the key is written even when the edit is
      // empty.
      return AppendText(out, r.key, Text(*d, Checked(*d, id[0]) ? id[1] : id[3]), true);
    case kRowPeak:
      return AppendText(out, r.key, Text(*d, Checked(*d, id[0]) ? id[1] : id[3]), true);
    case kRowAudioLevel:
      if (!Checked(*d, id[0])) {
        AppendSwitch(out, r.key, "-1");
        return true;
      }
      return AppendText(out, r.key, Text(*d, id[1]));
    case kRowCodecLevel:
      if (id[0] && !Checked(*d, id[0])) {
        AppendSwitch(out, r.key, "-1");
        return true;
      }
      if (Text(*d, id[2]).size() > kMaxSwitchChars) return false;
      // An empty edit counts as level 4, so with the box checked it builds 104.
      AppendNumber(out, r.key, FieldNumber(Text(*d, id[2]), 4) + (Checked(*d, id[1]) ? 100 : 0));
      return true;
    case kRowDeinterlace: {
      // If both options are checked the second wins: 2, plus 8 for the box, builds 10.
      int32_t v = Checked(*d, id[1]) ? 2 : Checked(*d, id[0]) ? 1 : 0;
      if (Checked(*d, id[2])) v += 8;
      if (v) AppendNumber(out, r.key, v);
      return true;
    }
    case kRowChoice: {
      int k = FirstChecked(*d, id, 5);
      if (k >= 0 && r.num + k != 0) AppendNumber(out, r.key, r.num + k);
      return true;
    }
    case kRowZivoScaling: {
      int32_t v = (d->scalingType == 1 ? 100 : d->scalingType == 2 ? 200 : 0) +
                  (Checked(*d, id[0]) ? 1000 : 0);
      if (v) AppendNumber(out, r.key, v);
      return true;
    }
    case kRowZivoCombo: {
      const ControlValue* combo = FindControl(d->controls, id[0]);
      int32_t v = (combo && combo->choice > 0) ? combo->choice : 0;
      if (Checked(*d, id[1])) v += 100;
      if (v) AppendNumber(out, r.key, v);
      return true;
    }
    case kRowSoundFormat:
    case kRowMixFormat: {
      int k = FirstChecked(*d, id, 4);
      if (k >= 0) {
        // The index holds both values: 3 writes 16 and 2, and 1 writes 8 and 2.
        AppendNumber(out, r.key, k < 2 ? 8 : 16);
        AppendNumber(out, r.key2, k % 2 + 1);
      }
      return true;
    }
    case kRowKestrScaling: {
      // The first option is built as 0, which the fill reads like 1. The third with scaling type 1
      // builds 103.
      int32_t v = Checked(*d, id[1]) ? 2 : Checked(*d, id[2]) ? 3 : 0;
      v += d->scalingType == 1 ? 100 : d->scalingType == 2 ? 200 : 0;
      if (v) AppendNumber(out, r.key, v);
      return true;
    }
    case kRowPalette:
      if (!Checked(*d, id[1])) return true;
      return AppendText(out, r.key, Text(*d, id[2]));
    case kRowHint:
      // The hint travels through d->hint and adds nothing to the switch string.
      d->hint = TrimAsciiBlanks(Text(*d, id[0]));
      return true;
  }
  return true;
}

}  // namespace

// Inserts the names without a printf call, so a percent sign in a file name stays as it is. Only
// the first "%s" is replaced.
std::string DialogCaption(const char* format, const std::string& names) {
  std::string f = format;
  size_t at = f.find("%s");
  return at == std::string::npos ? f : f.substr(0, at) + names + f.substr(at + 2);
}

int ScalingTypeOfZivo(int32_t z) {
  // The thousands belong to the row's box and are cut off first: 1150 leaves 150, which is type 1.
  int32_t r = z % 1000;
  return r < 100 ? 0 : r < 200 ? 1 : 2;
}

int ScalingTypeOfKestrix(int32_t z) { return z >= 200 ? 2 : z < 100 ? 0 : 1; }

// Only a blank field gives the value of empty; text that does not start with a number gives 0.
// strtol stops at the limits of long, and the two comparisons bring a wider long into 32 bits.
int32_t FieldNumber(const std::string& text, int32_t empty) {
  std::string t = TrimAsciiBlanks(text);
  if (t.empty()) return empty;
  long v = strtol(t.c_str(), nullptr, 10);
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  return (int32_t)v;
}

// Starts from an empty set, so nothing of an earlier fill shows through. The captions are set
// again because clearing drops them too.
void ResetControls(const ToolDialogTable& t, ToolDialogData* d) {
  d->controls.values.clear();
  for (size_t i = 0; i < t.rowCount; i++) {
    const SwitchRow& r = t.rows[i];
    for (int id : r.ids) {
      if (!id) continue;
      Control(d->controls, id);
      if (IsCombo(r, id)) Control(d->controls, id).choice = 0;
    }
  }
  for (const ControlCaption* c = t.captions; c && c->id; c++) Control(d->controls, c->id).text = c->text;
}

void FillSwitches(const ToolDialogTable& t, const std::string& switches, ToolDialogData* d) {
  ResetControls(t, d);
  std::string copy = switches;
  // The order of fillOrder, not that of the rows, decides when a switch is taken from the copy. A
  // row whose key is not in it keeps its reset state.
  for (const char* k = t.fillOrder; *k; k++)
    for (size_t i = 0; i < t.rowCount; i++)
      if (t.rows[i].key == *k && t.rows[i].kind != kRowHint) FillRow(t.rows[i], copy, d);
  // Hint rows take their text from d->hint and not from the copy, so they need no place in
  // fillOrder.
  for (size_t i = 0; i < t.rowCount; i++)
    if (t.rows[i].kind == kRowHint) FillRow(t.rows[i], copy, d);
  // Comes last because the rules read the boxes that the rows have just set.
  ApplyEnableRules(t, d);
}

bool BuildSwitches(const ToolDialogTable& t, ToolDialogData* d, std::string* out) {
  out->clear();
  bool fits = true;
  // BuildRow stands left of the && so that it runs even after a row did not fit; a later hint row
  // must still store its text.
  for (size_t i = 0; i < t.rowCount; i++) fits = BuildRow(t.rows[i], d, *out) && fits;
  return fits;
}

// A null pointer ends the list of groups and a 0 ends each group.
bool IsToggle(const ToolDialogTable& t, int id) {
  for (const int* const* g = t.toggleGroups; g && *g; g++)
    for (const int* m = *g; *m; m++)
      if (*m == id) return true;
  return false;
}

// Each rule sets its controls from its own box alone, so where two rules name the same control the
// later one decides.
void ApplyEnableRules(const ToolDialogTable& t, ToolDialogData* d) {
  for (const EnableRule* e = t.enableRules; e && e->box; e++) {
    bool on = Checked(*d, e->box);
    for (const int* id = e->ids; *id; id++) Enable(d, *id, on);
  }
}

void ClickControl(const ToolDialogTable& t, ToolDialogData* d, int id) {
  for (const int* const* g = t.toggleGroups; g && *g; g++) {
    bool member = false;
    for (const int* m = *g; *m; m++) member = member || *m == id;
    if (!member) continue;
    // Read before the group is cleared, or a click on the checked member could not switch it off.
    // At most one member is checked after a click, and possibly none.
    bool on = !Checked(*d, id);
    for (const int* m = *g; *m; m++) Check(d, *m, false);
    Check(d, id, on);
  }
  // Toggles stay out of the plain groups below, which would check the clicked control again and
  // undo a switching off.
  bool toggle = IsToggle(t, id);
  for (size_t i = 0; i < t.rowCount; i++) {
    const SwitchRow& r = t.rows[i];
    // Plain option groups: the clicked one is checked, the others cleared.
    if (!toggle && (r.kind == kRowChoice || r.kind == kRowKestrScaling || r.kind == kRowPalette)) {
      // A palette row's third id is its edit, so only the first two are options.
      int n = r.kind == kRowPalette ? 2 : 5;
      bool member = false;
      for (int k = 0; k < n; k++) member = member || (r.ids[k] && r.ids[k] == id);
      if (member)
        for (int k = 0; k < n; k++) Check(d, r.ids[k], r.ids[k] == id);
    }
    if (r.kind != kRowDataRate && r.kind != kRowPeak) continue;
    // The options alternate with their edits in ids, hence the even positions; the fifth is an
    // option only in a data rate row.
    const int options[3] = {r.ids[0], r.ids[2], r.kind == kRowDataRate ? r.ids[4] : 0};
    for (int option : options) {
      if (!option || option != id) continue;
      for (int o : options) Check(d, o, o == id);
      EnableOptionEdits(r, d);
    }
  }
  // Runs after the rows, so a rule overrides what EnableOptionEdits has set.
  ApplyEnableRules(t, d);
}

// The length is judged first, and a result that is too long leaves *stored as it was. When only
// the name is lacking, the switches are stored all the same and the outcome reports the lack.
BuildOutcome StoreSwitches(const std::string& built, bool fieldsFit, bool namesGiven,
                           std::string* stored) {
  if (!fieldsFit || built.size() > kMaxSwitchChars) return kBuildTooLong;
  *stored = built;
  return namesGiven ? kBuildDone : kBuildNoName;
}
