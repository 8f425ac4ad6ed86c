// The buffered file against the system: a full device, names, a sparse file above 4 GiB, files
// that end early, the log appender, and the bit order as an independent python3 reader sees it.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "include/qelutil.h"
#include "tests/platform/test_support.h"
#include "util/qelfile_internal.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;

class FileSystem : public ::testing::Test {
 protected:
  FileSystem() : dir_("filesystem") {}
  std::string Name(const std::string& n) const { return dir_ / n; }
  std::string Text(const std::string& n) const {
    Bytes b;
    if (!qeltest::ReadFileBytes(Name(n), &b)) return "(missing)";
    return std::string(b.begin(), b.end());
  }
  qeltest::ScratchFolder dir_;
};

// Every way the buffer reaches the system: on a device that takes no bytes each of them must
// leave the sticky error set. Natively that is the full device; under Wine, which cannot open
// it, a file on a file system with no free block (QEL_FULL_DEVICE, see tests/harness/full-disk).
TEST_F(FileSystem, AFullDeviceSetsTheWriteError) {
  const char* env = getenv("QEL_FULL_DEVICE");
  const std::string full = env && *env ? env : "Z:\\dev\\full";
  const char* kFull = full.c_str();
  QelFileHandle* probe = QelFileCreate(16, kFull);
  ASSERT_NE(probe, nullptr) << "cannot open " << kFull;
  QelFileClose(probe);

  struct Case {
    const char* what;
    int32_t capacity;
    void (*buffered)(QelFileHandle*);  // what is put in the buffer (no error yet)
    bool (*empties)(QelFileHandle*);   // the write that empties it; returns the close result
  };
  static const Case kCases[] = {
      {"flush", 16, [](QelFileHandle* f) { QelFilePut32(f, 1); },
       [](QelFileHandle* f) { QelFileFlush(f, 0); return true; }},
      {"close", 16, [](QelFileHandle* f) { QelFilePut32(f, 1); }, nullptr},
      {"close with a partial byte", 16, [](QelFileHandle* f) { QelFilePutBits(f, 5, 3); }, nullptr},
      {"seek", 16, [](QelFileHandle* f) { QelFilePut32(f, 1); },
       [](QelFileHandle* f) { QelFileSetPos(f, 0); return true; }},
      {"switch to reading", 16, [](QelFileHandle* f) { QelFilePut16(f, 1); },
       [](QelFileHandle* f) { QelFileGet8(f); return true; }},
      {"byte align then flush", 16, [](QelFileHandle* f) {
         QelFilePutBits(f, 1, 1);
         QelFileByteAlign(f);
       },
       [](QelFileHandle* f) { QelFileFlush(f, 0); return true; }},
      {"a transfer as large as the buffer", 16, [](QelFileHandle*) {},
       [](QelFileHandle* f) {
         uint8_t big[16] = {0};
         EXPECT_EQ(QelFilePut(f, big, 16), 0u);  // what the system accepted
         return true;
       }},
      {"unbuffered", 0, [](QelFileHandle*) {},
       [](QelFileHandle* f) { QelFilePut8(f, 7); return true; }},
  };
  for (const Case& c : kCases) {
    QelFileHandle* f = QelFileCreate(c.capacity, kFull);
    ASSERT_NE(f, nullptr) << c.what;
    c.buffered(f);
    EXPECT_EQ(f->writeError, 0) << c.what << ": set too early";
    if (c.empties) {
      c.empties(f);
      EXPECT_NE(f->writeError, 0) << c.what;
    }
    EXPECT_FALSE(QelFileCloseChecked(f)) << c.what;
  }
}

TEST_F(FileSystem, RenameAndEraseCodes) {
  ASSERT_TRUE(qeltest::WriteFileText(Name("old"), "old text"));
  ASSERT_TRUE(qeltest::WriteFileText(Name("other"), "other text"));
  EXPECT_EQ(QelFileRename(Name("other").c_str(), Name("old").c_str()), 2);  // never replaces
  EXPECT_EQ(Text("old"), "old text");
  EXPECT_EQ(Text("other"), "other text");
  EXPECT_EQ(QelFileRename(Name("new").c_str(), Name("old").c_str()), 0);  // the new name first
  EXPECT_EQ(Text("new"), "old text");
  EXPECT_EQ(Text("old"), "(missing)");
  EXPECT_EQ(QelFileRename(Name("x").c_str(), Name("old").c_str()), 1);
  EXPECT_EQ(QelFileRename(Name("x").c_str(), Name("none\\old").c_str()), 2);
  EXPECT_EQ(QelFileRename(nullptr, Name("new").c_str()), 2);
  EXPECT_EQ(QelFileErase(Name("new").c_str()), 0);
  EXPECT_EQ(QelFileErase(Name("new").c_str()), 1);
  EXPECT_EQ(QelFileErase(Name("none\\new").c_str()), 2);
  EXPECT_EQ(QelFileErase(dir_.path().c_str()), 2);
  EXPECT_EQ(QelFileErase(nullptr), 2);
}

