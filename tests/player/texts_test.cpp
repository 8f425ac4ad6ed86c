// The texts: the help box, the playback summary and the statistics line.
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/runtime/movie_runtime.h"
#include "player/player_settings.h"

namespace {

// Compares the texts the player builds with exact expected strings, since users see them as they
// stand. The help text is split into lines, and its listed switches are then fed back through the
// real parser, so help and parser cannot drift apart unnoticed. The summary tests start from one
// sample record or a zeroed one and change single fields, reading back either the whole text or
// one line. Short buffers are tried on both formatters that take one.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(TextsHelp, BannerSyntaxAndSwitchLines) {
  std::string help = PlayerHelpText();
  EXPECT_STREQ(kHelpTitle, "Zivo Video Player Help");
  std::vector<std::string> lines = Lines(help);
  // Two banner lines, then 33 lines for 23 switches, as longer descriptions run on. This has to be
  // an ASSERT, because the indexes below would otherwise read past the end of the vector. A line
  // added to the help shifts every index after it.
  ASSERT_EQ(lines.size(), 2u + 33u);
  EXPECT_EQ(lines[0], "Zivo Video Player 1.5k");
  EXPECT_EQ(lines[1], "  SYNTAX: ZivoPlay <Zivo1 Zivo2 ...> [/Switches]:");
  EXPECT_EQ(lines[2], "  /P\t- Preload the entire Zivo video into memory.");
  EXPECT_EQ(lines[3], "  /L##\t- Loop the animation (just/L for infinite).");
  EXPECT_EQ(lines[10], "  /W#.#\t- Stretch to this width in pixels (can be slow). Use negative numbers for");
  EXPECT_EQ(lines[11], "\tscaling (i.e. for 2x, use '/w-2').  For full screen, use -1 ('/w-1').");
  EXPECT_EQ(lines[16], "  /E##\t- Specified the amount of memory for read buffering.");
  EXPECT_EQ(lines[23], "  /I#\t- Window style: 0=normal, 1=no caption, 2=nothing.  Add 100 for always-on-top.");
  EXPECT_EQ(lines[29], "\tand 600 for true-color only (32, then 24).");
  EXPECT_EQ(lines.back(), "\t10=DirectDraw RGB system memory off-screen.");
  EXPECT_EQ(help.back(), '\n');
  // The parser accepts "/!" and "/#", but the help must not mention them.
  EXPECT_EQ(help.find("/!"), std::string::npos);
  EXPECT_EQ(help.find("/#"), std::string::npos);
  EXPECT_EQ(std::string(PlayerHelpText()), help);   // built once, the same every time
}

// Every switch the help lists, written the way it shows, is one the parser takes.
TEST(TextsHelp, ListedSwitchesAreKnown) {
  int listed = 0;
  for (const std::string& line : Lines(PlayerHelpText())) {
    // Skips the banner and the continuation lines. The syntax line also starts with two blanks, so
    // the slash has to be part of the comparison.
    if (line.compare(0, 3, "  /") != 0) continue;
    // Takes the text from the slash up to the tab, so "  /W#.#\t- Stretch" gives "/W#.#".
    std::string form = line.substr(2, line.find('\t') - 2);
    for (char& c : form) {
      // Puts a digit in each placeholder: "/W#.#" becomes "/W1.1" and "/L##" becomes "/L11".
      if (c == '#') c = '1';
    }
    // A movie name is needed, because a command of switches alone asks for help whether or not
    // they are known.
    std::string command = form + " a";
    char buffer[kCommandBufferSize];
    AssembleCommandBuffer(buffer, "", command.c_str());
    PlayerSettings s;
    InitPlayerSettings(&s, 640, 480);
    ParsePlayerSwitches(buffer, &s, nullptr);
    EXPECT_FALSE(CommandNeedsHelp(buffer)) << command;
    listed++;
  }
  // Without this count the test would pass even if the loop matched no line. It changes with each
  // switch added to the help or removed from it.
  EXPECT_EQ(listed, 23);
}

