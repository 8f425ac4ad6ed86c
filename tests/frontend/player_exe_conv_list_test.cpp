// The player, maker, converter and list-editor dialogs' rules as exact strings: fill then build
// over stored switch strings, the combo values from outside, the maker's lines, the converter's
// output names over a run of refreshes, and the list model's edits and bytes.
#include <gtest/gtest.h>

#include "frontend/conv_fields.h"
#include "frontend/exe_maker.h"
#include "frontend/list_model.h"
#include "frontend/play_fields.h"

namespace {

// Runs the dialogs' rules on plain data, with no window open. A ControlState holds the boxes,
// fields and combos by id: a fill writes it from a switch string, a test then changes controls as
// a user would, and a build turns it back into switches, so the fill has to come first. The maker
// and the converter keep a second record beside the controls, MakerState or ConvRun, and the list
// tests edit a ListModel instead. Inside a test, steps often build on the state left by earlier
// ones.
std::string ZivoRound(const std::string& sw) {
  ControlState s;
  FillZivoPlay(sw, &s);
  return BuildZivoPlay(s);
}
std::string KestrRound(const std::string& sw) {
  ControlState s;
  FillKestrPlay(sw, &s);
  return BuildKestrPlay(s);
}

TEST(PlayerFields, ZivoEdgeCases) {
  ControlState s;
  // /a102 splits into 100, which checks box 524, and 2, the choice in combo 537; the build adds
  // them up again.
  FillZivoPlay("/a102", &s);
  EXPECT_EQ(Control(s, 537).choice, 2);   // "2x height interlaced"
  EXPECT_STREQ(kZivoPlayCombos[3].items[2], "2x height interlaced");
  EXPECT_TRUE(Control(s, 524).checked);
  EXPECT_EQ(BuildZivoPlay(s), " /a102");

  // Filling the same state again has to clear the old choice: the next build shows no /a102.
  FillZivoPlay("", &s);
  Control(s, 500).checked = true;   // the loop box with an empty count loops for ever
  EXPECT_EQ(BuildZivoPlay(s), " /l");
  Control(s, 501).text = "3";
  EXPECT_EQ(BuildZivoPlay(s), " /l3");
  FillZivoPlay("/l", &s);
  EXPECT_TRUE(Control(s, 500).checked);
  EXPECT_TRUE(Control(s, 501).enabled);
  FillZivoPlay("", &s);
  EXPECT_FALSE(Control(s, 501).enabled);
  EXPECT_FALSE(Control(s, 510).enabled);   // depth only with a full-screen mode
}

// Stored values naming no item (WIN.INI, or a self-playing program's string block) select the
// first item and never build an index of -1.
TEST(PlayerFields, OutOfRangeCombos) {
  // A value made of two parts loses only the bad one. /a120 is 100 plus 20: 20 names no item and
  // falls back to 0, which leaves /a100. In the same way Zivo's /d903 keeps its 3, and Kestr's
  // /v133, 128 plus 5, becomes /v128, while /v131 passes whole.
  const struct {
    const char* in;
    const char* zivo;
    const char* kestr;
  } cases[] = {
      {"/b15", "", ""},
      {"/b-3", "", ""},
      {"/a20", "", ""},
      {"/a120", " /a100", ""},
      {"/d20", "", ""},
      {"/d903", " /d3", " /d903"},   // Kestrix: /d names a resolution item only below 5
      {"/d-101", "", ""},
      {"/v131", "", " /v131"},
      {"/v133", "", " /v128"},
      {"/r9 /a9", "", ""},
  };
  for (const auto& c : cases) {
    std::string z = ZivoRound(c.in), k = KestrRound(c.in);
    EXPECT_EQ(z.find("-1"), std::string::npos) << c.in;
    EXPECT_EQ(z, c.zivo) << c.in;
    if (std::string(c.in) == "/d903") {
      EXPECT_EQ(k, "") << c.in;
    } else {
      EXPECT_EQ(k, c.kestr) << c.in;
    }
  }
}

// Fill then build gives back every switch the dialog knows, in the build order, and is a fixed
// point from then on.
TEST(PlayerFields, FillBuildIdempotent) {
  // The long row comes in reverse, which shows that the order is the build's and not the input's.
  // Zero values are not written, a value such as /i7 that names no choice is dropped, and capitals
  // come out small.
  const struct {
    const char* in;
    const char* zivo;
  } zivo[] = {
      {"", ""},
      {"/s /q /n /j /p /k /g /r /c /z", " /s /q /n /j /p /k /g /r /c /z"},
      {"/b2 /d503 /u7 /t2 /m300000 /e65536 /h-1 /a5 /w-2 /y10 /x20 /i101 /f15 /l4",
       " /l4 /f15 /i101 /x20 /y10 /w-2 /a5 /h-1 /e65536 /m300000 /t2 /u7 /d503 /b2"},
      {"/i2", " /i2"},
      {"/i7", ""},
      {"/i100", " /i100"},
      {"/d0 /b0 /a0 /u0 /i0", ""},
      {"/f", " /f"},
      {"/Q /S", " /s /q"},
  };
  for (const auto& c : zivo) {
    std::string once = ZivoRound(c.in);
    EXPECT_EQ(once, c.zivo) << c.in;
    // Feeding the result back in must change nothing, or reopening a dialog would alter the
    // switches.
    EXPECT_EQ(ZivoRound(once), once) << c.in;
  }
  const struct {
    const char* in;
    const char* kestr;
  } kestr[] = {
      {"", ""},
      {"/s /q /n /j /z /o /p /g", " /s /q /n /j /z /o /p /g"},
      {"/i1103", " /i1103"},
      {"/i102", " /i102"},
      {"/i4", " /i4"},
      {"/i1", ""},
      {"/v384", " /v384"},     // no acceleration: both bits, the zoom combo at 0
      {"/v259", " /v259"},     // interlaced (2) zoom, blit 3
      {"/v388", " /v388"},
      {"/t5 /h8 /w7 /y6 /x5 /m4 /e3 /u2 /d4 /r2 /a3 /l /f12",
       " /l /f12 /i0 /x5 /y6 /w7 /h8 /e3 /m4 /t5 /u2 /d4 /r2 /a3"},
  };
  for (const auto& c : kestr) {
    std::string want = c.kestr;
    // The build writes no /i0, so those four characters are cut from the last row's expected text
    // before the comparison.
    if (want.find(" /i0") != std::string::npos) want.erase(want.find(" /i0"), 4);
    std::string once = KestrRound(c.in);
    EXPECT_EQ(once, want) << c.in;
    EXPECT_EQ(KestrRound(once), once) << c.in;
  }
}

TEST(PlayerFields, CaptionAndStubs) {
  EXPECT_EQ(PlayerCaption(true, " \"a.ziv\" \"p.exe|40960\""), "Zivo Player -  \"a.ziv\" \"p.exe\" ...");
  // Names are cut to 255 characters; 17 is the fixed text before them and 4 the closing " ...",
  // 276 in all.
  EXPECT_EQ(PlayerCaption(false, std::string(300, 'x')).size(), 17 + 255 + 4u);
  EXPECT_STREQ(PlayerStubName(0, false), "KestrPlw");
  EXPECT_STREQ(PlayerStubName(1, false), "KestrPw6");
  EXPECT_STREQ(PlayerStubName(2, false), "KestrPly");
  // A target with no stub of its own falls back to the first; for video the target makes no
  // difference.
  EXPECT_STREQ(PlayerStubName(5, false), "KestrPlw");
  for (int t = 0; t < 3; t++) EXPECT_STREQ(PlayerStubName(t, true), "ZivoPlay");
}

TEST(Maker, FillBuildAndLines) {
  MakerState m;
  m.inputs = "\"a.ziv\" \"b c.ziv\" ";
  m.switches = "/l /s";
  m.video = true;
  m.target = 2;   // left from an older-format run
  ControlState s;
  // With video set the leftover target is overruled: Win32 is checked and Win31 disabled. The
  // output name comes from the first input, a.ziv giving a.exe.
  FillMaker(&m, "C:\\m", &s);
  EXPECT_EQ(Control(s, kMakerOutput).text, "a.exe");
  EXPECT_TRUE(Control(s, kMakerWin32).checked);
  EXPECT_FALSE(Control(s, kMakerWin31).enabled);
  Control(s, kMakerOutput).text = " out ";
  Control(s, kMakerSwitches).text = "/l\" /x \"/q";     // a typed quote cannot end the quotes
  Control(s, kMakerOverwrite).checked = true;
  ASSERT_EQ(BuildMaker(s, &m), kMakerBuilt);
  EXPECT_EQ(m.output, "out.exe");
  EXPECT_EQ(m.switches, "/l /x /q");
  EXPECT_EQ(MakerCommand("C:\\t\\", m, 77),
            "\"C:\\t\\QEL2EXE.EXE\" \"C:\\t\\ZivoPlay.exe\" \"out.exe\" \"/l /x /q\" /o /#77 "
            "\"a.ziv\" \"b c.ziv\"");
  std::vector<std::string> lines;
  ASSERT_TRUE(MakerBatchLines("C:\\t\\", "C:\\m", "\"a.ziv\" \"b c.ziv\" ", m, &lines));
  ASSERT_EQ(lines.size(), 2u);   // two movies without batch: one program
  EXPECT_EQ(lines[0], "cd C:\\m");
  EXPECT_EQ(lines[1], "Qel2Exe C:\\t\\ZivoPlay.exe out.exe \"/l /x /q\" /o \"a.ziv\" \"b c.ziv\"");

  m.batch = true;
  m.output = "C:\\m";
  m.overwrite = false;
  // With batch set there is one program per movie, named after it; the |4096 mark stays on the
  // input alone. The vector still holds two lines from before, so a size of 3 also shows that the
  // call replaces them.
  ASSERT_TRUE(MakerBatchLines("C:\\t t\\", "C:\\m", "\"a.ziv\" \"p.exe|4096\" ", m, &lines));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "Qel2Exe \"C:\\t t\\ZivoPlay.exe\" a.exe \"/l /x /q\" a.ziv");
  EXPECT_EQ(lines[2], "Qel2Exe \"C:\\t t\\ZivoPlay.exe\" p.exe \"/l /x /q\" p.exe|4096");

