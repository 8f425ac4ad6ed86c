/*
 * Keeps control values in a flat list searched by id. Control adds a missing entry and so suits
 * writing, while the const readers go through FindControl and return defaults without changing the
 * state.
 */
#include "frontend/control_state.h"

#include <stdio.h>

#include <algorithm>

// The reference is good until the next call that adds a control, since push_back may move the
// whole vector.
ControlValue& Control(ControlState& s, int id) {
  for (ControlValue& v : s.values)
    if (v.id == id) return v;
  s.values.push_back(ControlValue());
  s.values.back().id = id;
  return s.values.back();
}

const ControlValue* FindControl(const ControlState& s, int id) {
  for (const ControlValue& v : s.values)
    if (v.id == id) return &v;
  return nullptr;
}

bool CheckedIn(const ControlState& s, int id) {
  const ControlValue* v = FindControl(s, id);
  return v && v->checked;
}

std::string TextIn(const ControlState& s, int id) {
  const ControlValue* v = FindControl(s, id);
  return v ? v->text : std::string();
}

int ChoiceIn(const ControlState& s, int id) {
  const ControlValue* v = FindControl(s, id);
  return v ? v->choice : -1;
}

std::string DumpControls(const ControlState& s) {
  // Sorting a copy makes the dump independent of the order in which controls were first named.
  std::vector<ControlValue> sorted = s.values;
  std::sort(sorted.begin(), sorted.end(),
            [](const ControlValue& a, const ControlValue& b) { return a.id < b.id; });
  std::string out;
  for (const ControlValue& v : sorted) {
    char tail[64];
    snprintf(tail, sizeof tail, "\" checked=%d choice=%d enabled=%d\n", v.checked ? 1 : 0, v.choice,
             v.enabled ? 1 : 0);
    out += std::to_string(v.id) + " text=\"" + v.text + tail;
  }
  return out;
}
