// The tool dialogs' fill and build over the control model, as exact strings: the compressors'
// and the mixers' edge cases, per-row tables of the numeric switches and their clamps, the
// batch lines, and fill-then-build settling after one round over stored strings.
#include <gtest/gtest.h>

#include "frontend/comp_dialogs.h"
#include "frontend/mix_dialogs.h"

namespace {

// Tests the dialogs' logic without opening a window. A fill turns a stored switch string into
// control values and a proposed output name, ClickControl changes the values as a click would, and
// a build turns them back into names and a switch string. FillBuild and MixFillBuild join the two
// halves, so a table row can state just what goes in and what comes out. The later tests cover
// what follows the dialog: command lines, batch lines, the choice of mixer and the order of the
// selected names.
bool Checked(ToolDialogData& d, int id) { return Control(d.controls, id).checked; }
std::string Text(ToolDialogData& d, int id) { return Control(d.controls, id).text; }
// Control adds an id it doesn't hold yet, enabled and unchecked, so a true result here can also
// mean that the fill never set that control.
bool Enabled(ToolDialogData& d, int id) { return Control(d.controls, id).enabled; }

// The output name stays empty, so the fill has to propose one: a.avi gives a.ziv or a.ksx,
// depending on the compressor.
CompressorRun OneName(const char* input = "a.avi") {
  CompressorRun run;
  run.input = input;
  run.path = "C:\\fixtures";
  return run;
}

// Fill, then what Cancel stores.
std::string FillBuild(const CompressorInfo& c, const std::string& switches, ToolDialogData* d = nullptr) {
  // Callers that pass no dialog data get a throwaway one; the others can look at the controls
  // after the build.
  ToolDialogData own;
  if (!d) d = &own;
  CompressorRun run = OneName();
  FillCompressor(c, run, switches, d);
  // A marker that shows up in the comparison if the build reports success without storing
  // anything.
  std::string stored = "unchanged";
  EXPECT_EQ(BuildCompressor(c, &run, d, &stored), kBuildDone);
  return stored;
}

std::string MixFillBuild(const MixerInfo& m, const std::string& switches) {
  // The fields are movie, sound, output and path. The sound is filled in because a build with an
  // empty sound name returns kBuildNoName.
  MixerRun run{"a.ziv", "s.wav", "", "C:\\fixtures"};
  ToolDialogData d;
  FillMixer(m, run, switches, &d);
  std::string stored;
  EXPECT_EQ(BuildMixer(m, &run, &d, &stored), kBuildDone);
  return stored;
}

TEST(CompDialogs, FreshZivoComp) {
  ToolDialogData d;
  // An empty stored string still builds four switches: the defaults are written out, not left to
  // the tool.
  EXPECT_EQ(FillBuild(kZivoCompressor, "", &d), " /d400000 /m3.0 /l4 /p8");
  EXPECT_TRUE(Checked(d, 503));
  EXPECT_EQ(Text(d, 506), "400000");
  EXPECT_TRUE(Enabled(d, 506));
  EXPECT_FALSE(Enabled(d, 507));
  EXPECT_TRUE(Checked(d, 523));
  EXPECT_EQ(Text(d, 525), "3.0");
  EXPECT_TRUE(Checked(d, 529));
  EXPECT_EQ(Text(d, 511), "4");
  EXPECT_EQ(Text(d, 508), "8");
  EXPECT_EQ(Text(d, kCompOutputField), "a.ziv");
  EXPECT_EQ(Text(d, 1), "&Zivo");
  EXPECT_EQ(Text(d, kCompOutputBox), " &Output file info: ");
}

TEST(CompDialogs, FreshKestrComp) {
  ToolDialogData d;
  // The level 104 is split on filling: the hundred checks box 576 and the remaining 4 goes to the
  // edit. The build adds them up again.
  EXPECT_EQ(FillBuild(kKestrCompressor, "/l104", &d), " /n250000 /m3.0 /l104 /v8");
  EXPECT_TRUE(Checked(d, 587));
  EXPECT_TRUE(Checked(d, 576));
  EXPECT_EQ(Text(d, 511), "4");
  EXPECT_EQ(Text(d, kCompOutputField), "a.ksx");
  EXPECT_FALSE(Enabled(d, kCompRingFrame));   // neither filled nor built: not offered
  // Without a stored level the result is /l0, so the 4 and the codec box above come from /l104 and
  // are no built-in default.
  EXPECT_EQ(FillBuild(kKestrCompressor, ""), " /n250000 /m3.0 /l0 /v8");
}

TEST(CompDialogs, AudioClearedAndToggles) {
  ToolDialogData d;
  CompressorRun run = OneName();
  FillCompressor(kZivoCompressor, run, "", &d);
  // ClickControl expects the state a check box already has after the click, so the test clears the
  // box itself before the call. For the option buttons below, the call does the checking and
  // clearing.
  Control(d.controls, 529).checked = false;   // what the box shows after the click
  ClickControl(*kZivoCompressor.table, &d, 529);
  for (int id : {511, 559, 561, 562, 563, 564, 528, 581, 540}) EXPECT_FALSE(Enabled(d, id)) << id;
  std::string stored;
  ASSERT_EQ(BuildCompressor(kZivoCompressor, &run, &d, &stored), kBuildDone);
  // Cleared audio is written as /l-1, not left out, so the next fill can tell it from a string
  // with no level, which gives /l4.
  EXPECT_EQ(stored, " /d400000 /m3.0 /l-1 /p8");

  // The sound format is read whatever the audio box shows; clicking it again clears it.
  ClickControl(*kZivoCompressor.table, &d, 564);
  EXPECT_TRUE(Checked(d, 564));
  ASSERT_EQ(BuildCompressor(kZivoCompressor, &run, &d, &stored), kBuildDone);
  EXPECT_EQ(stored, " /d400000 /m3.0 /l-1 /p8 /b16 /c2");
  // Clicking another format moves the mark; clicking the marked one again leaves the group empty,
  // and then neither /b nor /c is written.
  ClickControl(*kZivoCompressor.table, &d, 562);
  EXPECT_FALSE(Checked(d, 564));
  EXPECT_TRUE(Checked(d, 562));
  ClickControl(*kZivoCompressor.table, &d, 562);
  for (int id : {561, 562, 563, 564}) EXPECT_FALSE(Checked(d, id));
  ASSERT_EQ(BuildCompressor(kZivoCompressor, &run, &d, &stored), kBuildDone);
  EXPECT_EQ(stored, " /d400000 /m3.0 /l-1 /p8");

  // The rate options: only the checked one's edit is enabled.
  ClickControl(*kZivoCompressor.table, &d, 504);
  EXPECT_TRUE(Checked(d, 504));
  EXPECT_FALSE(Checked(d, 503));
  EXPECT_FALSE(Enabled(d, 506));
  EXPECT_TRUE(Enabled(d, 507));
  ASSERT_EQ(BuildCompressor(kZivoCompressor, &run, &d, &stored), kBuildDone);
  // Option 504 reads edit 507, which is still empty, so the switch comes out with no number.
  EXPECT_EQ(stored, " /d /m3.0 /l-1 /p8");   // always written, even empty

  ToolDialogData k;
  FillCompressor(kKestrCompressor, run, "/n0", &k);
  // A rate of 0 is an option of its own with no edit, so both edits are off until 503 is clicked.
  EXPECT_TRUE(Checked(k, 505));
  EXPECT_FALSE(Enabled(k, 506));
  EXPECT_FALSE(Enabled(k, 507));
  ClickControl(*kKestrCompressor.table, &k, 503);
  EXPECT_TRUE(Enabled(k, 506));
  EXPECT_FALSE(Checked(k, 505));

  // Plain option groups: a click checks the option and clears the others, a second click
  // leaves it checked; the user-clearable scaling compression toggles.
  ClickControl(*kKestrCompressor.table, &k, 538);
  ClickControl(*kKestrCompressor.table, &k, 538);
  EXPECT_FALSE(Checked(k, 536));
  EXPECT_TRUE(Checked(k, 538));
  ClickControl(*kKestrCompressor.table, &k, 584);
  EXPECT_FALSE(Checked(k, 583));
  ClickControl(*kKestrCompressor.table, &k, 546);
  ClickControl(*kKestrCompressor.table, &k, 514);
  // 513 takes the mark from 514 and gives /p1. This group can be emptied: the second click on 513
  // further down removes /p1 from the string.
  ClickControl(*kKestrCompressor.table, &k, 513);
  EXPECT_FALSE(Checked(k, 514));
  Control(k.controls, 506).text = "300000";
  Control(k.controls, 585).text = "pal.bmp";
  ASSERT_EQ(BuildCompressor(kKestrCompressor, &run, &k, &stored), kBuildDone);
  EXPECT_EQ(stored, " /n300000 /m3.0 /l0 /v8 /p1 /&pal.bmp /d2 /z3");
  ClickControl(*kKestrCompressor.table, &k, 513);
  // Going back to 583 drops the palette switch although edit 585 still holds pal.bmp: the name
  // counts only while 584 is checked.
  ClickControl(*kKestrCompressor.table, &k, 583);
  ASSERT_EQ(BuildCompressor(kKestrCompressor, &run, &k, &stored), kBuildDone);
  EXPECT_EQ(stored, " /n300000 /m3.0 /l0 /v8 /d2 /z3");
}

TEST(CompDialogs, NoOutputName) {
  ToolDialogData d;
  CompressorRun run = OneName();
  FillCompressor(kZivoCompressor, run, "/o", &d);
  // Blanks are trimmed, so this counts as no name. The outcome differs from a string that is too
  // long, where nothing is stored.
  Control(d.controls, kCompOutputField).text = "  ";
  std::string stored;
  EXPECT_EQ(BuildCompressor(kZivoCompressor, &run, &d, &stored), kBuildNoName);
  EXPECT_EQ(stored, " /d400000 /m3.0 /o /l4 /p8");   // the rest is still built and kept
  Control(d.controls, kCompOutputField).text = " out ";
  EXPECT_EQ(BuildCompressor(kZivoCompressor, &run, &d, &stored), kBuildDone);
  // The name is trimmed and given the compressor's extension because it has none; out.bin below
  // keeps its own.
  EXPECT_EQ(run.output, "out.ziv");
  Control(d.controls, kCompOutputField).text = "out.bin";
  // The controls were filled for the other compressor, which is enough here because only the
  // output name is checked.
  EXPECT_EQ(BuildCompressor(kKestrCompressor, &run, &d, &stored), kBuildDone);
  EXPECT_EQ(run.output, "out.bin");
}

TEST(CompDialogs, TooLongIsRefusedNotCut) {
  ToolDialogData d;
  CompressorRun run = OneName();
  FillCompressor(kZivoCompressor, run, "", &d);
  std::string stored = "/o";
  // Each field is well under the 255 characters a field may hold, so it is the joined string that
  // is refused. The old value /o must survive, as a shortened string would pass wrong switches to
  // the tool.
  Control(d.controls, 517).text = std::string(120, '1');
  Control(d.controls, 518).text = std::string(120, '2');
  EXPECT_EQ(BuildCompressor(kZivoCompressor, &run, &d, &stored), kBuildTooLong);
  EXPECT_EQ(stored, "/o");
  Control(d.controls, 518).text.clear();
  Control(d.controls, 517).text = std::string(256, '1');   // one field over its limit
  EXPECT_EQ(BuildCompressor(kZivoCompressor, &run, &d, &stored), kBuildTooLong);
  EXPECT_EQ(stored, "/o");
  Control(d.controls, 517).text = "10";
  // The hint goes to d.hint and not into the switch string, so its 5,000 characters don't count
  // towards the limit.
  Control(d.controls, 521).text = std::string(5000, 'h');   // the hint has no limit
  EXPECT_EQ(BuildCompressor(kZivoCompressor, &run, &d, &stored), kBuildDone);
  EXPECT_EQ(d.hint.size(), 5000u);
}

// The rows pin how odd values are brought into range. /z keeps its whole hundreds, so 250 gives
// 200, 1299 gives 1200 and 99 gives nothing. /i keeps its hundred, but an item above 5 becomes 0:
// 150 gives 100, and 6 gives 0 and so no switch. A lone /b gets /c1 and a lone /c of 1 or 2 gets
// /b8, while /c3 is dropped. The order of the output is fixed, whatever the order of the input.
TEST(CompDialogs, ZivoNumericRows) {
  // Each row with its exact build; the rest is the fresh string's.
  const std::vector<std::pair<const char*, const char*>> rows = {
      {"/d201", " /d201 /m3.0 /l4 /p8"},
      {"/d200", " /d200 /m3.0 /l4 /p8"},
      {"/d0", " /d0 /m3.0 /l4 /p8"},
      {"/m10", " /d400000 /m10.0 /l4 /p8"},
      {"/m2.5", " /d400000 /m2.5 /l4 /p8"},
      {"/m11", " /d400000 /m11 /l4 /p8"},
      {"/m22.5", " /d400000 /m22 /l4 /p8"},
      {"/l-1", " /d400000 /m3.0 /l-1 /p8"},
      {"/l99", " /d400000 /m3.0 /l99 /p8"},
      {"/~5", " /d400000 /m3.0 /l4 /p8 /~1"},
      {"/~0", " /d400000 /m3.0 /l4 /p8"},
      {"/;1", " /d400000 /m3.0 /l4 /p8 /;1"},
      {"/;2", " /d400000 /m3.0 /l4 /p8 /;2"},
      {"/;3", " /d400000 /m3.0 /l4 /p8"},
      {"/;9", " /d400000 /m3.0 /l4 /p8 /;9"},
      {"/;10", " /d400000 /m3.0 /l4 /p8 /;10"},
      {"/;8", " /d400000 /m3.0 /l4 /p8 /;8"},
      {"/z100", " /d400000 /m3.0 /l4 /p8 /z100"},
      {"/z150", " /d400000 /m3.0 /l4 /p8 /z100"},
      {"/z250", " /d400000 /m3.0 /l4 /p8 /z200"},
      {"/z1000", " /d400000 /m3.0 /l4 /p8 /z1000"},
      {"/z1299", " /d400000 /m3.0 /l4 /p8 /z1200"},
      {"/z99", " /d400000 /m3.0 /l4 /p8"},
      {"/i3", " /d400000 /m3.0 /l4 /p8 /i3"},
      {"/i5", " /d400000 /m3.0 /l4 /p8 /i5"},
      {"/i6", " /d400000 /m3.0 /l4 /p8"},          // item 0 above 5
      {"/i105", " /d400000 /m3.0 /l4 /p8 /i105"},
      {"/i150", " /d400000 /m3.0 /l4 /p8 /i100"},
      {"/i-3", " /d400000 /m3.0 /l4 /p8"},          // never a combo with nothing selected
      {"/b8", " /d400000 /m3.0 /l4 /p8 /b8 /c1"},
      {"/b8 /c2", " /d400000 /m3.0 /l4 /p8 /b8 /c2"},
      {"/b16", " /d400000 /m3.0 /l4 /p8 /b16 /c1"},
      {"/c2 /b16", " /d400000 /m3.0 /l4 /p8 /b16 /c2"},
      {"/c1", " /d400000 /m3.0 /l4 /p8 /b8 /c1"},
      {"/c2", " /d400000 /m3.0 /l4 /p8 /b8 /c2"},
      {"/c3", " /d400000 /m3.0 /l4 /p8"},
      {"/p30", " /d400000 /m3.0 /l4 /p30"},
      {"/o /x1 /y2 /w3 /h4 /(5 /)6 /s7 /e8 /r22050",
       " /d400000 /m3.0 /o /l4 /p8 /x1 /y2 /w3 /h4 /(5 /)6 /s7 /e8 /r22050"},
      {"/{1 /}2 /[3 /]4 /:5 /f6 /a7 /j8 /k9",
       " /d400000 /m3.0 /l4 /p8 /{1 /}2 /[3 /]4 /:5 /f6 /a7 /j8 /k9"},
  };
  for (const auto& r : rows) EXPECT_EQ(FillBuild(kZivoCompressor, r.first), r.second) << r.first;
  ToolDialogData d;
  FillBuild(kZivoCompressor, "/i6 /z250", &d);
  // Item 6 is out of range and falls back to 0, and 250 / 100 gives scaling type 2.
  EXPECT_EQ(Control(d.controls, 513).choice, 0);
  EXPECT_EQ(d.scalingType, 2);
  // Up to 10 the value belongs to edit 525 and is written with one decimal, as in 10.0. Above 10
  // it moves to option 524 and edit 526 as a whole number, so 22.5 is built as 22.
  FillBuild(kZivoCompressor, "/m11", &d);
  EXPECT_TRUE(Checked(d, 524));
  EXPECT_FALSE(Enabled(d, 525));
  EXPECT_TRUE(Enabled(d, 526));
}

// A level keeps its last two digits and at most one hundred: 212 gives 12 and the codec box, so
// 112. With two /l switches the first counts. Of the small /z values only 2 and 3 are written
// back; 0, 1 and 4 disappear.
TEST(CompDialogs, KestrNumericRows) {
  const char* base = " /n250000 /m3.0 /l104 /v8";
  const std::vector<std::pair<const char*, const char*>> rows = {
      {"/n0", " /n0 /m3.0 /l0 /v8"},
      {"/n150", " /n150 /m3.0 /l0 /v8"},
      {"/l-1 /l104", " /n250000 /m3.0 /l-1 /v8"},
      {"/l7", " /n250000 /m3.0 /l7 /v8"},
      {"/l212", " /n250000 /m3.0 /l112 /v8"},
      {"/l104 /p1", " /p1"},
      {"/l104 /p2", " /p2"},
      {"/l104 /p3", ""},
      {"/l104 /d0", ""},
      {"/l104 /d1", " /d1"},
      {"/l104 /d2", " /d2"},
      {"/l104 /t1", " /t1"},
      {"/l104 /t2", " /t2"},
      {"/l104 /z0", ""},
      {"/l104 /z1", ""},
      {"/l104 /z2", " /z2"},
      {"/l104 /z3", " /z3"},
      {"/l104 /z4", ""},
      {"/l104 /z100", " /z100"},
      {"/l104 /z103", " /z103"},
      {"/l104 /z202", " /z202"},
      {"/l104 /z403", " /z203"},   // z mod 200 remains for type 2
      {"/l104 /&pal.bmp", " /&pal.bmp"},
      {"/l104 /&\"my pal.bmp\"", " /&\"my pal.bmp\""},
      {"/l104 /q236 /i10 /$5 /u30", " /q236 /i10 /$5 /u30"},
      {"/l104 /;2 /~1 /{9", " /{9 /~1 /;2"},
  };
  for (const auto& r : rows) {
    // A row that begins with /n states the whole string; the others state just what follows the
    // base, and an empty one means the base alone. Rows of the second kind must therefore store
    // /l104, or the level would come out as 0.
    std::string want = r.second;
    if (want.empty() || want.compare(0, 3, " /n") != 0) want = base + want;
    // Rows after /v keep their table order.
    EXPECT_EQ(FillBuild(kKestrCompressor, r.first), want) << r.first;
  }
  ToolDialogData d;
  // 203 is split into scaling type 2 and the remainder 3, which checks 546.
  FillBuild(kKestrCompressor, "/z203", &d);
  EXPECT_EQ(d.scalingType, 2);
  EXPECT_TRUE(Checked(d, 546));
  FillBuild(kKestrCompressor, "/&pal.bmp /d1", &d);
  EXPECT_TRUE(Checked(d, 584));
  EXPECT_FALSE(Checked(d, 583));
  EXPECT_EQ(Text(d, 585), "pal.bmp");
  EXPECT_TRUE(Checked(d, 537));
  // The same dialog data is filled again, so these checks also show that a fill resets what the
  // one before it set: 584 and 537 were checked a moment ago.
  FillBuild(kKestrCompressor, "/l104", &d);
  EXPECT_TRUE(Checked(d, 583));
  EXPECT_TRUE(Checked(d, 536));   // /d absent is 0: "On new palettes"
  EXPECT_TRUE(Checked(d, 540));
}

TEST(CompDialogs, BatchLines) {
  CompressorRun run;
  run.input = "a.avi";
  run.batch = true;
  run.path = "C:\\fixtures";
  ToolDialogData d;
  FillCompressor(kZivoCompressor, run, "", &d);
  // In a batch the output field holds a folder, at first the run's path, since each output name is
  // made from its input name.
  EXPECT_EQ(Text(d, kCompOutputField), "C:\\fixtures");
  EXPECT_EQ(Text(d, kCompOutputBox), " &Output directory info: ");
  // Button 1, which carries the tool's name when there is one file, is off, so a batch can't be
  // started from it.
  EXPECT_FALSE(Enabled(d, 1));
  std::string stored;
  ASSERT_EQ(BuildCompressor(kZivoCompressor, &run, &d, &stored), kBuildDone);
  EXPECT_EQ(run.output, "C:\\fixtures");   // a folder: no extension added
  std::vector<std::string> names = {"a.avi", "b.avi"};
  // The output folder equals the path of the cd line, so the names need no folder. The two blanks
  // before the switches are the line's own and the one each stored string begins with.
  EXPECT_EQ(CompressorBatchLines(kZivoCompressor, run, names, stored, ""),
            (std::vector<std::string>{"cd C:\\fixtures", "Zivo a.avi a.ziv  /d400000 /m3.0 /l4 /p8",
                                      "Zivo b.avi b.ziv  /d400000 /m3.0 /l4 /p8"}));
  std::string hint = HintSwitch("C:\\tmp\\QHT1.tmp");
  EXPECT_EQ(hint, "/@\"*C:\\tmp\\QHT1.tmp\"");
  // Another folder, names with folders and blanks: the name's file part in the output folder.
  run.output = "D:\\out\\";
  names = {"C:\\in\\a b.avi", "sub\\c.avi"};
  EXPECT_EQ(CompressorBatchLines(kKestrCompressor, run, names, " /n0", hint),
            (std::vector<std::string>{
                "cd C:\\fixtures",
                "Kestr \"C:\\in\\a b.avi\" \"D:\\out\\a b.ksx\"  /n0 /@\"*C:\\tmp\\QHT1.tmp\"",
                "Kestr sub\\c.avi D:\\out\\c.ksx  /n0 /@\"*C:\\tmp\\QHT1.tmp\""}));
  // A bare drive gets no backslash: E:a.ziv means the current folder of that drive, while E:\a.ziv
  // would mean its root.
  run.output = "E:";
  names = {"a.avi"};
  EXPECT_EQ(CompressorBatchLines(kZivoCompressor, run, names, " /o", "")[1], "Zivo a.avi E:a.ziv  /o");

  // One name: the names text and the switches, trimmed.
  CompressorRun one = OneName("my clip.avi");
  one.output = "my clip.ziv";
  // With an empty list of names the line is made from the run's own input and output.
  EXPECT_EQ(CompressorBatchLines(kZivoCompressor, one, {}, " /d1", ""),
            (std::vector<std::string>{"cd C:\\fixtures", "Zivo \"my clip.avi\" \"my clip.ziv\"  /d1"}));
  EXPECT_EQ(CompressorCommand(kZivoCompressor, "C:\\q\\", one, " /d1", hint, 77),
            "\"C:\\q\\Zivo.EXE\" \"my clip.avi\" \"my clip.ziv\"  /d1 /@\"*C:\\tmp\\QHT1.tmp\" /#77");
  // An empty hint still leaves its separating blank, hence the two blanks before /#5.
  EXPECT_EQ(CompressorCommand(kKestrCompressor, "C:\\q\\", one, " /n0", "", 5),
            "\"C:\\q\\Kestr.EXE\" \"my clip.avi\" \"my clip.ziv\"  /n0  /#5");
}

// After one fill and build, fill and build change nothing: the corpus holds stored strings as
// WIN.INI may give them, unknown switches and out-of-range values included.
TEST(CompDialogs, FillBuildSettles) {
  // Each string goes through both compressors and both mixers, including switches that a given
  // tool doesn't have. The first round may change a string, but its result must come back
  // unaltered. Otherwise, opening and cancelling a dialog again and again would keep changing what
  // is stored.
  const char* corpus[] = {
      "", "/l104", "/o /d201 /m11 /l-1 /p2", "/D5 /M0.5 /Q9 /X1 /zz /i999 /b12 /c7",
      "/i-5 /z-3 /;-1 /~x /m1/0", "/d /m /l /p", "junk without switches /g7 /#12",
      "/&\"pal file.bmp\" /d9 /t-1 /z777 /p9 /n-5", "/b16 /c2 /;11 /z1999 /i199 /(640 /)480",
      "/r 44100 /s\"1 2\"", "/l212 /n0 /v64 /u0 /$-2"};
  for (const CompressorInfo* c : {&kZivoCompressor, &kKestrCompressor})
    for (const char* s : corpus) {
      std::string once = FillBuild(*c, s);
      EXPECT_EQ(FillBuild(*c, once), once) << c->templateName << " " << s;
    }
  for (const MixerInfo* m : {&kZivoMixer, &kKestrMixer})
    for (const char* s : corpus) {
      std::string once = MixFillBuild(*m, s);
      EXPECT_EQ(MixFillBuild(*m, once), once) << m->templateName << " " << s;
    }
}

// The rows for /b and /c fit a format number: /b8 counts 1, /b16 counts 3, and half of /c is
// added. So /b16 /c2 is 3 + 1 = 4, the last format, while /b16 /c4 is 3 + 2 = 5, which doesn't
// exist and writes nothing. /c4 alone is 2, which is built as /b8 /c2.
TEST(MixDialogs, Switches) {
  EXPECT_EQ(MixFillBuild(kZivoMixer, ""), " /l4");
  EXPECT_EQ(MixFillBuild(kKestrMixer, "/l104"), " /l104");
  EXPECT_EQ(MixFillBuild(kKestrMixer, ""), " /l0");
  const std::vector<std::pair<const char*, const char*>> rows = {
      {"/o /p", " /o /p /l4"},
      {"/b8", " /l4 /b8 /c1"},
      {"/b8 /c2", " /l4 /b8 /c2"},      // 1 + 1
      {"/b16", " /l4 /b16 /c1"},
      {"/b16 /c2", " /l4 /b16 /c2"},
      {"/c2", " /l4 /b8 /c1"},          // 0 + 1: the first format
      {"/c4", " /l4 /b8 /c2"},
      {"/b16 /c4", " /l4"},             // 5: none
      {"/y1", " /l4 /y1"},
      {"/y5", " /l4 /y5"},
      {"/y6", " /l4"},
      {"/y0", " /l4"},
      {"/t2 /f15 /n-500 /r22050 /d11025 /s1 /e2 /i3 /k44",
       " /l4 /t2 /f15 /n-500 /r22050 /d11025 /s1 /e2 /i3 /k44"},
  };
  for (const auto& r : rows) EXPECT_EQ(MixFillBuild(kZivoMixer, r.first), r.second) << r.first;
  // The older mixer's level: always written, the number mod 100 with the codec box.
  EXPECT_EQ(MixFillBuild(kKestrMixer, "/l7"), " /l7");
  EXPECT_EQ(MixFillBuild(kKestrMixer, "/l-1"), " /l-1");

  MixerRun run{"a.ziv", "s.wav", "", "C:\\fixtures"};
  ToolDialogData d;
  FillMixer(kZivoMixer, run, "/l7", &d);
  // A blank level makes this mixer write no /l at all; the other mixer, below, puts 4 in its
  // place.
  Control(d.controls, 505).text = " ";   // the video mixer's level only when given
  std::string built;
  EXPECT_EQ(BuildMixer(kZivoMixer, &run, &d, &built), kBuildDone);
  EXPECT_EQ(built, "");
  FillMixer(kKestrMixer, run, "/l104", &d);
  EXPECT_TRUE(Checked(d, 576));
  EXPECT_EQ(Text(d, 505), "4");
  EXPECT_EQ(Text(d, kMixSoundField), "s.wav");
  EXPECT_EQ(Text(d, kMixOutputField), "a.ksx");
  Control(d.controls, 505).text = "";
  std::string stored;
  EXPECT_EQ(BuildMixer(kKestrMixer, &run, &d, &stored), kBuildDone);
  // The empty edit counts as 4 and box 576 is still checked from the fill, which adds the hundred.
  EXPECT_EQ(stored, " /l104");   // 4 when empty
  ClickControl(*kKestrMixer.table, &d, 519);
  // 519 selects the fourth format and 526 gives /y5. The second click on 526 below clears it
  // again, and only /y5 goes.
  ClickControl(*kKestrMixer.table, &d, 526);
  EXPECT_EQ(BuildMixer(kKestrMixer, &run, &d, &stored), kBuildDone);
  EXPECT_EQ(stored, " /l104 /b16 /c2 /y5");
  ClickControl(*kKestrMixer.table, &d, 526);
  EXPECT_EQ(BuildMixer(kKestrMixer, &run, &d, &stored), kBuildDone);
  EXPECT_EQ(stored, " /l104 /b16 /c2");

  // An empty sound or output name keeps the dialog open; the switches are kept.
  Control(d.controls, kMixSoundField).text = " ";
  EXPECT_EQ(BuildMixer(kKestrMixer, &run, &d, &stored), kBuildNoName);
  // A dash is accepted as a sound name and passed on as it stands, without an extension.
  Control(d.controls, kMixSoundField).text = "-";
  Control(d.controls, kMixOutputField).text = "";
  EXPECT_EQ(BuildMixer(kKestrMixer, &run, &d, &stored), kBuildNoName);
  Control(d.controls, kMixOutputField).text = "out";
  EXPECT_EQ(BuildMixer(kKestrMixer, &run, &d, &stored), kBuildDone);
  EXPECT_EQ(run.output, "out.ksx");
  EXPECT_EQ(run.sound, "-");
  // Too long a name has its own result, apart from the one for the switch string, so the two can
  // be told apart.
  Control(d.controls, kMixOutputField).text = std::string(260, 'o');
  EXPECT_EQ(BuildMixer(kKestrMixer, &run, &d, &stored), kBuildNameTooLong);
}

// Passed in as a callback, so PickMixNames can be tested without any files. The size test comes
// first because n.size() - 4 would wrap for a shorter name and make compare throw.
FileKind KindByName(const std::string& n) {
  if (n.size() > 4 && n.compare(n.size() - 4, 4, ".ziv") == 0) return kKindZivo;
  if (n.size() > 4 && n.compare(n.size() - 4, 4, ".ksx") == 0) return kKindKestrix;
  if (n.size() > 4 && n.compare(n.size() - 4, 4, ".old") == 0) return kKindOldZivo;
  return kKindOther;
}

TEST(MixDialogs, ChooserAndOrder) {
  int asked = 0;
  // The counter shows whether the question was put at all. Where no question is expected, the
  // callback gives the opposite of the expected result, so a needless question would also turn the
  // result round.
  auto yes = [&] { asked++; return true; };
  auto no = [&] { asked++; return false; };
  EXPECT_TRUE(ChooseMixerOf({}, no));
  EXPECT_TRUE(ChooseMixerOf({kKindZivo, kKindOther}, no));
  EXPECT_FALSE(ChooseMixerOf({kKindOther, kKindKestrix}, yes));
  EXPECT_TRUE(ChooseMixerOf({kKindOldZivo}, no));   // an old revision is no movie of either
  EXPECT_EQ(asked, 0);
  // Only a selection with movies of both kinds asks, and then the answer decides, not the order of
  // the names.
  EXPECT_TRUE(ChooseMixerOf({kKindZivo, kKindKestrix}, yes));
  EXPECT_FALSE(ChooseMixerOf({kKindKestrix, kKindZivo}, no));
  EXPECT_EQ(asked, 2);

  std::string movie, sound;
  EXPECT_EQ(PickMixNames(kZivoMixer, {}, KindByName, &movie, &sound), kMixNoName);
  EXPECT_EQ(PickMixNames(kZivoMixer, {"a.ziv", "b.wav", "c.wav"}, KindByName, &movie, &sound),
            kMixTooMany);
  // The sound selected first.
  ASSERT_EQ(PickMixNames(kZivoMixer, {"s.wav", "a.ziv"}, KindByName, &movie, &sound), kMixPicked);
  EXPECT_EQ(movie, "a.ziv");
  EXPECT_EQ(sound, "s.wav");
  ASSERT_EQ(PickMixNames(kZivoMixer, {"a.ziv"}, KindByName, &movie, &sound), kMixPicked);
  // The sound was s.wav after the call before, so an empty string shows that it is cleared when
  // just one name is selected.
  EXPECT_EQ(sound, "");
  EXPECT_EQ(PickMixNames(kZivoMixer, {"s.wav"}, KindByName, &movie, &sound), kMixNoMovie);
  EXPECT_EQ(PickMixNames(kZivoMixer, {"a.old", "s.wav"}, KindByName, &movie, &sound), kMixNoMovie);
  // The older mixer after No on a mixed selection finds its movie second.
  ASSERT_EQ(PickMixNames(kKestrMixer, {"a.ziv", "b.ksx"}, KindByName, &movie, &sound), kMixPicked);
  EXPECT_EQ(movie, "b.ksx");
  EXPECT_EQ(sound, "a.ziv");
}

TEST(MixDialogs, Lines) {
  MixerRun run{"my movie.exe", "-", "out.ziv", "C:\\fixtures"};
  // A value other than 0 is added after a bar; 0 leaves the name as it is.
  std::string movie = MixerMovieArgument(run.movie, 65536);
  EXPECT_EQ(movie, "my movie.exe|65536");
  EXPECT_EQ(MixerMovieArgument("a.ziv", 0), "a.ziv");
  // The command quotes all three names, even the dash, while the batch line below quotes only the
  // one with a blank. The movie argument is quoted together with its bar and number.
  EXPECT_EQ(MixerCommand(kZivoMixer, "C:\\q\\", run, movie, " /l4", 9),
            "\"C:\\q\\ZivoMix.EXE\" \"my movie.exe|65536\" \"-\" \"out.ziv\"  /l4 /#9");
  EXPECT_EQ(MixerBatchLines(kKestrMixer, run, movie, " /l104"),
            (std::vector<std::string>{"cd C:\\fixtures",
                                      "KestrMix \"my movie.exe|65536\" - out.ziv  /l104"}));
  EXPECT_EQ(MixerCaption(kKestrMixer, "b.ksx"), "Kestrix Audio Mixer - b.ksx ...");
  EXPECT_EQ(CompressorCaption(kZivoCompressor, "a.avi"), "Zivo Compressor - a.avi ...");
}

}  // namespace