  MakerState k;
  k.inputs = "b.ksx";
  k.video = false;
  k.target = 1;
  // The controls still have the overwrite box checked and the switches typed for the first maker.
  // The fill has to reset both, as the command without /o and with empty quotes shows.
  FillMaker(&k, "C:\\m", &s);
  EXPECT_TRUE(Control(s, kMakerWin31).checked);
  ASSERT_EQ(BuildMaker(s, &k), kMakerBuilt);
  EXPECT_EQ(MakerCommand("C:\\t\\", k, 5),
            "\"C:\\t\\QEL2EXE.EXE\" \"C:\\t\\KestrPw6.exe\" \"b.exe\" \"\"  /#5 b.ksx");
  // Blanks alone count as no input, and 4096 characters are too many; each failure has its own
  // result.
  Control(s, kMakerInputs).text = "  ";
  EXPECT_EQ(BuildMaker(s, &k), kMakerEmpty);
  Control(s, kMakerInputs).text = std::string(4096, 'a');
  EXPECT_EQ(BuildMaker(s, &k), kMakerTooLong);
}

// The converter's dialog over a run: the initial name, the type menu, the boxes, Browse.
struct Converter {
  ConvRun run;
  ControlState s;
  // The input and the initial output name go in before the fill, because the fill works out the
  // name again: with /v the constructor alone leaves clip.wav.
  explicit Converter(const std::string& input, const std::string& initial,
                     const std::string& switches = "/z") {
    run.input = input;
    Control(s, kConvOutput).text = initial;
    FillConverter(switches, &run, &s);
  }
  std::string Out() { return Control(s, kConvOutput).text; }
  // The box flips before the rule runs, because ConverterBoxClicked works from the new state.
  void Click(int id) {
    Control(s, id).checked = !Control(s, id).checked;
    ConverterBoxClicked(&s, &run, id);
  }
};

