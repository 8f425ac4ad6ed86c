// Every command line and batch line, as exact byte strings.
#include <gtest/gtest.h>

#include "frontend/command_lines.h"
#include "frontend/help_links.h"
#include "frontend/selection.h"

namespace {

// Gives the line builders fixed names, switches and numbers and compares the whole result, so that
// one lost blank or quote fails a test. Tool lines begin with the quoted path of folder plus
// program and then carry the arguments; batch lines name the program by a short word and have no
// /# owner switch. Nothing is launched and no test changes shared state, so the tests can run in
// any order.
const std::string T = "C:\\Program Files\\Qel\\";   // a tool folder with a blank

// Blanks count: an empty second switch string leaves two in a row, as in "/l104  /#3", while an
// empty output name vanishes together with its blank. The mixer quotes all three names, even "-";
// the compressor leaves out.ziv bare. 4000000000 is past the signed 32-bit range, so the
// analyzer's number has to be printed unsigned.
TEST(CommandLines, ProgramTable) {
  struct Case {
    std::string built, expected;
  } cases[] = {
      {PlayerLine(T, kZivoPlayExe, {"a.ziv", "b c.ziv"}, 1234),
       "\"C:\\Program Files\\Qel\\ZivoPlay.exe\"  \"a.ziv\" \"b c.ziv\" /! /#1234 "},
      {PlayerLine(T, kKestrPlayExe, {"D:/k/x.ksx"}, 7),
       "\"C:\\Program Files\\Qel\\KestrPlw.exe\"  \"D:\\k\\x.ksx\" /! /#7 "},
      {AdvancedPlayerLine(T, kZivoPlayExe, "a.ziv", "/f30", 5),
       "\"C:\\Program Files\\Qel\\ZivoPlay.exe\" \"a.ziv\" /f30 /#5 "},
      {AdvancedPlayerLine(T, kKestrPlayExe, "\"a.ksx\" \"b.ksx\"", "", 5),
       "\"C:\\Program Files\\Qel\\KestrPlw.exe\"  \"a.ksx\" \"b.ksx\"   /#5 "},
      {StubListLine(T, "KestrPw6", 99), "\"C:\\Program Files\\Qel\\KestrPw6\" /? /#99"},
      {CompressorLine(T, "Zivo.EXE", "in clip.avi", "out.ziv", "/q80", "/h1", 3),
       "\"C:\\Program Files\\Qel\\Zivo.EXE\" \"in clip.avi\" out.ziv /q80 /h1 /#3"},
      {CompressorLine(T, "Kestr.EXE", "img???.bmp*1-30", "", "/l104", "", 3),
       "\"C:\\Program Files\\Qel\\Kestr.EXE\" img???.bmp*1-30 /l104  /#3"},
      {MixerLine(T, "ZivoMix.EXE", "p.exe|65536", "s.wav", "o.ziv", "/v1", 8),
       "\"C:\\Program Files\\Qel\\ZivoMix.EXE\" \"p.exe|65536\" \"s.wav\" \"o.ziv\" /v1 /#8"},
      {MixerLine(T, "KestrMix.EXE", "m.ksx", "-", "o/x.ksx", "", 8),
       "\"C:\\Program Files\\Qel\\KestrMix.EXE\" \"m.ksx\" \"-\" \"o\\x.ksx\"  /#8"},
      {ConverterLine(T, "a.ziv", "a.avi", "/z", 4),
       "\"C:\\Program Files\\Qel\\ZivoConv.EXE\" \"a.ziv\" \"a.avi\" /z /#4"},
      {MakerLine(T, "ZivoPlay", "show.exe", "/f30 /l", true, "\"a.ziv\" \"b.ziv\"", 6),
       "\"C:\\Program Files\\Qel\\QEL2EXE.EXE\" \"C:\\Program Files\\Qel\\ZivoPlay.exe\" "
       "\"show.exe\" \"/f30 /l\" /o /#6 \"a.ziv\" \"b.ziv\""},
      {MakerLine(T, "KestrPly", "s.exe", "", false, "a.ksx", 6),
       "\"C:\\Program Files\\Qel\\QEL2EXE.EXE\" \"C:\\Program Files\\Qel\\KestrPly.exe\" "
       "\"s.exe\" \"\"  /#6 a.ksx"},
      {AnalyzerLine(T, "a.ziv", 0), "\"C:\\Program Files\\Qel\\QelAna.EXE\" \"a.ziv|0\""},
      {AnalyzerLine(T, "p.exe", 4000000000u),
       "\"C:\\Program Files\\Qel\\QelAna.EXE\" \"p.exe|4000000000\""},
      {FileInfoLine(T, "caf\xe9.avi", -2),
       "\"C:\\Program Files\\Qel\\QelInfo.EXE\" /#-2 \"caf\xe9.avi\""},
      {SystemInfoLine(T, 10), "\"C:\\Program Files\\Qel\\QelSIw.EXE\" /#10"},
      {BatchEditorDefaultLine(T, 11),
       "\"C:\\Program Files\\Qel\\QelBatch.EXE\" \"C:\\Program Files\\Qel\\Default.qlst\" /#11 /D"},
      {BatchEditorOpenLine(T, "jobs.qlst", 12),
       "\"C:\\Program Files\\Qel\\QelBatch.EXE\" \"jobs.qlst\" /#12"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.built, c.expected);
}

// Zero adds nothing to the name, whereas AnalyzerLine writes "|0". Each entry brings its own
// leading blank, so entries join without a separator.
TEST(CommandLines, PlayerEntries) {
  EXPECT_EQ(PlayerListEntry("a b.ziv", 0), " \"a b.ziv\"");
  EXPECT_EQ(PlayerListEntry("C:/x/p.exe", 65536), " \"C:\\x\\p.exe|65536\"");
}

// The blanks in front of the switch go with it and what follows stays: "/q5  /#1234" ends as
// "/q5", but "/! /#7 " keeps its last blank. A /# inside quotes belongs to a file name and must
// survive.
TEST(CommandLines, ShiftRunShowsLineWithoutOwner) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"\"C:\\t\\Zivo.EXE\" a.avi a.ziv /q5  /#1234", "\"C:\\t\\Zivo.EXE\" a.avi a.ziv /q5"},
      {"\"C:\\t\\ZivoPlay.exe\"  \"a.ziv\" /! /#7 ", "\"C:\\t\\ZivoPlay.exe\"  \"a.ziv\" /! "},
      {"\"C:\\t\\QEL2EXE.EXE\" \"s\" \"o\" \"\" /o /#6 a.ziv", "\"C:\\t\\QEL2EXE.EXE\" \"s\" \"o\" \"\" /o a.ziv"},
      {"\"C:\\t\\QelInfo.EXE\" /#-2 \"x /#1.avi\"", "\"C:\\t\\QelInfo.EXE\" \"x /#1.avi\""},
      {"\"C:\\t\\QelAna.EXE\" \"a.ziv|0\"", "\"C:\\t\\QelAna.EXE\" \"a.ziv|0\""},
  };
  for (const Case& c : cases) EXPECT_EQ(WithoutOwnerSwitch(c.in), c.out) << c.in;
}

