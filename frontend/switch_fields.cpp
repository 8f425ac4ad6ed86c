/*
 * Adapts the utility library's switch routines to std::string. Each Take function hands the
 * routine a writable buffer, lets it remove its switch there and copies the remainder back, so the
 * next call starts from what the last one left. The Append functions go the other way and add one
 * switch at the end of the output.
 */
#include "frontend/switch_fields.h"

#include <string.h>

#include <vector>

#include "frontend/command_lines.h"
#include "frontend/selection.h"
#include "include/qelutil.h"

namespace {

// In ASCII the two cases lie 32 apart, so 'd' becomes 'D'; a key such as '&' passes unchanged.
char Key(char key) { return (key >= 'a' && key <= 'z') ? (char)(key - 32) : key; }

// The routines work in place on a terminated buffer, which std::string gives through data().
std::vector<char> Buffer(const std::string& s) {
  std::vector<char> b(s.begin(), s.end());
  b.push_back(0);
  return b;
}

}  // namespace

bool TakeBareSwitch(std::string& copy, char key) {
  std::vector<char> b = Buffer(copy);
  int found = GetSwitch(b.data(), Key(key));
  // Assigning from the pointer stops at the terminator, so the bytes left behind the shortened
  // text are dropped.
  copy = b.data();
  return found != 0;
}

int32_t TakeSwitchNumber(std::string& copy, char key, int32_t def) {
  std::vector<char> b = Buffer(copy);
  int32_t v = GetSwitchNum(b.data(), Key(key), def);
  copy = b.data();
  return v;
}

std::string TakeSwitchText(std::string& copy, char key, const char* def) {
  std::vector<char> b = Buffer(copy);
  std::vector<char> out(b.size() + (def ? strlen(def) : 0) + 1, 0);   // as the routine asks
  GetSwitchStr(b.data(), Key(key), out.data(), def ? def : "");
  copy = b.data();
  return out.data();
}

void TakeSwitchFraction(std::string& copy, char key, int32_t* num, int32_t* den, int32_t defNum,
                        int32_t defDen) {
  std::vector<char> b = Buffer(copy);
  GetSwitchFractional(b.data(), Key(key), num, den, defNum, defDen);
  copy = b.data();
}

void AppendSwitch(std::string& out, char key, const std::string& value) {
  out += " /";
  out += key;
  out += value;
}

bool AppendFieldSwitch(std::string& out, char key, const std::string& field, bool always) {
  // Measured before trimming, so outer blanks count; on false the output is untouched.
  if (field.size() > kMaxNameChars) return false;
  std::string value = TrimAsciiBlanks(field);
  if (!value.empty() || always) AppendSwitch(out, key, value);
  return true;
}

bool AppendQuotedFieldSwitch(std::string& out, char key, const std::string& field, bool always) {
  std::string value = TrimAsciiBlanks(field);
  // The added quotes count towards the limit in AppendFieldSwitch, so a value holding a blank may
  // have at most kMaxNameChars - 2 characters.
  if (HasNameBlank(value)) value = "\"" + value + "\"";
  return AppendFieldSwitch(out, key, value, always);
}