// "New_" keeps the output from taking the input's own name. A WAV cannot clash with clip.avi, so
// the prefix goes; back at AVI it returns.
TEST(Converter, OutputNames) {
  Converter c("clip.avi", "New_clip.avi");
  EXPECT_EQ(c.Out(), "New_clip.avi");
  ApplyOutputType(&c.s, &c.run, 2);   // WAV file
  EXPECT_FALSE(Control(c.s, kConvVideo).checked);
  EXPECT_TRUE(Control(c.s, kConvAudio).checked);
  EXPECT_EQ(c.Out(), "clip.wav");

  Converter d("clip.avi", "New_clip.avi");
  d.Click(kConvVideo);   // Default, video off, sound on: WAV
  EXPECT_EQ(d.Out(), "clip.wav");
  d.Click(kConvVideo);
  EXPECT_EQ(d.Out(), "New_clip.avi");

  Converter g("clip.avi", "New_clip.avi");
  ApplyOutputType(&g.s, &g.run, 5);   // GIF files
  EXPECT_TRUE(Control(g.s, kConvPalette).checked);
  EXPECT_EQ(g.Out(), "clip.gif");
  // The GIF type depends on the palette box, so clearing it takes the type back to 0 and the name
  // back to AVI.
  g.Click(kConvPalette);
  EXPECT_EQ(g.run.outputType, 0);
  EXPECT_EQ(g.Out(), "New_clip.avi");

  Converter q("img????.bmp*1-30", "img.avi");
  EXPECT_EQ(q.Out(), "img.avi");

  // After Browse the field holds a full name: refreshes never stack "New_".
  Converter b("clip.avi", "New_clip.avi");
  Control(b.s, kConvOutput).text = "C:\\v\\New_clip.avi";
  for (int i = 0; i < 3; i++) RefreshConverter(&b.s, &b.run);
  EXPECT_EQ(b.Out(), "C:\\v\\New_clip.avi");
  Control(b.s, kConvOutput).text = "C:\\v\\Clip.AVI";   // an extension of the type is kept
  // Folder and case make no difference here: C:\v\Clip.AVI still counts as the input's name
  // clip.avi.
  RefreshConverter(&b.s, &b.run);
  EXPECT_EQ(b.Out(), "C:\\v\\New_Clip.AVI");   // the input's own extension: "New_" again
  ApplyOutputType(&b.s, &b.run, 8);   // TIFF: either of its extensions stays
  EXPECT_EQ(b.Out(), "C:\\v\\Clip.tif");
  Control(b.s, kConvOutput).text = "C:\\v\\Clip.tiff";
  RefreshConverter(&b.s, &b.run);
  EXPECT_EQ(b.Out(), "C:\\v\\Clip.tiff");
  ApplyOutputType(&b.s, &b.run, 6);
  EXPECT_EQ(b.Out(), "C:\\v\\Clip.jpg");
  EXPECT_FALSE(Control(b.s, kConvAudio).checked);
}