TEST(CommandLines, Limits) {
  std::string names;
  // A selection of 600 names of 50 characters: far past the old 512-byte line, well inside the
  // command-line limit.
  std::vector<std::string> many(600, std::string(50, 'n'));
  std::string line = PlayerLine(T, kZivoPlayExe, many, 1);
  // Each name costs 53 characters: 50, two quotes and the blank before it. 14 is the program name
  // with its quotes; 9 is the extra blank after it plus " /! /#1 ". With 21 for the folder that
  // makes 31844.
  EXPECT_EQ(line.size(), T.size() + 14 + 600 * 53 + 9);
  EXPECT_TRUE(CommandLineFits(line));
  std::vector<std::string> huge(700, std::string(50, 'n'));
  // 700 names come to 37144 characters, so the limit has to lie between the two selections.
  EXPECT_FALSE(CommandLineFits(PlayerLine(T, kZivoPlayExe, huge, 1)));
  // The limit itself still fits; one more character does not.
  EXPECT_TRUE(CommandLineFits(std::string(kMaxCommandLineChars, 'x')));
  EXPECT_FALSE(CommandLineFits(std::string(kMaxCommandLineChars + 1, 'x')));
}

// A name is quoted for a blank and also for a byte outside ASCII, as in the converter row, but the
// cd line takes its folder bare and trims it. The maker's switches stay quoted even when empty,
// which keeps that argument's place. Unlike in the tool lines, an empty switch string or an unset
// overwrite leaves no second blank.
TEST(BatchLines, Table) {
  struct Case {
    std::string built, expected;
  } cases[] = {
      {BatchCdLine("C:\\Musique\\Caf\xe9"), "cd C:\\Musique\\Caf\xe9"},   // the é stays
      {BatchCdLine("D:/clips "), "cd D:\\clips"},
      {BatchCompressorLine("Zivo", "\"a b.avi\" out.ziv", "/q80", ""), "Zivo \"a b.avi\" out.ziv /q80"},
      {BatchCompressorFileLine("Zivo", "a b.avi", "a b.ziv", "/q80", "/h1"),
       "Zivo \"a b.avi\" \"a b.ziv\" /q80 /h1"},
      {BatchCompressorFileLine("Kestr", "x.avi", "x.ksx", "/l104", ""), "Kestr x.avi x.ksx /l104"},
      {BatchMixerLine("ZivoMix", "m.ziv", "s p.wav", "o.ziv", "/v1"), "ZivoMix m.ziv \"s p.wav\" o.ziv /v1"},
      {BatchMixerLine("KestrMix", "m.ksx", "-", "D:/o.ksx", ""), "KestrMix m.ksx - D:\\o.ksx"},
      {BatchConverterLine("a.ziv", "\xe9t\xe9.avi", "/z"), "ZivoConv a.ziv \"\xe9t\xe9.avi\" /z"},
      {BatchMakerLine("C:\\t\\ZivoPlay.exe", "s.exe", "/f30", true, "a.ziv"),
       "Qel2Exe C:\\t\\ZivoPlay.exe s.exe \"/f30\" /o a.ziv"},
      {BatchMakerLine("C:\\t\\ZivoPlay.exe", "s.exe", "", false, "a.ziv"),
       "Qel2Exe C:\\t\\ZivoPlay.exe s.exe \"\" a.ziv"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.built, c.expected);
  // 0xe9 is negative where char is signed, so a blank test that mishandles such bytes would show
  // here.
  EXPECT_EQ(TrimAsciiBlanks("\t a\xe9 \r\n"), "a\xe9");
}

TEST(HelpLinks, Addresses) {
  const char* site = "http://www.example.com";
  const char* codes[] = {"lp2", "cwz", "cwk", "maz", "mak", "zap", "kap", "con", "mal", "2ex"};
  for (const char* code : codes)
    EXPECT_EQ(HelpPageAddress(site, code),
              std::string("http://www.example.com/zivoh") + code + ".htm#START");
  // An https setting is accepted as well as an http one.
  EXPECT_EQ(ZivoFaqAddress("https://qel.test"), "https://qel.test/zivofaq.htm");
  EXPECT_EQ(KestrFaqAddress(site), "http://www.example.com/ksxfaq.htm");
  EXPECT_EQ(FrontVersionPageAddress(site), "http://www.example.com/scripts/zivover.asp?ver=1.5p");
  // A setting that is no plain web address falls back to the default site.
  EXPECT_EQ(HelpPageAddress("file:///C:/x.exe", "lp2"), "http://www.example.com/zivohlp2.htm#START");
  EXPECT_EQ(ZivoFaqAddress(nullptr), "http://www.example.com/zivofaq.htm");
}

}  // namespace