PlaybackSummary SampleSummary() {
  PlaybackSummary s;
  // Fields not set below stay 0. That is why the whole text shows "Skipped frames: 0" although 290
  // of 300 frames were decoded: the figure is not worked out from those two.
  memset(&s, 0, sizeof(s));
  s.width = 320;
  s.height = 240;
  s.fileRateNumerator = 30000;
  s.fileRateDenominator = 1001;
  s.playRateNumerator = 15;
  s.playRateDenominator = 1;
  // Times are in milliseconds, and this one is the base of the percentages: 5000 of video time in
  // 20000 gives 25.0.
  s.playbackTime = 20000;
  s.openTime = 35;
  s.frames = 300;
  s.framesDecoded = 290;
  s.skippedBlits = 3;
  s.soundSkips = 1;
  s.videoTime = 5000;
  s.audioTime = 1234;
  s.blitTime = 800;
  s.foregroundReadingTime = 300;
  s.idleReadingTime = 150;
  s.busyReadingTime = 2000;
  s.deviceSpeed = 1500000;
  s.slowestFrame = 17;
  s.slowestTime = 80;
  s.secondSlowestFrame = 42;
  s.secondSlowestTime = 66;
  s.averageDataRate = 120000;
  s.averageFrameSize = 4000;
  s.peakDataRate = 200000;
  s.peakFrame = 31;
  s.memory = 2000000;
  s.inputMemory = 1048576;
  s.highestInputMemory = 900000;
  return s;
}

// Supplies the last two lines of the summary, the blitting style and the video mode, which are not
// part of the playback record.
const SummaryExtras kExtras = {"DIB Section", 1024, 768, 32};

TEST(TextsSummary, WholeText) {
  PlaybackSummary s = SampleSummary();
  char out[4096];
  ASSERT_TRUE(FormatSummary(out, sizeof(out), &s, &kExtras));
  // Figures with one decimal are cut, not rounded: 30000/1001 is 29.97 and shows 29.9, 1234 of
  // 20000 ms is 6.17% and shows 6.1, and a frame of 66 ms is 15.15 per second and shows 15.1.
  EXPECT_STREQ(out,
               "Video: 320 x 240 at 29.9 frames/sec\n"
               "Total frames: 300\n"
               "\n"
               "Total frames played: 290\n"
               "Frame rate played: 15.0 frames/sec\n"
               "Frame rate obtained: 14.5 frames/sec\n"
               "Skipped frames: 0\n"
               "Skipped blits: 3\n"
               "Sound skips: 1\n"
               "\n"
               "Percentage spent decompressing video: 25.0\n"
               "Percentage spent decompressing audio: 6.1\n"
               "Percentage spent blitting: 4.0\n"
               "Percentage spent reading: 1.5\n"
               "Percentage spent reading while idle: 0.7\n"
               "Percentage spent reading in background: 10.0\n"
               "Speed of playback device: 1500000 bytes/sec\n"
               "\n"
               "Total playback time: 20 seconds\n"
               "Total open time: 35 milliseconds\n"
               "Slowest frame: 17 (12.5 frames/sec)\n"
               "Second slowest frame: 42 (15.1 frames/sec)\n"
               "\n"
               "Average data rate: 120000\n"
               "Average frame size: 4000\n"
               "Peak data rate: 200000 bytes/sec (frame: 31)\n"
               "\n"
               "Total memory used: 2000000\n"
               "Total input memory: 1048576\n"
               "Highest input memory used: 900000\n"
               "\n"
               "Blitting style: DIB Section\n"
               "Video mode: 1024 x 768 at 32 bits\n");
}

std::string SummaryLine(const PlaybackSummary& s, const char* start) {
  char out[4096];
  EXPECT_TRUE(FormatSummary(out, sizeof(out), &s, &kExtras));
  std::string text = out;
  // Finds the first match anywhere in the text, so the start passed in must be long enough to be
  // unique. "Percentage spent" alone would give the first of several lines.
  size_t at = text.find(start);
  // Returns a marker instead of failing here, so the caller's comparison reports which line was
  // absent.
  if (at == std::string::npos) return "(missing) " + std::string(start);
  return text.substr(at, text.find('\n', at) - at);
}

// One frame, or Esc right after the first: 0 ms of playback, no frame time, no second frame.
TEST(TextsSummary, ZeroTimeOneFrameAndNoRate) {
  PlaybackSummary s;
  memset(&s, 0, sizeof(s));
  s.width = 64;
  s.height = 48;
  s.frames = 1;
  s.framesDecoded = 1;
  s.slowestFrame = 1;
  s.videoTime = 0;
  char out[4096];
  ASSERT_TRUE(FormatSummary(out, sizeof(out), &s, &kExtras));
  std::string text = out;
  EXPECT_NE(text.find("Video: 64 x 48 at 0.0 frames/sec\n"), std::string::npos);
  EXPECT_NE(text.find("Frame rate played: As fast as possible\n"), std::string::npos);
  // A time of 0 ms is counted as 1, which avoids a division by zero: 1 frame * 1000 / 1 gives
  // 1000.0. The slowest frame below gets the same figure from its time of 0.
  EXPECT_NE(text.find("Frame rate obtained: 1000.0 frames/sec\n"), std::string::npos);
  EXPECT_NE(text.find("Percentage spent decompressing video: 0.0\n"), std::string::npos);
  EXPECT_NE(text.find("Total playback time: 0 milliseconds\n"), std::string::npos);
  // The match runs on through the blank line into the next block, so nothing can stand where the
  // second slowest frame would be.
  EXPECT_NE(text.find("Slowest frame: 1 (1000.0 frames/sec)\n\nAverage data rate: 0\n"),
            std::string::npos);
  EXPECT_EQ(text.find("Second slowest"), std::string::npos);

  // Either half of the play rate being 0 is enough for the wording, so each is cleared alone in an
  // otherwise full record.
  PlaybackSummary half = SampleSummary();
  half.playRateDenominator = 0;
  EXPECT_EQ(SummaryLine(half, "Frame rate played"), "Frame rate played: As fast as possible");
  half = SampleSummary();
  half.playRateNumerator = 0;
  EXPECT_EQ(SummaryLine(half, "Frame rate played"), "Frame rate played: As fast as possible");
}

