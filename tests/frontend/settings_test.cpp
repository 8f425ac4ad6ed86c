// The settings of section "Qelsuite": defaults, and the order they are written back in.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "frontend/settings.h"

namespace {

// Starts with no settings file, checks what ReadSettings fills in, changes three values, and
// compares the written file whole before reading it back. ReadAll returns an empty string for a
// file it can't open, so a missing file fails the comparison.
std::string ReadAll(const std::string& name) {
  std::ifstream in(name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Settings, DefaultsAndWriteOrder) {
  std::string ini = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/qelfront-settings.ini";
  remove(ini.c_str());
  setenv("QEL_WININI", ini.c_str(), 1);
  FrontSettings s;
  ReadSettings(&s);
  // A new slot needs an entry here: one left out would be a null pointer, which a std::string
  // can't be compared with.
  const char* defaults[kSwitchSlots] = {"", "", "/l104", "/l104", "", "", "/z"};
  for (int i = 0; i < kSwitchSlots; i++) EXPECT_EQ(s.switches[i], defaults[i]);
  EXPECT_EQ(s.path, "");
  EXPECT_EQ(s.x, 100);
  EXPECT_EQ(s.y, 100);
  EXPECT_EQ(s.w, 0);
  EXPECT_EQ(s.h, 0);
  s.path = "C:\\media";
  s.switches[kZivoConvSwitches] = "/z /o";
  s.x = -8;
  WriteSettings(s);
  EXPECT_EQ(ReadAll(ini),
            "[Qelsuite]\r\nPath=C:\\media\r\nZivoComp=\r\nZivoMix=\r\nKestrComp=/l104\r\n"
            "KestrMix=/l104\r\nZivoPlay=\r\nKestrPlay=\r\nZivoConv=/z /o\r\nX=-8\r\nY=100\r\n"
            "W=0\r\nH=0\r\n");
  FrontSettings back;
  ReadSettings(&back);
  EXPECT_EQ(back.switches[kZivoConvSwitches], "/z /o");
  EXPECT_EQ(back.x, -8);
  remove(ini.c_str());
}

}  // namespace
