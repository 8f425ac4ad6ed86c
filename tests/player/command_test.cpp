// The command buffer: the stored text cut at "~" and at its resource size, the real command line
// behind it, and long command lines cut between words, never past the buffer.
#include <string.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "player/command_words.h"
#include "player/player_settings.h"

namespace {

// Exactly kCommandBufferSize bytes on the heap, so that the sanitizer sees a byte written past it.
std::unique_ptr<char[]> NewCommandBuffer() {
  std::unique_ptr<char[]> b(new char[kCommandBufferSize]);
  memset(b.get(), 'Q', kCommandBufferSize);
  return b;
}

std::string Assembled(const char* stored, const char* real) {
  auto b = NewCommandBuffer();
  AssembleCommandBuffer(b.get(), stored, real);
  EXPECT_LT(strnlen(b.get(), kCommandBufferSize), kCommandBufferSize);
  return b.get();
}

// The words of a text, a quoted word with its quotes (the way the cut sees them).
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (!quoted && (signed char)c <= 0x20) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

TEST(CommandAssembly, StoredTextAndRealCommandLine) {
  struct Case {
    const char* stored;
    const char* real;
    const char* expected;
  } cases[] = {
      {"", "a.ziv /s", "a.ziv /s"},
      {nullptr, "a.ziv", "a.ziv"},
      {"", nullptr, ""},
      {"~~~~~~~~~~~~", "b.ziv", "b.ziv"},                  // a plain player's padding
      {":200000 /n~~~~~~~~~~~~~~~~~~~~", "/s", ":200000 /n/s"},   // no blank is put between
      {"/q~stale~text", " a.ziv", "/q a.ziv"},              // only the first "~" counts
      {"/l3 ", "", "/l3 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Assembled(c.stored, c.real), c.expected) << (c.stored ? c.stored : "(null)");
  }
}

TEST(CommandAssembly, StoredTextKeepsAtMost510Characters) {
  std::string stored(600, 's');
  EXPECT_EQ(Assembled(stored.c_str(), ""), std::string(kStoredCommandChars - 1, 's'));
  EXPECT_EQ(Assembled(stored.c_str(), " x"), std::string(510, 's') + " x");
  std::string exact = std::string(510, 'e') + "~~";
  EXPECT_EQ(Assembled(exact.c_str(), "y"), std::string(510, 'e') + "y");
  std::string shortStored = std::string(509, 'f') + "~g";
  EXPECT_EQ(Assembled(shortStored.c_str(), ""), std::string(509, 'f'));
}

// The front end may pass about 8 KB of quoted names: the buffer keeps the leading whole names.
TEST(CommandAssembly, OverlongCommandLinesAreCutBetweenWords) {
  std::string names;
  for (int i = 0; i < 400; i++) {
    names += "\"C:\\My Movies\\clip number " + std::to_string(i) + ".ziv\" ";
  }
  names += "/s";
  ASSERT_GT(names.size(), 8000u);
  const char* storedTexts[] = {"", ":4096 /n~~~~", "/q /l2 "};
  for (const char* stored : storedTexts) {
    std::string out = Assembled(stored, names.c_str());
    ASSERT_LE(out.size(), kCommandBufferSize - 1);
    ASSERT_GT(out.size(), kCommandBufferSize - 64);   // the room is used up to the last name
    std::string storedPart = std::string(stored).substr(0, std::string(stored).find('~'));
    ASSERT_EQ(out.compare(0, storedPart.size(), storedPart), 0);
    std::vector<std::string> all = Words(names), kept = Words(out.substr(storedPart.size()));
    ASSERT_FALSE(kept.empty());
    for (size_t i = 0; i < kept.size(); i++) EXPECT_EQ(kept[i], all[i]) << stored;
  }

  // One word longer than the room: nothing of it is taken.
  std::string word(3000, 'w');
  EXPECT_EQ(Assembled("/p ", word.c_str()), "/p ");
  // A quote left open runs to the end and cannot be cut inside: the words before it stay.
  std::string open = "a.ziv b.ziv \"" + std::string(2000, 'o');
  EXPECT_EQ(Assembled("", open.c_str()), "a.ziv b.ziv");
  // Exactly the room: kept whole.
  std::string fits(kCommandBufferSize - 1 - 3, 'z');
  EXPECT_EQ(Assembled("/p ", fits.c_str()), "/p " + fits);
  EXPECT_EQ(Assembled("/p ", (fits + "z").c_str()), "/p ");
  EXPECT_EQ(Assembled("/p ", (fits + " /s").c_str()), "/p " + fits);
}

TEST(CommandAssembly, AppendWholeWordsHonoursItsLimit) {
  char buffer[16] = "ab";
  AppendWholeWords(buffer, sizeof(buffer), " cd ef gh ij kl", 6);   // "ef" ends at the limit
  EXPECT_STREQ(buffer, "ab cd ef");
  AppendWholeWords(buffer, sizeof(buffer), " mnopqrstuvwxyz", 100);   // 7 bytes of room
  EXPECT_STREQ(buffer, "ab cd ef");
  AppendWholeWords(buffer, sizeof(buffer), " mnopq", 100);
  EXPECT_STREQ(buffer, "ab cd ef mnopq");
  AppendWholeWords(buffer, sizeof(buffer), "x", 100);
  EXPECT_STREQ(buffer, "ab cd ef mnopqx");
  AppendWholeWords(buffer, sizeof(buffer), "y", 100);   // full: nothing more
  EXPECT_STREQ(buffer, "ab cd ef mnopqx");
}

TEST(CommandHelp, SlashLeftOrNothingAsksForHelp) {
  struct Case {
    const char* left;
    bool help;
  } cases[] = {
      {"", true},          {"   \t ", true},       {"a.ziv", false},   {" a.ziv b ", false},
      {"a.ziv /", true},   {"C:/movies/a.ziv", true}, {"\"my clip\"", false},
      {"\x81\xA0", true},  // bytes 0x80 and above count as blanks
  };
  for (const Case& c : cases) EXPECT_EQ(CommandNeedsHelp(c.left), c.help) << c.left;
}

}  // namespace
