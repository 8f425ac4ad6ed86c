/*
 * Moves the front end's settings between a FrontSettings and one profile section, driven by two
 * tables so that reading and writing use the same keys. A key that is absent takes its table
 * default on reading, while writing stores every value, defaults included.
 */
#include "frontend/settings.h"

#include <stdio.h>

#include "frontend/selection.h"
#include "platform/plat.h"

const char kSettingsSection[] = "Qelsuite";

namespace {

struct SwitchKey {
  const char* key;
  const char* def;
};
// Indexed by SwitchSlot, so the rows must stay in the enum's order; a row out of place would give
// one tool the switches of another.
const SwitchKey kSwitchKeys[kSwitchSlots] = {
    {"ZivoComp", ""}, {"ZivoMix", ""}, {"KestrComp", "/l104"}, {"KestrMix", "/l104"},
    {"ZivoPlay", ""}, {"KestrPlay", ""}, {"ZivoConv", "/z"},
};

struct NumberKey {
  const char* key;
  int32_t FrontSettings::*field;
  int32_t def;
};
const NumberKey kNumberKeys[] = {
    {"X", &FrontSettings::x, 100}, {"Y", &FrontSettings::y, 100},
    {"W", &FrontSettings::w, 0},   {"H", &FrontSettings::h, 0},
};

std::string ReadString(const char* key, const char* def) {
  char buffer[kNameBufferSize];
  PlatProfileGetString(kSettingsSection, key, def, buffer, sizeof buffer);
  return buffer;
}

}  // namespace

void ReadSettings(FrontSettings* s) {
  for (int i = 0; i < kSwitchSlots; i++)
    s->switches[i] = ReadString(kSwitchKeys[i].key, kSwitchKeys[i].def);
  s->path = ReadString("Path", "");
  for (const NumberKey& n : kNumberKeys)
    s->*n.field = PlatProfileGetInt(kSettingsSection, n.key, n.def);
}

void WriteSettings(const FrontSettings& s) {
  PlatProfileWriteString(kSettingsSection, "Path", s.path.c_str());
  for (int i = 0; i < kSwitchSlots; i++)
    PlatProfileWriteString(kSettingsSection, kSwitchKeys[i].key, s.switches[i].c_str());
  for (const NumberKey& n : kNumberKeys) {
    // Enough for the longest value, "-2147483648", which takes 11 characters and the terminator.
    char text[16];
    snprintf(text, sizeof text, "%i", (int)(s.*n.field));
    PlatProfileWriteString(kSettingsSection, n.key, text);
  }
}