TEST(TextsSummary, NothingDecodedNoSummary) {
  PlaybackSummary s = SampleSummary();
  s.framesDecoded = 0;
  // Filled beforehand, so the test can tell a buffer that was emptied from one that was left
  // untouched.
  char out[64] = "junk";
  EXPECT_FALSE(FormatSummary(out, sizeof(out), &s, &kExtras));
  EXPECT_STREQ(out, "");
}

// Long plays: the products overflow 32 bits and must not wrap.
TEST(TextsSummary, LongPlaysAndShortBuffers) {
  PlaybackSummary s = SampleSummary();
  s.framesDecoded = 500000;
  s.playbackTime = 5000000;
  // 4500000 * 1000, as needed for tenths of a percent, is 4.5 billion and exceeds the 32-bit limit
  // of about 4.29 billion. Divided by 5000000 it gives 900 tenths, or 90.0.
  s.videoTime = 4500000;
  EXPECT_EQ(SummaryLine(s, "Frame rate obtained"), "Frame rate obtained: 100.0 frames/sec");
  EXPECT_EQ(SummaryLine(s, "Percentage spent decompressing video"),
            "Percentage spent decompressing video: 90.0");
  // 5000000 ms are 5000 seconds, or 83 minutes and 20 seconds. From an hour on, the seconds are
  // left out.
  EXPECT_EQ(SummaryLine(s, "Total playback time"), "Total playback time: 1 hour 23 minutes");

  char small[40];
  ASSERT_TRUE(FormatSummary(small, sizeof(small), &s, &kExtras));
  // A cut text still counts as success and fills the buffer up to the terminator: 36 characters
  // for the first line with its newline, then 3 of the next.
  EXPECT_EQ(strlen(small), sizeof(small) - 1);
  EXPECT_EQ(std::string(small), std::string("Video: 320 x 240 at 29.9 frames/sec\nTot"));
}

// The rows are filled by position, so they depend on the order of the fields in RealtimeStats. In
// the first, 29 frames in 967 ms give 29.98, shown as 29.9, and 300 ms of video give 31%. Read is
// 3% because 20 and 10 ms are added before dividing; 20 alone would give 2%. Buf shows 50% for 499
// against 999, where a plain cut division would give 49.
TEST(TextsStats, LineAndItsArithmetic) {
  struct Case {
    RealtimeStats r;
    const char* text;
  } cases[] = {
      {{120, 30, 29, 967, 300, 100, 50, 20, 10, 40, 999, 499, 150000},
       "Fr: 120, FPS: 29.9, Buf: 50%, Vid: 31%, Aud: 10%, Blit: 5%, Read: 3%, Back: 4%, "
       "Rate: 150000"},
      // A time of 0 counts as 1 ms; an empty ring of no target is full.
      {{1, 30, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       "Fr: 1, FPS: 1000.0, Buf: 100%, Vid: 0%, Aud: 0%, Blit: 0%, Read: 0%, Back: 0%, Rate: 0"},
      // A ring of megabytes: the fill figure is worked out in 64 bits.
      {{5, 25, 24, 1000, 500, 0, 0, 0, 0, 0, 8000000, 3999999, 99},
       "Fr: 5, FPS: 24.0, Buf: 50%, Vid: 50%, Aud: 0%, Blit: 0%, Read: 0%, Back: 0%, Rate: 99"},
  };
  for (const Case& c : cases) {
    char out[160];
    FormatStatsLine(out, sizeof(out), &c.r);
    EXPECT_STREQ(out, c.text);
  }
  char small[10];
  FormatStatsLine(small, sizeof(small), &cases[0].r);
  // Ten bytes hold nine characters and the terminator, so the cut falls after the blank that
  // follows the comma.
  EXPECT_STREQ(small, "Fr: 120, ");
}

}  // namespace
