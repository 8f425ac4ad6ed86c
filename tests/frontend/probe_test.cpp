// The magic probe, the string-block reader and the resource walk of self-playing programs.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <direct.h>
#endif

#include <string>
#include <vector>

#include "frontend/file_kind.h"

namespace {

TEST(Probe, MagicTable) {
  struct Case {
    const char* bytes;
    size_t count;
    FileKind kind;
  } cases[] = {
      {"ZIVf", 4, kKindZivo},     {"ZIVg", 4, kKindZivo},   {"ZIVh", 4, kKindZivo},
      {"ZIVi", 4, kKindZivo},     {"ZIVa", 4, kKindOldZivo}, {"ZIVj", 4, kKindOldZivo},
      {"ZIVI", 4, kKindOldZivo},  {"KSX2", 4, kKindKestrix}, {"KSX4", 4, kKindKestrix},
      {"KSX3", 4, kKindOther},    {"ZIV", 3, kKindOther},    {"MZ\x90\0", 4, kKindOther},
      {"", 0, kKindOther},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KindOfMagic((const uint8_t*)c.bytes, c.count), c.kind) << c.bytes;
}

// A string-table block as the resource compiler lays it out: per string a 16-bit length and
// its UTF-16 units.
std::vector<uint8_t> RawBlock(const std::vector<std::string>& strings) {
  std::vector<uint8_t> b;
  for (const std::string& s : strings) {
    b.push_back((uint8_t)(s.size() & 0xFF));
    b.push_back((uint8_t)(s.size() >> 8));
    for (char c : s) {
      b.push_back((uint8_t)c);
      b.push_back(0);
    }
  }
  return b;
}

// As the player carries string 1: 512 characters, "~" behind the text, so that the length
// word's low byte is zero and drops out.
std::vector<uint8_t> Block(const std::vector<std::string>& strings) {
  std::vector<std::string> padded = strings;
  for (std::string& s : padded)
    if (!s.empty() && s.size() < 512) s.resize(512, '~');
  return RawBlock(padded);
}

TEST(Probe, StringBlockTable) {
  struct Case {
    std::vector<std::string> strings;
    uint32_t offset;
    const char* switches;
  } cases[] = {
      {{"", ":65536 /f30~~~~~~"}, 65536, " /f30"},
      {{"", std::string(512, '~')}, 0, ""},                      // the player itself
      {{"", "/n :123~~"}, 123, "/n "},
      {{"", "a:b :7 :9x"}, 7, "ab  x"},                            // every ":" goes, digits or none
      {{"", ":4294967295"}, 4294967295u, ""},
      {{"", ":4294967296 /l"}, 0, " /l"},                         // past 32 bits: no offset
      {{"", ":12~x~~"}, 12, "~x"},                                // only trailing '~' are cut
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = Block(c.strings);
    StoredProgram p = ParseStringBlock(b.data(), b.size());
    EXPECT_EQ(p.offset, c.offset);
    EXPECT_EQ(p.switches, c.switches);
  }
  // A length word takes part like any unit: a string of 58 characters has the length word
  // 0x003A, a ':', so the text reads ":5 /q~~..." and the offset is 5.
  std::vector<uint8_t> b = RawBlock({"", "5 /q" + std::string(54, '~')});
  ASSERT_EQ(b[2], 0x3A);
  StoredProgram p = ParseStringBlock(b.data(), b.size());
  EXPECT_EQ(p.offset, 5u);
  EXPECT_EQ(p.switches, " /q");
  // At most 1023 units are read.
  std::vector<uint8_t> longBlock = RawBlock({std::string(2000, 'x') + ":9"});
  p = ParseStringBlock(longBlock.data(), longBlock.size());
  EXPECT_EQ(p.offset, 0u);
  // 1023 units: the length word (0x07D2: its low byte kept, its zero high byte dropped) and
  // 1022 of the characters.
  EXPECT_EQ(p.switches, "\xD2" + std::string(1022, 'x'));
}

// A minimal 32-bit program image with one section holding a resource tree of one string block.
std::vector<uint8_t> Program(const std::vector<uint8_t>& block, uint32_t blockId = 1) {
  std::vector<uint8_t> f(0xA00, 0);
  auto put32 = [&](size_t at, uint32_t v) { memcpy(&f[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { memcpy(&f[at], &v, 2); };
  f[0] = 'M', f[1] = 'Z';
  put32(60, 64);
  memcpy(&f[64], "PE\0\0", 4);
  put16(64 + 4, 0x14C);
  put16(64 + 6, 1);       // sections
  put16(64 + 20, 224);    // optional header size
  put16(88, 0x10B);
  put32(88 + 96 + 16, 0x1000);   // resource directory RVA
  put32(88 + 96 + 20, 0x200);
  size_t sec = 88 + 224;
  memcpy(&f[sec], ".rsrc\0\0\0", 8);
  put32(sec + 8, 0x800);
  put32(sec + 12, 0x1000);
  put32(sec + 16, 0x800);
  put32(sec + 20, 0x200);
  size_t r = 0x200;
  put16(r + 14, 1);
  put32(r + 16, 6), put32(r + 20, 0x80000018);
  put16(r + 0x18 + 14, 1);
  put32(r + 0x18 + 16, blockId), put32(r + 0x18 + 20, 0x80000030);
  put16(r + 0x30 + 14, 1);
  put32(r + 0x30 + 16, 0x409), put32(r + 0x30 + 20, 0x48);
  put32(r + 0x48, 0x1058), put32(r + 0x4C, (uint32_t)block.size());
  memcpy(&f[r + 0x58], block.data(), block.size());
  return f;
}

ReadAt Reader(const std::vector<uint8_t>& f) {
  return [&f](uint64_t at, void* dst, uint32_t n) {
    if (at + n > f.size()) return false;
    memcpy(dst, f.data() + at, n);
    return true;
  };
}

TEST(Probe, ResourceWalk) {
  std::vector<uint8_t> block = Block({"", ":1024 /f30~~~~"});
  std::vector<uint8_t> f = Program(block);
  uint64_t at = 0;
  uint32_t size = 0;
  ASSERT_TRUE(FindStringBlock1(Reader(f), f.size(), &at, &size));
  EXPECT_EQ(at, 0x258u);
  EXPECT_EQ(size, block.size());
  std::vector<uint8_t> other = Program(block, 2);
  EXPECT_FALSE(FindStringBlock1(Reader(other), other.size(), &at, &size));

  // Damage: each field that points somewhere is pointed outside the file.
  struct Damage {
    size_t at;
    uint32_t value;
  } damages[] = {
      {60, 0x7FFFFFF0},                   // PE header offset
      {64 + 6, 0},                        // no sections
      {88 + 96 + 16, 0x9000},             // resource RVA outside every section
      {88 + 224 + 20, 0xFFFFFF00},        // section raw offset
      {0x200 + 20, 0x80007FF0},           // type subdirectory
      {0x200 + 0x30 + 20, 0x7FFF0},       // data entry
      {0x248, 0x1FF0},                    // data RVA past the section
      {0x24C, 0x10000},                   // data size past the section
      {0x200 + 14, 0xFFFF},               // entry count
  };
  for (const Damage& d : damages) {
    std::vector<uint8_t> g = f;
    memcpy(&g[d.at], &d.value, d.at == 64 + 6 || d.at == 0x200 + 14 ? 2 : 4);
    EXPECT_FALSE(FindStringBlock1(Reader(g), g.size(), &at, &size)) << d.at;
  }
  for (size_t cut = 0; cut < f.size(); cut += 7) {
    std::vector<uint8_t> g(f.begin(), f.begin() + (long)cut);
    FindStringBlock1(Reader(g), g.size(), &at, &size);   // never reads past the end
  }
}

// A folder of the test's own in its working folder (ctest runs each program in its build
// folder), so both builds use the same relative names.
std::string TestFolder() {
  const char* dir = "probe_files";
#ifdef _WIN32
  _mkdir(dir);
#else
  mkdir(dir, 0755);
#endif
  return dir;
}

void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(name.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

TEST(Probe, Files) {
  std::string dir = TestFolder();
  auto bytes = [](const char* s) { return std::vector<uint8_t>(s, s + strlen(s)); };
  Write(dir + "/a.ziv", bytes("ZIVi rest"));
  Write(dir + "/b.ksx", bytes("KSX4"));
  Write(dir + "/old.ziv", bytes("ZIVa...."));
  Write(dir + "/short.ziv", bytes("ZIV"));
  Write(dir + "/pic.bmp", bytes("BM......"));
  // A self-playing program: the image, padded, then a movie at the offset its string names.
  std::vector<uint8_t> program = Program(Block({"", ":4096 /f30~~~~"}));
  program.resize(4096);
  for (char c : std::string("ZIVh")) program.push_back((uint8_t)c);
  Write(dir + "/show.EXE", program);
  // An ordinary program: its own header's first bytes are read.
  Write(dir + "/tool.exe", Program(Block({"", "nothing here"})));

  struct Case {
    const char* name;
    bool scan;
    FileKind kind;
    uint32_t offset;
    const char* switches;
  } cases[] = {
      {"a.ziv", false, kKindZivo, 0, ""},       {"b.ksx", true, kKindKestrix, 0, ""},
      {"old.ziv", false, kKindOldZivo, 0, ""},  {"short.ziv", false, kKindOther, 0, ""},
      {"pic.bmp", true, kKindOther, 0, ""},     {"missing.ziv", true, kKindOther, 0, ""},
      {"show.EXE", true, kKindZivo, 4096, " /f30"},
      {"show.EXE", false, kKindOther, 0, ""},   // without the scan it is just a program
      {"tool.exe", true, kKindOther, 0, "nothing here"},
  };
  for (const Case& c : cases) {
    ProbeResult r = ProbeFileKind(dir + "/" + c.name, c.scan);
    EXPECT_EQ(r.kind, c.kind) << c.name;
    EXPECT_EQ(r.program.offset, c.offset) << c.name;
    EXPECT_EQ(r.program.switches, c.switches) << c.name;
  }
  for (const char* n : {"a.ziv", "b.ksx", "old.ziv", "short.ziv", "pic.bmp", "show.EXE", "tool.exe"})
    EXPECT_EQ(remove((dir + "/" + n).c_str()), 0) << n;
}

}  // namespace