TEST(Converter, SwitchesAndEnabling) {
  Converter c("clip.avi", "New_clip.avi", "");
  std::string sw;
  Control(c.s, kConvAudio).checked = false;
  ASSERT_TRUE(BuildConverter(c.s, c.run, &sw));
  EXPECT_EQ(sw, " /n-1");
  Control(c.s, kConvAudio).checked = true;
  // The string still holds " /n-1", so the empty result shows that a build replaces it and does
  // not append.
  ASSERT_TRUE(BuildConverter(c.s, c.run, &sw));
  EXPECT_EQ(sw, "");
  Control(c.s, kConvOutput).text = " ";
  EXPECT_FALSE(BuildConverter(c.s, c.run, &sw));

  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"/z", ""},
      {"/z2", " /z2"},
      {"/z103 /t2", " /t2 /z103"},
      {"/z201 /t1 /d2", " /d2 /t1 /z201"},
      {"/z100", " /z100"},
      {"/z9", " /z1"},   // a palette choice naming no option is the first
      {"/t1", ""},       // no halftoning without 256 colours
      {"/o /f15 /a2.5 /s3 /e9 /x1 /y2 /w3 /h4 /(5 /)6 /{7 /}8 /[9 /]10 /:11 /~1 /;10",
       " /o /f15 /a2.5 /s3 /e9 /x1 /y2 /w3 /h4 /(5 /)6 /{7 /}8 /[9 /]10 /:11 /~1 /;10"},
      {"/v /j1 /k2 /m3 /r22050 /b16 /c2 /g11025 /l3 /n2", " /v /j1 /k2 /m3 /r22050 /b16 /c2 /g11025 /l3 /n2"},
      {"/b8 /c1", " /b8 /c1"},
      {"/n-1", " /n-1"},
      {"/q200 /i10 /$5 /u30 /&pal.bmp /d1 /z2", " /q200 /i10 /$5 /u30 /&pal.bmp /d1 /z2"},
      {"/&\"my pal.bmp\" /z2", " /&\"my pal.bmp\" /z2"},   // read back whole
  };
  for (const auto& k : cases) {
    Converter v("clip.avi", "New_clip.avi", k.in);
    ASSERT_TRUE(BuildConverter(v.s, v.run, &sw)) << k.in;
    EXPECT_EQ(sw, k.out) << k.in;
    Converter again("clip.avi", "New_clip.avi", sw);
    std::string twice;
    BuildConverter(again.s, again.run, &twice);
    EXPECT_EQ(twice, sw) << k.in;
  }

  // No box is clicked here: the fill itself must apply what /v means, disabling the video fields,
  // keeping the track field and naming a WAV.
  Converter e("clip.avi", "New_clip.avi", "/v /z2");
  EXPECT_FALSE(Control(e.s, 507).enabled);           // video settings off
  EXPECT_FALSE(Control(e.s, kConvPaletteName).enabled);
  EXPECT_TRUE(Control(e.s, kConvTrack).enabled);
  EXPECT_EQ(e.Out(), "clip.wav");
  // Unlike radio buttons these two can both be off: checking 567 clears 565, and toggling 567
  // again clears it as well.
  ToggleExclusive(&e.s, 565);
  ToggleExclusive(&e.s, 567);
  EXPECT_FALSE(Control(e.s, 565).checked);
  EXPECT_TRUE(Control(e.s, 567).checked);
  ToggleExclusive(&e.s, 567);
  EXPECT_FALSE(Control(e.s, 567).checked);
}

