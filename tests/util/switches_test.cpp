// Switch grammar: which candidates match, the value each kind takes, and what is left of the
// text once the switch is cut; then the cancelling "/-X" switches.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "include/qelutil.h"

namespace {

enum Kind { kFlag, kNumber, kString, kFraction };

struct SwitchCase {
  Kind kind;
  const char* text;
  int key;
  bool found;
  const char* value;  // number, string or "n/d"; ignored for flags
  const char* rest;   // the text afterwards
};

const SwitchCase kSwitchCases[] = {
    // Flags: the switch ends at the text's end, a blank, punctuation up to '/' or 0x80-0xFF.
    {kFlag, "/P", 'P', true, "", ""},
    {kFlag, "/P /X", 'P', true, "", " /X"},
    {kFlag, "/P/X", 'P', true, "", "/X"},
    {kFlag, "/P-", 'P', true, "", "-"},
    {kFlag, "/P\x80q", 'P', true, "", "\x80q"},
    {kFlag, "/P1", 'P', false, "", "/P1"},
    {kFlag, "/P:", 'P', false, "", "/P:"},
    {kFlag, "/P1 /P", 'P', true, "", "/P1 "},  // a candidate of the wrong form is passed over
    {kFlag, "a /p b", 'P', true, "", "a  b"},   // the text's key is upper-cased
    {kFlag, "/x", 'x', false, "", "/x"},        // a lower-case key never matches a letter
    {kFlag, "/P /P", 'P', true, "", " /P"},     // the leftmost is taken
    {kFlag, "/( /; /$ /~", '(', true, "", " /; /$ /~"},
    {kFlag, "/( /; /$ /~", ';', true, "", "/(  /$ /~"},
    {kFlag, "/( /; /$ /~", '$', true, "", "/( /;  /~"},
    {kFlag, "/( /; /$ /~", '~', true, "", "/( /; /$ "},
    {kFlag, "name/", 'P', false, "", "name/"},
    {kFlag, "", 'P', false, "", ""},
    // Numbers.
    {kNumber, "/L104 rest", 'L', true, "104", " rest"},
    {kNumber, "/L-5", 'L', true, "-5", ""},
    {kNumber, "/l12x", 'L', true, "12", "x"},
    {kNumber, "/Lx", 'L', false, "", "/Lx"},
    {kNumber, "/L -5", 'L', false, "", "/L -5"},
    {kNumber, "/L-", 'L', false, "", "/L-"},
    {kNumber, "/L--5", 'L', false, "", "/L--5"},
    {kNumber, "/L", 'L', false, "", "/L"},
    {kNumber, "/Lx /L7", 'L', true, "7", "/Lx "},
    {kNumber, "/L2147483648", 'L', true, "-2147483648", ""},  // signed 32-bit, wrapping
    {kNumber, "/L4294967297", 'L', true, "1", ""},
    // Strings.
    {kString, "/O\"a b\" rest", 'O', true, "a b", " rest"},
    {kString, "/O\"a b", 'O', true, "a b", ""},
    {kString, "/O\"", 'O', true, "", ""},
    {kString, "/O\"\" x", 'O', true, "", " x"},
    {kString, "/O rest", 'O', false, "", "/O rest"},
    {kString, "/O", 'O', false, "", "/O"},
    {kString, "/O/x", 'O', true, "/x", ""},  // the first byte is always taken
    {kString, "/Oabc/def ghi", 'O', true, "abc", "/def ghi"},
    {kString, "/Oa\xC3" "b", 'O', true, "a", "\xC3" "b"},
    {kString, "/O\"a/b\"c", 'O', true, "a/b", "c"},
    // The search knows nothing of quotes: the '/O' inside the value of /Q is a candidate.
    {kString, "/Q\"x /O\" /Oy", 'O', true, " /Oy", "/Q\"x "},
    // Fractions (value as reduced n/d).
    {kFraction, "/F29.97", 'F', true, "2997/100", ""},
    {kFraction, "/F30000;1001 x", 'F', true, "30000/1001", " x"},
    {kFraction, "/F-15", 'F', true, "-15/1", ""},
    {kFraction, "/F2.5;", 'F', true, "5/2", ""},
    {kFraction, "/F5;x", 'F', true, "5/1", "x"},
    {kFraction, "/F29.97;0", 'F', true, "2997/1", ""},  // a zero divisor is returned as 1
    {kFraction, "/F.5", 'F', false, "", "/F.5"},
    {kFraction, "/F-x", 'F', false, "", "/F-x"},
    {kFraction, "/F-.5 /F1", 'F', true, "1/1", "/F-.5 "},
};

std::string RunSwitch(const SwitchCase& c, char* text, bool* found) {
  switch (c.kind) {
    case kFlag:
      *found = GetSwitch(text, c.key) != 0;
      return "";
    case kNumber: {
      int32_t v = GetSwitchNum(text, c.key, 12345);
      *found = strcmp(text, c.text) != 0;
      return *found ? std::to_string(v) : (v == 12345 ? "" : "bad default");
    }
    case kString: {
      char out[256];
      *found = GetSwitchStr(text, c.key, out, "dflt") != 0;
      if (!*found) return strcmp(out, "dflt") == 0 ? "" : "bad default";
      return out;
    }
    case kFraction: {
      int32_t n = 0, d = 0;
      GetSwitchFractional(text, c.key, &n, &d, 7, 3);
      *found = strcmp(text, c.text) != 0;
      if (!*found) return n == 7 && d == 3 ? "" : "bad default";
      return std::to_string(n) + "/" + std::to_string(d);
    }
  }
  return "";
}

TEST(SwitchGrammar, Table) {
  for (const SwitchCase& c : kSwitchCases) {
    char text[256];
    strcpy(text, c.text);
    bool found = false;
    std::string value = RunSwitch(c, text, &found);
    EXPECT_EQ(found, c.found) << "'" << c.text << "' key '" << (char)c.key << "'";
    if (c.found) EXPECT_EQ(value, c.value) << "'" << c.text << "'";
    else EXPECT_EQ(value, "") << "'" << c.text << "'";
    EXPECT_STREQ(text, c.rest) << "'" << c.text << "'";
  }
}

TEST(SwitchGrammar, RepeatedKeysAreTakenLeftToRight) {
  char text[] = "/L1 in /L2 out /L3";
  EXPECT_EQ(GetSwitchNum(text, 'L', 0), 1);
  EXPECT_EQ(GetSwitchNum(text, 'L', 0), 2);
  EXPECT_EQ(GetSwitchNum(text, 'L', 0), 3);
  EXPECT_EQ(GetSwitchNum(text, 'L', 0), 0);
  EXPECT_STREQ(text, " in  out ");
}

TEST(SwitchGrammar, NoSwitchGivesTheDefaults) {
  char text[] = "plain words";
  char out[32];
  EXPECT_EQ(GetSwitchStr(text, 'O', out, "fallback"), 0);
  EXPECT_STREQ(out, "fallback");
  int32_t n = 0, d = 0;
  GetSwitchFractional(text, 'F', &n, &d, -4, 0);  // defaults are written unchanged
  EXPECT_EQ(n, -4);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(GetSwitchNum(text, 'L', -9), -9);
  EXPECT_STREQ(text, "plain words");
}

struct MinusCase {
  const char* text;
  const char* rest;
};

const MinusCase kMinusCases[] = {
    {"/L104 /p /-L", " /p "},
    {"/O\"a b\" x /-o", " x "},           // a quoted value goes with both its quotes
    {"/O\"abc /-O", ""},                  // an unclosed quote runs to the end, cancel included
    {"/O\"a /-O b\" c", " c"},            // the cancel stood inside the earlier value
    {"abc /-", "abc "},
    {"a/-", "a"},
    {"/-", ""},
    {"/-Lvalue", "value"},                // a value written after the cancel stays
    {"/L1 /M2 /-L/-M", "  "},             // two cancels in a row
    {"/L1 /-L /L2", "  /L2"},             // only earlier switches go
    {"/L1 /L2 /-L", "  "},
    {"/x1 /-X", " "},
    {"/Lx/-L", ""},                       // the earlier value ends at '/'
    {"/O/x /-O", "/x "},                  // unlike GetSwitchStr, whose value would be "/x"
    {"/A1 /B2 /-C", "/A1 /B2 "},
    {"no switches", "no switches"},
    {"", ""},
};

TEST(MinusSwitches, Table) {
  for (const MinusCase& c : kMinusCases) {
    char text[256];
    strcpy(text, c.text);
    RemoveMinusSwitches(text);
    EXPECT_STREQ(text, c.rest) << "'" << c.text << "'";
  }
}

}  // namespace
