// The playlist and loop rules, and what each name asks to open.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/video/open_flags.h"
#include "player/player_settings.h"

namespace {

// The opens a command leads to, as "name*plays" (plays 0: endless), the way the main loop walks
// the list: the first movie with the per-movie count, each later one once; at most `limit`.
std::vector<std::string> Opens(const char* command, size_t limit = 20) {
  char buffer[kCommandBufferSize];
  AssembleCommandBuffer(buffer, "", command);
  PlayerSettings s;
  InitPlayerSettings(&s, 640, 480);
  ParsePlayerSwitches(buffer, &s, nullptr);
  EXPECT_FALSE(CommandNeedsHelp(buffer)) << command;
  Playlist p;
  StartPlaylist(&p, buffer, &s);
  std::vector<std::string> opens;
  char name[kCommandBufferSize];
  if (!TakeNextName(&p, name, sizeof(name))) return opens;
  while (opens.size() < limit) {
    opens.push_back(std::string(name) + "*" + std::to_string(s.movieLoops));
    s.movieLoops = 1;   // the next movie
    if (NamesRemain(&p)) {
      EXPECT_TRUE(TakeNextName(&p, name, sizeof(name)));
    } else if (NextPass(&p, &s)) {
      EXPECT_TRUE(TakeNextName(&p, name, sizeof(name)));
    } else {
      break;
    }
  }
  return opens;
}

using Seq = std::vector<std::string>;

TEST(PlaylistLoops, NamesTimesLoops) {
  EXPECT_EQ(Opens("a"), Seq({"a*1"}));
  EXPECT_EQ(Opens("a /L3"), Seq({"a*3"}));                    // one movie plays three times
  EXPECT_EQ(Opens("/L a"), Seq({"a*0"}));                     // endlessly, in one open
  EXPECT_EQ(Opens("a.ziv b"), Seq({"a.ziv*1", "b*1"}));
  EXPECT_EQ(Opens("a.ziv b /L3"),
            Seq({"a.ziv*1", "b*1", "a.ziv*1", "b*1", "a.ziv*1", "b*1"}));
  EXPECT_EQ(Opens("\"my clip.ziv\" c /l2"), Seq({"my clip.ziv*1", "c*1", "my clip.ziv*1", "c*1"}));
  // A list with "/L" alone passes endlessly.
  Seq endless = Opens("a b /L", 9);
  EXPECT_EQ(endless, Seq({"a*1", "b*1", "a*1", "b*1", "a*1", "b*1", "a*1", "b*1", "a*1"}));
  // Counts at the ends of the 32-bit range (the switch's digits wrap in 32 bits, so "/L2147483648"
  // is the smallest): the largest is a count, the smallest and any negative one loop endlessly
  // like "/L" alone, without the count running past its range.
  EXPECT_EQ(Opens("a /L2147483647"), Seq({"a*2147483647"}));
  EXPECT_EQ(Opens("a b /L2147483647", 4), Seq({"a*1", "b*1", "a*1", "b*1"}));
  EXPECT_EQ(Opens("a b /L2147483648", 5), Seq({"a*1", "b*1", "a*1", "b*1", "a*1"}));
  EXPECT_EQ(Opens("a b /L-2147483648", 5), Seq({"a*1", "b*1", "a*1", "b*1", "a*1"}));
  EXPECT_EQ(Opens("a b /L-7", 5), Seq({"a*1", "b*1", "a*1", "b*1", "a*1"}));
}

TEST(PlaylistLoops, EndlessCountsStayPut) {
  PlayerSettings s;
  InitPlayerSettings(&s, 640, 480);
  Playlist p;
  for (int32_t loops : {0, -1, INT32_MIN}) {
    s.movieLoops = loops;
    StartPlaylist(&p, "one two", &s);
    for (int pass = 0; pass < 3; pass++) EXPECT_TRUE(NextPass(&p, &s)) << loops;
    EXPECT_EQ(s.listLoops, loops);
  }
}

TEST(PlaylistLoops, ListRuleMovesTheLoopCount) {
  PlayerSettings s;
  InitPlayerSettings(&s, 640, 480);
  s.movieLoops = 4;
  Playlist p;
  StartPlaylist(&p, "  one  ", &s);
  EXPECT_FALSE(p.isList);
  EXPECT_EQ(s.movieLoops, 4);
  EXPECT_EQ(s.listLoops, 1);
  StartPlaylist(&p, " one two ", &s);
  EXPECT_TRUE(p.isList);
  EXPECT_EQ(s.movieLoops, 1);
  EXPECT_EQ(s.listLoops, 4);

  // Nothing left: no name, and the caller's buffer is cleared.
  s.listLoops = 1;
  StartPlaylist(&p, "   ", &s);
  EXPECT_FALSE(NamesRemain(&p));
  char name[8] = "junk";
  EXPECT_FALSE(TakeNextName(&p, name, sizeof(name)));
  EXPECT_STREQ(name, "");
  EXPECT_FALSE(NextPass(&p, &s));
}

TEST(MovieNames, WhatEachNameOpens) {
  struct Case {
    const char* name;
    bool ok;
    NameKind kind;
    const char* path;
    uint64_t offset;
  } cases[] = {
      {":200000", true, NameOwnProgram, "", 200000},
      {":0", true, NameOwnProgram, "", 0},
      {":9223372036854775807", true, NameOwnProgram, "", UINT64_C(9223372036854775807)},
      {":9223372036854775808", false, NameOwnProgram, "", 0},
      {":99999999999999999999999", false, NameOwnProgram, "", 0},
      {":", false, NameOwnProgram, "", 0},
      {":12x", false, NameOwnProgram, "", 0},
      {":-5", false, NameOwnProgram, "", 0},
      {": 5", false, NameOwnProgram, "", 0},
      {"C:\\clips\\bundle.bin|4096", true, NameFileAtOffset, "C:\\clips\\bundle.bin", 4096},
      {"other.exe|0", true, NameFileAtOffset, "other.exe", 0},
      {"a|", false, NameFileAtOffset, "a", 0},
      {"a|1b", false, NameFileAtOffset, "a", 0},
      {"a", true, NameMovieFile, "a.ziv", 0},
      {"a.ziv", true, NameMovieFile, "a.ziv", 0},
      {"clip.avi", true, NameMovieFile, "clip.avi", 0},
      {"C:\\dir.x\\name", true, NameMovieFile, "C:\\dir.x\\name.ziv", 0},
      {"C:name", true, NameMovieFile, "C:name.ziv", 0},
      {"my clip", true, NameMovieFile, "my clip.ziv", 0},
  };
  for (const Case& c : cases) {
    MovieName m;
    EXPECT_EQ(ParseMovieName(c.name, &m), c.ok) << c.name;
    EXPECT_EQ(m.kind, c.kind) << c.name;
    if (!c.ok) continue;
    EXPECT_STREQ(m.path, c.path) << c.name;
    EXPECT_EQ(m.offset, c.offset) << c.name;
  }
}

// From the stored text and the real command line to the opens: a self-playing program started
// with "/s", and a plain player given two names.
TEST(MovieNames, FromTheCommandToTheOpens) {
  char buffer[kCommandBufferSize];
  AssembleCommandBuffer(buffer, ":200000 /n~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~", "/s");
  PlayerSettings s;
  InitPlayerSettings(&s, 640, 480);
  ParsePlayerSwitches(buffer, &s, nullptr);
  ASSERT_FALSE(CommandNeedsHelp(buffer));
  EXPECT_EQ(s.openFlags, (uint32_t)OpenNeverSkip);
  EXPECT_TRUE(s.showSummary);
  Playlist p;
  StartPlaylist(&p, buffer, &s);
  char name[kCommandBufferSize];
  ASSERT_TRUE(TakeNextName(&p, name, sizeof(name)));
  MovieName m;
  ASSERT_TRUE(ParseMovieName(name, &m));
  EXPECT_EQ(m.kind, NameOwnProgram);
  EXPECT_EQ(m.offset, 200000u);
  EXPECT_FALSE(NamesRemain(&p));

  AssembleCommandBuffer(buffer, "~~~~", "a.ziv b");
  InitPlayerSettings(&s, 640, 480);
  ParsePlayerSwitches(buffer, &s, nullptr);
  StartPlaylist(&p, buffer, &s);
  const char* expected[] = {"a.ziv", "b.ziv"};
  for (const char* e : expected) {
    ASSERT_TRUE(TakeNextName(&p, name, sizeof(name)));
    ASSERT_TRUE(ParseMovieName(name, &m));
    EXPECT_EQ(m.kind, NameMovieFile);
    EXPECT_STREQ(m.path, e);
  }
  EXPECT_FALSE(NamesRemain(&p));
}

TEST(MovieNames, LongNamesOpenWholeOrNotAtAll) {
  MovieName m;
  std::string fits(kCommandBufferSize - 1 - 4, 'n');   // room for ".ziv" and the terminator
  ASSERT_TRUE(ParseMovieName(fits.c_str(), &m));
  EXPECT_EQ(std::string(m.path), fits + ".ziv");
  EXPECT_FALSE(ParseMovieName((fits + "n").c_str(), &m));
  std::string withExtension(kCommandBufferSize - 5, 'e');
  withExtension += ".ziv";
  ASSERT_TRUE(ParseMovieName(withExtension.c_str(), &m));
  EXPECT_EQ(std::string(m.path), withExtension);
  EXPECT_FALSE(ParseMovieName((withExtension + "x").c_str(), &m));
  std::string longFile(kCommandBufferSize, 'f');
  EXPECT_FALSE(ParseMovieName((longFile + "|100").c_str(), &m));
}

}  // namespace