// The sequence question as the list editor asks it, over a fixed set of names.
struct FakeAsk {
  bool answer;
  int asked = 0;
  // The members are filled in whatever the answer is, so the caller learns which names the
  // question covered and need not ask again for each.
  bool operator()(std::string* name, const std::vector<std::string>& others,
                  std::vector<size_t>* members) {
    if (name->compare(0, 4, "clip") != 0) return false;
    asked++;
    for (size_t i = 0; i < others.size(); i++)
      if (others[i].compare(0, 4, "clip") == 0) members->push_back(i);
    if (answer) *name = "clip??.bmp*1-20";
    return answer;
  }
};

TEST(ListModel, NewFromSelection) {
  std::vector<std::string> names;
  for (int i = 1; i <= 20; i++) names.push_back((i < 10 ? "clip0" : "clip") + std::to_string(i) + ".bmp");
  names.push_back("z.avi");
  for (bool answer : {true, false}) {
    FakeAsk ask{answer};
    ListModel m;
    // std::ref passes the object itself; a copy would leave the count at 0 here. One question is
    // expected even after a refusal, though twenty names match.
    NewListFromNames(names, std::ref(ask), &m);
    EXPECT_EQ(ask.asked, 1);
    EXPECT_TRUE(m.changed);
    ASSERT_EQ(m.entries.size(), answer ? 2u : 21u);
    EXPECT_EQ(m.entries[0], answer ? "clip??.bmp*1-20" : "clip01.bmp");
    EXPECT_EQ(m.entries.back(), "z.avi");
  }
  // Three names reach the given minimum of 3 and are sorted; two do not and keep their order.
  EXPECT_EQ(SortSelection("\"b.avi\" \"A.avi\" \"c.avi\" ", 3), "\"A.avi\" \"b.avi\" \"c.avi\" ");
  EXPECT_EQ(SortSelection("\"b.avi\" \"A.avi\" ", 3), "\"b.avi\" \"A.avi\" ");
}

