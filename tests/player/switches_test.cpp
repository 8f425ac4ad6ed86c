// The switch table: every switch with its default, its effect on the settings and flag words,
// cancelling with "/-", the quick-play text of "/!", and what leaves a command to refuse.
#include <string.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "codec/video/open_flags.h"
#include "display/buffer_flags.h"
#include "include/qelutil.h"
#include "player/player_settings.h"

namespace {

// Feeds command strings to the switch parser and checks three results: the settings, the text left
// in the buffer and the decision to show help. Parse runs the calls in the order they depend on:
// assemble the buffer, fill in defaults, parse, then ask about help. The table test builds its
// expected settings from the same defaults and screen size, so a row states only what its switch
// changes. The last test handles the buffer itself, because it needs the length before any
// trimming.
constexpr uint32_t kScreenW = 1024, kScreenH = 768;

// The last two members come from the same buffer after the parser has cut the switches it took, so
// they show what it left behind.
struct Parsed {
  PlayerSettings s;
  std::string left;   // the buffer afterwards, trimmed
  bool help;
};

// Defaults go in before parsing, since a setting that no switch names must keep its starting
// value. The help decision is taken before Trim changes the buffer, so it sees exactly what the
// parser left. A null quickPlay stands for having no text for "/!" to append.
Parsed Parse(const char* command, const char* quickPlay = nullptr) {
  Parsed p;
  char buffer[kCommandBufferSize];
  AssembleCommandBuffer(buffer, "", command);
  InitPlayerSettings(&p.s, kScreenW, kScreenH);
  ParsePlayerSwitches(buffer, &p.s, quickPlay);
  p.help = CommandNeedsHelp(buffer);
  Trim(buffer);
  p.left = buffer;
  return p;
}

// Field by field, so that a failing row names what differs.
void ExpectSameSettings(const PlayerSettings& a, const PlayerSettings& e, const char* row) {
// The field name is turned into text for the message, and EXPECT lets the remaining fields be
// compared after a mismatch. A field absent from this list is not compared at all, so a new
// setting has to be added here too.
#define SAME(f) EXPECT_EQ(a.f, e.f) << row << ": " #f
  SAME(movieLoops); SAME(listLoops); SAME(parentWindow); SAME(rateNumerator);
  SAME(rateDenominator); SAME(trackId); SAME(readSpeed); SAME(readBufferSize);
  SAME(controlMask); SAME(topmost); SAME(windowStyle); SAME(useWaveOut); SAME(showSummary);
  SAME(showStats); SAME(keepPlayingUnfocused); SAME(fullScreen); SAME(hideCursor);
  SAME(openFlags); SAME(bufferFlags); SAME(x); SAME(y); SAME(widthNumerator);
  SAME(widthDenominator); SAME(heightNumerator); SAME(heightDenominator); SAME(screenWidth);
  SAME(screenHeight); SAME(modeWidth); SAME(modeHeight); SAME(modeDepth);
#undef SAME
}

// The -1 defaults keep "not given" apart from a given 0: "/f" stores a rate of 0/0 and "/E0" a
// buffer size of 0, and both also set an open flag.
TEST(SwitchesDefaults, NothingGivenKeepsEveryDefault) {
  Parsed p = Parse("movie.ziv");
  EXPECT_FALSE(p.help);
  EXPECT_EQ(p.left, "movie.ziv");
  const PlayerSettings& s = p.s;
  EXPECT_EQ(s.movieLoops, 1);
  EXPECT_EQ(s.listLoops, 1);
  EXPECT_EQ(s.rateNumerator, -1);
  EXPECT_EQ(s.rateDenominator, -1);
  EXPECT_EQ(s.readBufferSize, -1);
  EXPECT_EQ(s.x, kCentrePosition);
  EXPECT_EQ(s.y, kCentrePosition);
  EXPECT_EQ(s.openFlags, 0u);
  EXPECT_EQ(s.bufferFlags, 0u);
  EXPECT_EQ(s.windowStyle, 0u);
  EXPECT_EQ(s.widthNumerator, 0);
  EXPECT_EQ(s.heightNumerator, 0);
  EXPECT_EQ(s.screenWidth, kScreenW);
  EXPECT_EQ(s.screenHeight, kScreenH);
  EXPECT_EQ(s.modeWidth, 0u);
  EXPECT_EQ(s.modeDepth, 0u);
  EXPECT_FALSE(s.useWaveOut || s.showSummary || s.showStats || s.keepPlayingUnfocused ||
               s.fullScreen || s.hideCursor || s.topmost);
}

// What a "/D" inside the tables sets: the mode, its depth code and the screen size that "-1"
// requests then mean.
std::function<void(PlayerSettings&)> ModeChange(uint32_t width, uint32_t height, uint32_t depth,
                                                uint32_t style = 0) {
  // Captured by value, because the returned function runs after the parameters of this call are
  // gone.
  return [=](PlayerSettings& s) {
    s.bufferFlags = kBufferChangeMode | style;
    s.modeWidth = s.screenWidth = width;
    s.modeHeight = s.screenHeight = height;
    s.modeDepth = depth;
  };
}

// Several numbers are split into hundreds and a rest. "/D211" takes depth 32 from the 200 and 1024
// x 768 from the 11; "/D200" has no size and "/D708" no known depth, so neither changes anything.
// "/A104" sets grey from the 100 and puts the 4 into the top four bits, 0x40000000; a rest above 7
// is held at 7, as "/A9" shows.
TEST(SwitchesTable, EachSwitchAndItsEffect) {
  struct Row {
    const char* command;
    // Edits a fresh set of defaults, so an empty function means that the command must change
    // nothing.
    std::function<void(PlayerSettings&)> expect;
  } rows[] = {
      {"/L3 a", [](PlayerSettings& s) { s.movieLoops = 3; }},
      {"/l a", [](PlayerSettings& s) { s.movieLoops = 0; }},
      {"a /L", [](PlayerSettings& s) { s.movieLoops = 0; }},
      {"/L5 /-L a", [](PlayerSettings&) {}},
      {"/L5 /p /-l a", [](PlayerSettings& s) { s.openFlags = OpenPreload; }},
      {"/#4660 a", [](PlayerSettings& s) { s.parentWindow = 4660; }},
      {"/F15 a", [](PlayerSettings& s) {
         // A whole rate is stored over 1. The flag is set with it, so the numbers alone do not
         // carry the request.
         s.rateNumerator = 15; s.rateDenominator = 1; s.openFlags = OpenRateOverride; }},
      {"/F29.97 a", [](PlayerSettings& s) {
         // The decimals become an exact fraction, 2997/100, so no floating-point rounding enters
         // the rate.
         s.rateNumerator = 2997; s.rateDenominator = 100; s.openFlags = OpenRateOverride; }},
      {"/f a", [](PlayerSettings& s) {
         s.rateNumerator = 0; s.rateDenominator = 0; s.openFlags = OpenRateOverride; }},
      {"/T3 a", [](PlayerSettings& s) { s.trackId = 3; s.openFlags = OpenTrackList; }},
      {"/T0 a", [](PlayerSettings&) {}},
      {"/M150000 a", [](PlayerSettings& s) {
         // Zero is no request here, as the next row shows, while "/E0" further down is a valid
         // size and only a negative one is dropped.
         s.readSpeed = 150000; s.openFlags = OpenSimulatedSpeed; }},
      {"/M0 a", [](PlayerSettings&) {}},
      {"/E65536 a", [](PlayerSettings& s) {
         s.readBufferSize = 65536; s.openFlags = OpenReadBufferSize; }},
      {"/E0 a", [](PlayerSettings& s) { s.readBufferSize = 0; s.openFlags = OpenReadBufferSize; }},
      {"/E-1 a", [](PlayerSettings&) {}},
      {"/U7 a", [](PlayerSettings& s) { s.controlMask = 7; }},
      {"/I0 a", [](PlayerSettings&) {}},
      {"/I1 a", [](PlayerSettings& s) { s.windowStyle = 1; }},
      {"/I2 a", [](PlayerSettings& s) { s.windowStyle = 2; }},
      {"/I7 a", [](PlayerSettings& s) { s.windowStyle = 1; }},
      {"/I100 a", [](PlayerSettings& s) { s.topmost = true; }},
      {"/I102 a", [](PlayerSettings& s) { s.topmost = true; s.windowStyle = 2; }},
      {"/I-5 a", [](PlayerSettings& s) { s.windowStyle = 1; }},
      {"/Z a", [](PlayerSettings& s) { s.useWaveOut = true; }},
      {"/S a", [](PlayerSettings& s) { s.showSummary = true; }},
      {"/Q a", [](PlayerSettings& s) { s.showStats = true; }},
      {"/J a", [](PlayerSettings& s) { s.keepPlayingUnfocused = true; }},
      {"/R a", [](PlayerSettings& s) { s.fullScreen = true; s.windowStyle = 2; }},
      {"/I101 /R a", [](PlayerSettings& s) {
         // 101 gives topmost and style 1; "/R" then replaces the style with 2 but leaves topmost
         // set.
         s.fullScreen = true; s.topmost = true; s.windowStyle = 2; }},
      {"/C a", [](PlayerSettings& s) { s.hideCursor = true; }},
      {"/N a", [](PlayerSettings& s) { s.openFlags = OpenNeverSkip; }},
      {"/G a", [](PlayerSettings& s) { s.openFlags = OpenNoFill; }},
      {"/P a", [](PlayerSettings& s) { s.openFlags = OpenPreload; }},
      {"/K a", [](PlayerSettings& s) { s.openFlags = OpenNoReadingThread; }},
      {"/A104 a", [](PlayerSettings& s) { s.openFlags = OpenGrey | 0x40000000; }},
      {"/A9 a", [](PlayerSettings& s) { s.openFlags = 0x70000000; }},
      {"/A8 a", [](PlayerSettings& s) { s.openFlags = 0x70000000; }},
      {"/A5 a", [](PlayerSettings& s) { s.openFlags = 0x50000000; }},
      {"/A100 a", [](PlayerSettings& s) { s.openFlags = OpenGrey; }},
      {"/A204 a", [](PlayerSettings& s) { s.openFlags = 0x40000000; }},
      {"/A-104 a", [](PlayerSettings&) {}},   // a negative value asks for nothing
      {"/X10 /Y-20 a", [](PlayerSettings& s) { s.x = 10; s.y = -20; }},
      {"/X99999999999 /Y-2147483648 a", [](PlayerSettings& s) {
         // The first number does not fit 32 bits, and the second is the lowest 32-bit value, whose
         // negation would overflow. Both are held at the farthest position on their own side.
         s.x = kFarthestPosition; s.y = -kFarthestPosition; }},
      {"/W800 /H600 a", [](PlayerSettings& s) {
         // Whole sizes are stored over 1, negative factors too. A fraction is stored in lowest
         // terms: 0.5 in the row for "/W0.5" becomes 1/2, not 5/10.
         s.widthNumerator = 800; s.widthDenominator = 1;
         s.heightNumerator = 600; s.heightDenominator = 1; }},
      {"/W-2 a", [](PlayerSettings& s) { s.widthNumerator = -2; s.widthDenominator = 1; }},
      {"/W0.5 a", [](PlayerSettings& s) { s.widthNumerator = 1; s.widthDenominator = 2; }},
      {"/D8 a", ModeChange(640, 480, 16)},
      {"/D1 a", ModeChange(320, 200, 16)},
      {"/D211 a", ModeChange(1024, 768, 32)},
      {"/D113 a", ModeChange(1280, 1024, 24)},
      {"/D312 a", ModeChange(1152, 864, 8)},
      {"/D402 a", ModeChange(320, 240, 1)},
      {"/D509 a", ModeChange(800, 600, 2)},
      {"/D610 a", ModeChange(960, 720, 3)},
      // Outside the tables: no mode change, the system's screen stays.
      {"/D0 a", [](PlayerSettings&) {}},
      {"/D14 a", [](PlayerSettings&) {}},
      {"/D99 a", [](PlayerSettings&) {}},
      {"/D200 a", [](PlayerSettings&) {}},
      {"/D708 a", [](PlayerSettings&) {}},
      {"/D-8 a", [](PlayerSettings&) {}},
      {"/B2 a", [](PlayerSettings& s) { s.bufferFlags = 2; }},
      {"/B10 /D8 a", ModeChange(640, 480, 16, 10)},
      {"/B-1 a", [](PlayerSettings& s) { s.bufferFlags = kBufferStyleMask; }},
      // Letters in either case, switches glued together, at either end.
      {"/p/n/s a", [](PlayerSettings& s) {
         // No blank is needed between switches, and flags from different switches are combined in
         // the same word.
         s.openFlags = OpenPreload | OpenNeverSkip; s.showSummary = true; }},
      {"a /z", [](PlayerSettings& s) { s.useWaveOut = true; }},
  };
  for (const Row& row : rows) {
    Parsed p = Parse(row.command);
    PlayerSettings expected;
    InitPlayerSettings(&expected, kScreenW, kScreenH);
    row.expect(expected);
    ExpectSameSettings(p.s, expected, row.command);
    // Only the movie name may remain, whichever side of it the switch stood on, so the whole
    // switch, number included, must have been cut.
    EXPECT_EQ(p.left, "a") << row.command;
    EXPECT_FALSE(p.help) << row.command;
  }
}

// The rows cover different causes. Blank commands and commands of switches alone name no movie.
// "/Lx" and "/P1" carry characters the switch does not take, "/W" and "/A" lack their number, and
// "/V" is unknown. A second "/L" stays in the buffer, since a switch is taken once. A path with
// forward slashes is refused as well.
TEST(SwitchesTable, WhatLeavesASlashAsksForHelp) {
  const char* commands[] = {
      "",            "   ",          "/s",          "/Lx a",        "/L5 /L a",   "/L /L2 a",
      "/V a",        "/W a",         "/P1 a",       "/s /q /p",
      "a /A",        "C:/movies/a.ziv",
  };
  for (const char* c : commands) EXPECT_TRUE(Parse(c).help) << c;
  // "/-" at the very end is cut with everything behind it, which is nothing: not a slash left.
  Parsed cancelled = Parse("a /s /-");
  EXPECT_FALSE(cancelled.help);
  // With no letter behind it, "/-" cancels nothing, so the earlier "/s" keeps its effect.
  EXPECT_TRUE(cancelled.s.showSummary);
}

TEST(SwitchesQuickPlay, AppendedSwitchesAreReadToo) {
  Parsed p = Parse("a /!", "/s /q /l2");
  EXPECT_FALSE(p.help);
  EXPECT_EQ(p.left, "a");
  EXPECT_TRUE(p.s.showSummary);
  EXPECT_TRUE(p.s.showStats);
  // Checks that a number in the appended text is read just as on the command line.
  EXPECT_EQ(p.s.movieLoops, 2);

  // Without "/!" the text is ignored; without a text "/!" is only cut.
  Parsed ignored = Parse("a", "/s");
  EXPECT_FALSE(ignored.s.showSummary);
  Parsed none = Parse("/! a", nullptr);
  EXPECT_FALSE(none.help);
  Parsed empty = Parse("/! a", "");
  EXPECT_FALSE(empty.help);

  // The text may name a movie too, and an unknown switch in it asks for help.  It goes directly
  // behind the buffer's last byte, as the real command line does behind the stored text.
  EXPECT_EQ(Parse("/s /!", "b.ziv").left, "b.ziv");
  EXPECT_EQ(Parse("/! a", "/s").left, "a");
  // No blank is put in between: cutting "/!" leaves " a", and the appended "b" makes the name
  // "ab". The row above works without one because a switch may touch the name before it.
  EXPECT_EQ(Parse("/! a", "b").left, "ab");
  EXPECT_TRUE(Parse("a /!", "/v").help);

  // At most 256 characters are taken, and only whole words of them.
  std::string longText = "/s" + std::string(253, ' ') + "/q /z";   // "/q" ends at 257
  Parsed cut = Parse("a /!", longText.c_str());
  EXPECT_TRUE(cut.s.showSummary);
  EXPECT_FALSE(cut.s.showStats);
  EXPECT_FALSE(cut.s.useWaveOut);
  // "/s" and 253 blanks make 255 characters, so the limit of 256 falls between the "/" and the
  // "q". A plain cut would leave a lone slash and ask for help; dropping the unfinished word
  // avoids that.
  EXPECT_FALSE(cut.help);
}

TEST(SwitchesQuickPlay, AFullBufferTakesNothingMore) {
  std::string names;
  while (names.size() < 1100) names += "clip.ziv ";
  // "/!" stands first so that it survives when the end of the long command is cut. The names come
  // to 1107 characters; the case tests a full buffer only while kCommandBufferSize is below that
  // length.
  std::string command = "/! " + names;
  char buffer[kCommandBufferSize];
  AssembleCommandBuffer(buffer, "", command.c_str());
  PlayerSettings s;
  InitPlayerSettings(&s, kScreenW, kScreenH);
  ParsePlayerSwitches(buffer, &s, "/s");
  // A length below the size means that the terminator is still inside the buffer. The next check
  // then shows that no piece of the appended "/s" was left as a stray slash.
  EXPECT_LT(strlen(buffer), kCommandBufferSize);
  EXPECT_FALSE(CommandNeedsHelp(buffer));
}

}  // namespace