TEST_F(FileSystem, SparseFileAbove4GiB) {
  const uint64_t k4G = 1ull << 32, far = 5 * (1ull << 30) + 3;
  std::string name = Name("sparse.bin");
  QelFileHandle* f = QelFileCreate(4096, name.c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(QelFileSetPos(f, k4G - 2), 0u);
  QelFilePut32(f, 0xA1B2C3D4u);  // across the 4 GiB line
  EXPECT_EQ(QelFileSetPos(f, far), k4G + 2);
  QelFilePut32(f, 0xDEADBEEFu);
  EXPECT_EQ(QelFileGetPos(f), far + 4);
  EXPECT_EQ(QelFileSize(f), far + 4);
  QelFileAlign(f, 16);  // zero bytes up to the next multiple of 16, computed in 64 bits
  EXPECT_EQ(QelFileGetPos(f), (far + 4 + 15) / 16 * 16);
  QelFileClose(f);
  const uint64_t size = (far + 4 + 15) / 16 * 16;
  EXPECT_EQ(qelfilesize(name.c_str()), size);

  f = QelFileOpen(4096, name.c_str(), QELFILE_READ);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(QelFileSize(f), size);
  EXPECT_EQ(QelFileSetPos(f, far), 0u);
  EXPECT_EQ(QelFileGet32(f), 0xDEADBEEFu);
  EXPECT_EQ(QelFileGetPos(f), far + 4);
  EXPECT_EQ(QelFileSetPos(f, k4G - 2), far + 4);
  EXPECT_EQ(QelFileGet32(f), 0xA1B2C3D4u);
  EXPECT_EQ(QelFileGetPos(f), k4G + 2);
  EXPECT_EQ(QelFileGet16(f), 0u);  // the hole reads as zeros
  QelFileSetPos(f, size - 1);
  EXPECT_FALSE(QelFileAtEnd(f));
  EXPECT_EQ(QelFileGet8(f), 0u);
  EXPECT_TRUE(QelFileAtEnd(f));
  QelFileClose(f);
  EXPECT_EQ(QelFileErase(name.c_str()), 0);
}

// A loop that reads lines until the end test says so must end when the file is shorter than
// the handle learnt, and on a pipe, whose size nobody knows.
TEST_F(FileSystem, LinesEndOnAFileTruncatedUnderTheHandle) {
  std::string text;
  for (int i = 0; i < 100; i++) text += "line " + std::to_string(i) + "\n";
  std::string name = Name("list.txt");
  ASSERT_TRUE(qeltest::WriteFileText(name, text));
  QelFileHandle* f = QelFileOpen(4, name.c_str(), QELFILE_READ);
  ASSERT_NE(f, nullptr);
  char line[64];
  EXPECT_STREQ(QelFileGetLine(f, line, sizeof line), "line 0");
  EXPECT_EQ(QelFileSize(f), text.size());  // learnt now
  std::error_code ec;
  std::filesystem::resize_file(qeltest::HostPath(name), 10, ec);
  ASSERT_FALSE(ec) << ec.message();
  int lines = 0;
  while (!QelFileAtEnd(f) && lines < 1000) {
    QelFileGetLine(f, line, sizeof line);
    lines++;
  }
  EXPECT_LT(lines, 5);
  EXPECT_TRUE(QelFileAtEnd(f));
  QelFileClose(f);
}

// Named pipes of the POSIX kind: natively only.
#ifndef _WIN32
TEST_F(FileSystem, LinesEndOnAPipe) {
  std::string name = Name("fifo");
  ASSERT_EQ(mkfifo(qeltest::HostPath(name).c_str(), 0600), 0);
  std::thread writer([&] {
    int fd = open(qeltest::HostPath(name).c_str(), O_WRONLY);
    if (fd < 0) return;
    static const char kText[] = "ab\r\ncd";  // no line end after the last line
    EXPECT_EQ(write(fd, kText, sizeof kText - 1), (ssize_t)(sizeof kText - 1));
    close(fd);
  });
  QelFileHandle* f = QelFileOpen(16, name.c_str(), QELFILE_READ);
  writer.join();
  ASSERT_NE(f, nullptr);
  std::vector<std::string> got;
  char line[64];
  while (!QelFileAtEnd(f) && got.size() < 100) got.push_back(QelFileGetLine(f, line, sizeof line));
  EXPECT_EQ(got, std::vector<std::string>({"ab", "cd"}));
  QelFileClose(f);
}
#endif

TEST_F(FileSystem, TheLogIsAppendedToAndNeverTruncated) {
  std::string log = Name("run.log");
  LogString(log.c_str(), "first ");
  EXPECT_EQ(Text("run.log"), "first ");  // created
  LogString(log.c_str(), "second");
  EXPECT_EQ(Text("run.log"), "first second");

  std::string big(5000, 'L');  // longer than the appender's buffer
  ASSERT_TRUE(qeltest::WriteFileText(log, big));
  LogString(log.c_str(), "+");
  EXPECT_EQ(Text("run.log"), big + "+");

  QelFileHandle* reader = QelFileOpen(16, log.c_str(), QELFILE_READ);  // others may write
  ASSERT_NE(reader, nullptr);
  LogString(log.c_str(), "!");
  EXPECT_EQ(Text("run.log"), big + "+!");
  QelFileClose(reader);

  // A log that someone holds without sharing it: on Windows nothing can be added, and nothing
  // of what it holds may be lost.
  QelFileHandle* holder = QelFileOpen(16, log.c_str(), QELFILE_READWRITE);
  ASSERT_NE(holder, nullptr);
  LogString(log.c_str(), "?");
  QelFileClose(holder);
  std::string after = Text("run.log");
  EXPECT_EQ(after.substr(0, big.size() + 2), big + "+!");
  EXPECT_LE(after.size(), big.size() + 3);
  LogString(nullptr, "x");
  LogString(log.c_str(), nullptr);
}

TEST_F(FileSystem, BitOrderAsPythonReadsIt) {
  if (!qeltest::PythonAvailable()) GTEST_SKIP() << "no /usr/bin/python3";
  std::string script = qeltest::SourceDirUnix() + "/tests/util/bitstream_check.py";
  std::mt19937 rng(77);
  std::string pairs;
  QelFileHandle* f = QelFileCreate(7, Name("ours.bin").c_str());
  ASSERT_NE(f, nullptr);
  for (int i = 0; i < 4000; i++) {
    uint32_t n = 1 + rng() % 32;
    uint32_t value = rng() & (n == 32 ? 0xFFFFFFFFu : (1u << n) - 1);
    switch (rng() % 8) {  // the whole-byte forms are the same stream
      case 0: n = 8; value &= 0xFF; QelFilePut8(f, value); break;
      case 1: n = 16; value = rng() & 0xFFFF; QelFilePut16(f, value); break;
      case 2: n = 32; value = rng(); QelFilePut32(f, value); break;
      default: QelFilePutBits(f, value, n);
    }
    pairs += std::to_string(n) + " " + std::to_string(value) + "\n";
  }
  QelFileClose(f);  // completes the last partial byte with zero bits
  ASSERT_TRUE(qeltest::WriteFileText(Name("ours.txt"), pairs));
  std::string why;
  ASSERT_TRUE(qeltest::RunPython(script, {"check", qeltest::UnixPath(Name("ours.bin")),
                                          qeltest::UnixPath(Name("ours.txt")),
                                          qeltest::UnixPath(Name("ours.result"))},
                                 Name("ours.result"), &why))
      << why;
  EXPECT_EQ(Text("ours.result"), "ok\n");

  // And the other way: a stream python wrote, read back value by value.
  ASSERT_TRUE(qeltest::RunPython(script, {"make", "5", "4000", qeltest::UnixPath(Name("theirs.bin")),
                                          qeltest::UnixPath(Name("theirs.txt")),
                                          qeltest::UnixPath(Name("theirs.result"))},
                                 Name("theirs.result"), &why))
      << why;
  f = QelFileOpen(5, Name("theirs.bin").c_str(), QELFILE_READ);
  ASSERT_NE(f, nullptr);
  FILE* list = fopen(qeltest::HostPath(Name("theirs.txt")).c_str(), "r");
  ASSERT_NE(list, nullptr);
  unsigned n = 0;
  unsigned long long value = 0;
  int count = 0;
  while (fscanf(list, "%u %llu", &n, &value) == 2) {
    ASSERT_EQ(QelFileGetBits(f, n), (uint32_t)value) << "pair " << count;
    count++;
  }
  fclose(list);
  EXPECT_EQ(count, 4000);
  QelFileByteAlign(f);
  EXPECT_TRUE(QelFileAtEnd(f));
  QelFileClose(f);
}

}  // namespace