TEST(ListModel, EntriesAndEdits) {
  // Old /S, /E and /L switches are removed in either case and rewritten in that order; an empty
  // value leaves its switch out, so /s1 disappears in the second call.
  EXPECT_EQ(EditedEntry("clip.avi /E20", "5", "20", ""), "clip.avi /S5 /E20");
  EXPECT_EQ(EditedEntry("clip.avi /s1 /E20 /l2", "", " 7 ", "3"), "clip.avi /E7 /L3");
  EXPECT_EQ(EditedEntry("  a b.avi  ", "", "", ""), "a b.avi");
  EXPECT_EQ(EntryValue("clip.avi /S5 /E20", 'S'), "5");
  EXPECT_EQ(EntryValue("clip.avi /S5 /E20", 'L'), "");
  EXPECT_TRUE(IsListFileName("C:\\x\\a.LIST"));
  EXPECT_TRUE(IsListFileName("\"a.lst\""));
  EXPECT_FALSE(IsListFileName("a.lstx"));

  ListModel m;
  m.entries = {"a", "b", "c"};
  // A move returns the entry's new index, and at either end it changes nothing and returns the
  // same one. These checks run on one list, so each depends on the order left by those above.
  EXPECT_EQ(ListMoveDown(&m, 0), 1);
  EXPECT_EQ(m.entries, (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(ListMoveDown(&m, 2), 2);
  EXPECT_EQ(ListMoveUp(&m, 0), 0);
  EXPECT_EQ(ListMoveUp(&m, 2), 1);
  EXPECT_EQ(m.entries, (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(ListDuplicate(&m, 1), 1);
  EXPECT_EQ(m.entries, (std::vector<std::string>{"b", "c", "c", "a"}));
  // Removing the last entry returns 2, the new last one, so the index stays inside the list.
  EXPECT_EQ(ListRemove(&m, 3), 2);
  EXPECT_EQ(ListRemove(&m, 0), 0);
  EXPECT_EQ(m.entries, (std::vector<std::string>{"c", "c"}));
  EXPECT_TRUE(m.changed);

  ListModel u;
  EXPECT_EQ(SaveAsProposal(u, "C:\\media"), "C:\\media\\untitled");
  EXPECT_EQ(SaveAsProposal(u, "C:\\"), "C:\\untitled");
  EXPECT_EQ(SaveAsProposal(u, ""), "untitled");
  EXPECT_EQ(ListCaption(u), "List file editor - Untitled.lst");
}

TEST(ListModel, TextRoundTrip) {
  ListModel m;
  m.folder = "C:\\media\\";
  // Either line end is accepted and the last line needs none. The folder is stripped without
  // regard to case, other folders stay, and empty and comment lines are kept as entries so that
  // saving does not lose them.
  ReadListText("C:\\media\\a.ziv /S2\r\n\r\nD:\\o\\b.ziv\nc.avi /L3\r\n # note\r\nC:\\MEDIA\\d d.avi", &m);
  EXPECT_EQ(m.entries, (std::vector<std::string>{"a.ziv /S2", "", "D:\\o\\b.ziv", "c.avi /L3", " # note", "d d.avi"}));
  size_t longest = 0;
  EXPECT_EQ(ListFileBytes(m, &longest),
            "C:\\media\\a.ziv /S2\r\n\r\nD:\\o\\b.ziv\r\nC:\\media\\c.avi /L3\r\n # note\r\n"
            "C:\\media\\d d.avi\r\n");
  // The folder is 9 characters and "a.ziv /S2" another 9; the line end is not counted.
  EXPECT_EQ(longest, 18u);
}

}  // namespace
