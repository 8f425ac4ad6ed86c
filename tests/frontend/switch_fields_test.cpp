// The tool dialogs' fill and build helpers and the control state, as exact strings.
#include <gtest/gtest.h>

#include "frontend/control_state.h"
#include "frontend/switch_fields.h"

namespace {

TEST(SwitchFields, FillTakesWhatItReads) {
  std::string copy = "/o /d400000 /m2.5 /P\"a b\" /l-1 /zX";
  EXPECT_TRUE(TakeBareSwitch(copy, 'o'));
  EXPECT_FALSE(TakeBareSwitch(copy, 'o'));   // taken once
  EXPECT_EQ(TakeSwitchNumber(copy, 'd', 7), 400000);
  EXPECT_EQ(TakeSwitchNumber(copy, 'd', 7), 7);
  int32_t n = 0, d = 0;
  TakeSwitchFraction(copy, 'm', &n, &d, 3, 1);
  EXPECT_EQ((double)n / d, 2.5);
  TakeSwitchFraction(copy, 'm', &n, &d, 3, 1);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(d, 1);
  EXPECT_EQ(TakeSwitchText(copy, 'p', "8"), "a b");   // keys match either case; quotes go
  EXPECT_EQ(TakeSwitchText(copy, 'p', "8"), "8");
  EXPECT_EQ(TakeSwitchNumber(copy, 'l', 4), -1);
  EXPECT_EQ(TakeSwitchNumber(copy, 'z', 0), 0);            // not a number: left in place
  EXPECT_NE(copy.find("/zX"), std::string::npos);
}

TEST(SwitchFields, BuildAppends) {
  std::string out;
  AppendSwitch(out, 'd', "400000");
  EXPECT_TRUE(AppendFieldSwitch(out, 'p', "  8 \t"));
  EXPECT_TRUE(AppendFieldSwitch(out, 'x', ""));              // empty writes nothing
  EXPECT_TRUE(AppendFieldSwitch(out, 'm', "", true));        // unless always
  EXPECT_TRUE(AppendFieldSwitch(out, 'f', "29.97\xe9"));     // a trailing 0xE9 is no blank here
  EXPECT_EQ(out, " /d400000 /p8 /m /f29.97\xe9");
  EXPECT_TRUE(AppendFieldSwitch(out, 'r', std::string(255, '1')));
  EXPECT_FALSE(AppendFieldSwitch(out, 'r', std::string(256, '1')));   // never cut
  EXPECT_EQ(out.size(), 25u + 3 + 255);
}

TEST(ControlState, DumpIsOrderedAndExact) {
  ControlState s;
  Control(s, 506).text = "400000";
  Control(s, 503).checked = true;
  Control(s, 513).choice = 2;
  Control(s, 507).enabled = false;
  Control(s, 506).enabled = true;   // the same control again
  EXPECT_EQ(s.values.size(), 4u);
  EXPECT_EQ(DumpControls(s),
            "503 text=\"\" checked=1 choice=-1 enabled=1\n"
            "506 text=\"400000\" checked=0 choice=-1 enabled=1\n"
            "507 text=\"\" checked=0 choice=-1 enabled=0\n"
            "513 text=\"\" checked=0 choice=2 enabled=1\n");
  ASSERT_NE(FindControl(s, 513), nullptr);
  EXPECT_EQ(FindControl(s, 999), nullptr);
}

}  // namespace
