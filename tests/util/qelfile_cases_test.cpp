// The buffered byte and bit file: its edge cases, one scenario each, run from one table.
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "include/qelutil.h"
#include "tests/platform/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// What a scenario gets to work with: the scratch folder, and whole-file reads and writes that go
// round the buffered handle, so a scenario can compare what the handle says with what is on the
// disk.
struct Ctx {
  std::string dir;
  // The separator is a backslash on every platform; the names given to the QelFile calls and to
  // the qeltest helpers are both built here.
  std::string Name(const char* n) const { return dir + "\\" + n; }
  // EXPECT and not ASSERT, because gtest's ASSERT macros need a function returning void. A failed
  // read is recorded and whatever is in b is still returned, so the caller's comparison may fail
  // as well.
  Bytes Read(const char* n) const {
    Bytes b;
    EXPECT_TRUE(qeltest::ReadFileBytes(Name(n), &b)) << n;
    return b;
  }
  void Write(const char* n, const Bytes& b) const { EXPECT_TRUE(qeltest::WriteFileBytes(Name(n), b)); }
};

// `run` returns void so that ASSERT can be used in it: a failed ASSERT leaves that one scenario
// and the table goes on. `what` is the title printed with a failure.
struct FileCase {
  const char* what;
  std::function<void(const Ctx&)> run;
};

// Nearly all scenarios use the same file name "a" and none cleans up, so each must write or create
// its file before relying on the contents, and close its handle before it reads the bytes back.
const FileCase kFileCases[] = {
    {"bits 1/1, 2/2, 5/3 then a byte boundary make 0x2D",
     [](const Ctx& c) {
       QelFileHandle* f = QelFileCreate(16, c.Name("a").c_str());
       ASSERT_NE(f, nullptr);
       // The first value takes the lowest bits: 1 at bit 0 gives 0x01, 2 at bits 1-2 gives 0x04, 5
       // at bits 3-5 gives 0x28, together 0x2D. Bits 6 and 7 are filled with zeros by the
       // alignment.
       QelFilePutBits(f, 1, 1);
       QelFilePutBits(f, 2, 2);
       QelFilePutBits(f, 5, 3);
       EXPECT_EQ(QelFileBitPos(f), 6u);
       QelFileByteAlign(f);
       EXPECT_EQ(QelFileBitPos(f), 0u);
       EXPECT_EQ(QelFileGetPos(f), 1u);
       QelFileClose(f);
       // Must come after the close, which is what brings the buffered byte to the disk.
       EXPECT_EQ(c.Read("a"), Bytes({0x2D}));
     }},
    {"3 bits, then a byte: the next 8 bits of the stream; the position is the partly read byte",
     [](const Ctx& c) {
       c.Write("a", {0xB5, 0x3C, 0x00});  // 10110101 00111100
       QelFileHandle* f = QelFileOpen(8, c.Name("a").c_str(), QELFILE_READ);
       ASSERT_NE(f, nullptr);
       EXPECT_EQ(QelFileGetBits(f, 3), 0x5u);
       EXPECT_EQ(QelFileGetPos(f), 0u);
       EXPECT_EQ(QelFileGet8(f), 0x96u);  // bits 3-7 of 0xB5 (10110) and bits 0-2 of 0x3C (100)
       EXPECT_EQ(QelFileGetPos(f), 1u);
       EXPECT_EQ(QelFileBitPos(f), 3u);
       EXPECT_EQ(QelFileGetBits(f, 5), 0x07u);  // the rest of 0x3C
       EXPECT_EQ(QelFileGetPos(f), 2u);
       QelFileClose(f);
     }},
    {"a write of the whole capacity goes straight to the file; the next byte is buffered",
     [](const Ctx& c) {
       QelFileHandle* f = QelFileCreateWithRead(8, c.Name("a").c_str());
       ASSERT_NE(f, nullptr);
       uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
       EXPECT_EQ(QelFilePut(f, eight, 8), 8u);
       EXPECT_EQ(f->cursor, 0u);
       // Asks the file system by name, so it sees only what has left the buffer; QelFileGetPos
       // below counts the buffered byte too, hence 8 here against 9 there.
       EXPECT_EQ(qelfilesize(c.Name("a").c_str()), 8u);
       QelFilePut8(f, 9);
       EXPECT_EQ(f->cursor, 1u);
       EXPECT_EQ(qelfilesize(c.Name("a").c_str()), 8u);
       EXPECT_EQ(QelFileGetPos(f), 9u);
       QelFileClose(f);
       EXPECT_EQ(c.Read("a").size(), 9u);
     }},
    {"a seek back into the buffered bytes reads them from the buffer and clears the bit position",
     [](const Ctx& c) {
       c.Write("a", {10, 11, 12, 13, 14, 15, 16, 17});
       QelFileHandle* f = QelFileOpen(8, c.Name("a").c_str(), QELFILE_READ);
       ASSERT_NE(f, nullptr);
       // The low byte comes first: 10 and 11 give 0x0B0A. With a capacity of 8 this first read
       // also brings the whole file into the buffer, which the rest of the scenario depends on.
       EXPECT_EQ(QelFileGet16(f), 0x0B0Au);
       EXPECT_EQ(QelFileGetBits(f, 3), 12u & 7);
       c.Write("a", {0, 0, 0, 0, 0, 0, 0, 0});  // the disk changes under the buffer
       // Taken after the reads, so that only the seek could change it.
       uint64_t offset = f->offset;
       EXPECT_TRUE(QelFileIsInBuffer(f, 1));
       // The return value is the position before the seek: 2, the byte of which 3 bits were used.
       EXPECT_EQ(QelFileSetPos(f, 1), 2u);
       EXPECT_EQ(QelFileBitPos(f), 0u);
       EXPECT_EQ(f->offset, offset);      // no seek ...
       EXPECT_EQ(QelFileGet8(f), 11u);    // ... and no read
       QelFileClose(f);
     }},
    {"the end test while writing counts the buffered bytes, also with the buffer exactly full",
     [](const Ctx& c) {
       c.Write("a", Bytes(16, 0x77));
       QelFileHandle* f = QelFileOpen(8, c.Name("a").c_str(), QELFILE_READWRITE);
       ASSERT_NE(f, nullptr);
       // Eight bytes fill the buffer exactly. The position is then 8 of 16, so the end test must
       // say no although the buffer has no room left.
       for (int i = 0; i < 8; i++) QelFilePut8(f, (uint32_t)i);
       EXPECT_EQ(f->cursor, f->valid);  // full, nothing written yet
       EXPECT_FALSE(QelFileAtEnd(f));
       // The second eight bring the position to 16, the size of the file. Part of that lies only
       // in the buffer, so an end test looking at the disk position alone would be wrong.
       for (int i = 0; i < 8; i++) QelFilePut8(f, 0xF0u + (uint32_t)i);
       EXPECT_TRUE(QelFileAtEnd(f));
       EXPECT_EQ(QelFileSize(f), 16u);
       QelFilePut8(f, 0xFF);
       EXPECT_EQ(QelFileSize(f), 17u);
       QelFileClose(f);
       EXPECT_EQ(c.Read("a").size(), 17u);
     }},
    {"lines: CR LF and a last line without an end; a short buffer leaves the CR LF behind",
     [](const Ctx& c) {
       c.Write("a", {'a', 'b', '\r', '\n', 'c', 'd'});
       // Size 64 takes a line with its end in one call. Size 3 has room for two characters and the
       // terminator: "ab" fills it, and the next call gets just CR LF, which is stripped to an
       // empty line.
       for (int32_t size : {64, 3}) {
         QelFileHandle* f = QelFileOpen(4, c.Name("a").c_str(), QELFILE_READ);
         ASSERT_NE(f, nullptr);
         char line[64];
         EXPECT_STREQ(QelFileGetLine(f, line, size), "ab");
         if (size == 3) {
           EXPECT_STREQ(QelFileGetLine(f, line, size), "");  // the CR and the LF
         }
         EXPECT_FALSE(QelFileAtEnd(f));
         EXPECT_STREQ(QelFileGetLine(f, line, size), "cd");
         EXPECT_TRUE(QelFileAtEnd(f));
         EXPECT_STREQ(QelFileGetLine(f, line, size), "");
         QelFileClose(f);
       }
     }},
    {"lines: CR-only ends stay inside, an over-long line is split, sizes below 2",
     [](const Ctx& c) {
       c.Write("a", {'a', '\r', 'b', '\r', '\r', '\n', 'x', 'y', 'z', 'w'});
       // Capacity 0 is the unbuffered form, so the line reader is also run without a buffer behind
       // it.
       QelFileHandle* f = QelFileOpen(0, c.Name("a").c_str(), QELFILE_READ);
       ASSERT_NE(f, nullptr);
       char line[16];
       memset(line, '#', sizeof line);
       QelFileGetLine(f, line, 0);
       EXPECT_EQ(line[0], '#');  // no room at all
       // Size 1 has room for the terminator only: an empty string is stored and no byte of the
       // file is used up.
       QelFileGetLine(f, line, 1);
       EXPECT_EQ(line[0], 0);
       EXPECT_EQ(QelFileGetPos(f), 0u);
       // Only the LF ends a line. The call reads "a\rb\r\r\n" and then drops the whole run of CR
       // and LF at its tail, while the CR between the letters stays.
       EXPECT_STREQ(QelFileGetLine(f, line, 16), "a\rb");
       EXPECT_STREQ(QelFileGetLine(f, line, 3), "xy");
       EXPECT_STREQ(QelFileGetLine(f, line, 3), "zw");
       EXPECT_TRUE(QelFileAtEnd(f));
       QelFileClose(f);
     }},
    {"Align(16) at 20 of a 20-byte file being written appends 12 zero bytes",
     [](const Ctx& c) {
       QelFileHandle* f = QelFileCreate(64, c.Name("a").c_str());
       ASSERT_NE(f, nullptr);
       Bytes twenty(20, 0xAB);
       QelFilePut(f, twenty.data(), 20);
       // 20 % 16 is 4, so 12 bytes are missing. The capacity of 64 holds all 20 bytes, so the end
       // of the file has to be worked out with the buffer's contents counted.
       QelFileAlign(f, 16);
       EXPECT_EQ(QelFileGetPos(f), 32u);
       QelFileClose(f);
       Bytes want = twenty;
       want.resize(32, 0);
       EXPECT_EQ(c.Read("a"), want);
     }},
    {"Align inside a file moves without writing; Align(0) and Align(1) only end the partial byte",
     [](const Ctx& c) {
       c.Write("a", Bytes(40, 0x11));
       QelFileHandle* f = QelFileOpen(8, c.Name("a").c_str(), QELFILE_READWRITE);
       ASSERT_NE(f, nullptr);
       QelFileSetPos(f, 5);
       // From 5 the next multiple is 16, which lies inside the 40 bytes, so the gap must keep its
       // 0x11 bytes.
       QelFileAlign(f, 16);
       EXPECT_EQ(QelFileGetPos(f), 16u);
       QelFilePutBits(f, 0x3, 2);
       QelFileAlign(f, 0);
       EXPECT_EQ(QelFileGetPos(f), 17u);
       EXPECT_EQ(QelFileBitPos(f), 0u);
       QelFilePutBits(f, 0x1, 1);
       QelFileAlign(f, 1);
       EXPECT_EQ(QelFileGetPos(f), 18u);
       QelFileClose(f);
       Bytes want(40, 0x11);
       // A completed partial byte replaces the whole old byte, with its unused bits zero: 0x03 and
       // not 0x13, and below 0x01 and not 0x11.
       want[16] = 0x03;
       want[17] = 0x01;
       EXPECT_EQ(c.Read("a"), want);
     }},
    {"bit counts: 0 reads and writes nothing, 33 counts as 1, 32 is a whole word",
     [](const Ctx& c) {
       QelFileHandle* f = QelFileCreate(8, c.Name("a").c_str());
       ASSERT_NE(f, nullptr);
       QelFilePutBits(f, 0xFF, 0);
       EXPECT_EQ(QelFileBitPos(f), 0u);
       QelFilePutBits(f, 0xFFFFFFFFu, 33);
       EXPECT_EQ(QelFileBitPos(f), 1u);
       QelFilePutBits(f, 0x89ABCDEFu, 32);
       // 33 bits are written by now, so the fifth byte holds a single bit and has to be completed
       // before the seek back.
       QelFileByteAlign(f);
       QelFileSetPos(f, 0);
       EXPECT_EQ(QelFileGetBits(f, 0), 0u);
       EXPECT_EQ(QelFileGetPos(f), 0u);
       EXPECT_EQ(QelFileGetBits(f, 33), 1u);
       EXPECT_EQ(QelFileGetBits(f, 32), 0x89ABCDEFu);
       QelFileClose(f);
       // One bit set, then the word above it: (0x89ABCDEF << 1) | 1 is 0x113579BDF, stored lowest
       // byte first. Five bytes in all also show that creating the file dropped the 40 bytes left
       // by the scenario before.
       EXPECT_EQ(c.Read("a"), Bytes({0xDF, 0x9B, 0x57, 0x13, 0x01}));
     }},
    {"a value cut by the end of the file has zero bytes in its missing part",
     [](const Ctx& c) {
       c.Write("a", {0x34, 0x12});
       QelFileHandle* f = QelFileOpen(8, c.Name("a").c_str(), QELFILE_READ);
       ASSERT_NE(f, nullptr);
       // The two bytes present fill the low half, 0x34 then 0x12, and the high half stays zero.
       EXPECT_EQ(QelFileGet32(f), 0x1234u);
       EXPECT_TRUE(QelFileAtEnd(f));
       EXPECT_EQ(QelFileGet16(f), 0u);
       EXPECT_EQ(QelFileGetBits(f, 7), 0u);
       EXPECT_TRUE(QelFileAtEnd(f));
       QelFileClose(f);
     }},
    {"reading bits past the end leaves the position at the end, never before it",
     [](const Ctx& c) {
       c.Write("a", {0xFF});
       QelFileHandle* f = QelFileOpen(8, c.Name("a").c_str(), QELFILE_READ);
       ASSERT_NE(f, nullptr);
       EXPECT_EQ(QelFileGetBits(f, 3), 7u);
       EXPECT_EQ(QelFileGetBits(f, 3), 7u);
       EXPECT_EQ(QelFileGetPos(f), 0u);
       EXPECT_EQ(QelFileGetBits(f, 3), 3u);  // the two bits left, then nothing
       EXPECT_EQ(QelFileGetPos(f), 1u);
       EXPECT_TRUE(QelFileAtEnd(f));
       // Repeated short reads must not make the position drift: it stays at 1 with no partial
       // byte.
       for (int i = 0; i < 4; i++) EXPECT_EQ(QelFileGetBits(f, 3), 0u);
       EXPECT_EQ(QelFileGetPos(f), 1u);
       QelFileSetPos(f, 0);
       EXPECT_EQ(QelFileGetBits(f, 5), 31u);
       EXPECT_EQ(QelFileGet8(f), 7u);  // a byte cut by the end: its last three bits, then zeros
       EXPECT_EQ(QelFileGetPos(f), 1u);
       EXPECT_EQ(QelFileBitPos(f), 0u);
       QelFileSetPos(f, 0);
       EXPECT_EQ(QelFileGetBits(f, 4), 15u);
       // Four bits are left of the twelve asked for; they land in the low bits, so the result is
       // 15.
       EXPECT_EQ(QelFileGetBits(f, 12), 15u);
       EXPECT_EQ(QelFileGetPos(f), 1u);
       QelFileClose(f);
     }},
    {"open: access codes other than 250 and 251, no name, a missing file give none",
     [](const Ctx& c) {
       c.Write("a", {1});
       for (int32_t access : {252, 249, 0, -1}) EXPECT_EQ(QelFileOpen(8, c.Name("a").c_str(), access), nullptr);
       EXPECT_EQ(QelFileOpen(8, nullptr, QELFILE_READ), nullptr);
       EXPECT_EQ(QelFileCreate(8, nullptr), nullptr);
       EXPECT_EQ(QelFileOpen(8, c.Name("missing").c_str(), QELFILE_READ), nullptr);
       EXPECT_EQ(QelFileOpen(8, c.dir.c_str(), QELFILE_READ), nullptr);  // a folder
       QelFileHandle* f = QelFileOpen(-16, c.Name("a").c_str(), QELFILE_READ);
       ASSERT_NE(f, nullptr);
       EXPECT_EQ(f->capacity, 16u);  // the size's absolute value
       EXPECT_EQ(QelFileGet8(f), 1u);
       QelFileClose(f);
     }},
    {"no handle: the queries answer as for a closed file",
     [](const Ctx&) {
       EXPECT_EQ(QelFileGetPos(nullptr), 0u);
       EXPECT_EQ(QelFileSize(nullptr), 0u);
       // True, so that a loop reading until the end stops at once without a handle.
       EXPECT_TRUE(QelFileAtEnd(nullptr));
       EXPECT_EQ(QelFileBitPos(nullptr), 0u);
       EXPECT_EQ(QelFileGetName(nullptr, nullptr), nullptr);
       EXPECT_EQ(QelFileGetTime(nullptr), 0u);
       EXPECT_EQ(QelFileSetPos(nullptr, 5), 0u);
       EXPECT_EQ(QelFileGet32(nullptr), 0u);
       char line[4] = "xx";
       EXPECT_STREQ(QelFileGetLine(nullptr, line, 4), "");
       QelFileClose(nullptr);
     }},
    {"a name longer than the record's 127 characters is kept cut",
     [](const Ctx& c) {
       // Folder, separator and fill make 201 characters. The folder's path must not be longer than
       // 200, or the unsigned subtraction wraps.
       std::string name = c.Name("") + std::string(200 - c.dir.size(), 'n');
       QelFileHandle* f = QelFileCreate(8, name.c_str());
       ASSERT_NE(f, nullptr) << "the file system refused a 200-character name";
       // 127 characters and the terminator.
       char out[128];
       EXPECT_EQ(QelFileGetName(f, out), out);
       EXPECT_EQ(std::string(out), name.substr(0, 127));
       EXPECT_EQ(std::string(QelFileGetName(f, nullptr)), name.substr(0, 127));
       QelFileClose(f);
     }},
    {"file times: the high 32 bits set are read back",
     [](const Ctx& c) {
       QelFileHandle* f = QelFileCreate(8, c.Name("a").c_str());
       ASSERT_NE(f, nullptr);
       QelFilePutBits(f, 5, 3);  // completed and written before the times are set
       // The pending bits have to be on the disk first, since a write after this call would move
       // the file's time on again.
       QelFileSetTime(f, 0x01D70000u);  // in 2021
       EXPECT_EQ(QelFileGetTime(f), 0x01D70000u);
       EXPECT_EQ(QelFileBitPos(f), 0u);
       EXPECT_EQ(QelFileGetPos(f), 1u);
       QelFileClose(f);
       EXPECT_EQ(c.Read("a"), Bytes({5}));
     }},
    {"a buffered handle reads and writes the same bytes as an unbuffered one across switches",
     [](const Ctx& c) {
       c.Write("a", {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
       QelFileHandle* f = QelFileOpen(4, c.Name("a").c_str(), QELFILE_READWRITE);
       ASSERT_NE(f, nullptr);
       EXPECT_EQ(QelFileGet8(f), (uint32_t)'0');
       // The read before this filled the buffer beyond byte 0, so the switch to writing has to go
       // back to the logical position 1 and not continue where the disk read stopped.
       QelFilePut8(f, 'X');                  // at 1
       EXPECT_EQ(QelFileGet8(f), (uint32_t)'2');
       QelFilePutBits(f, 0x5, 3);            // a partial byte at 3 ...
       // Reading resumes at the byte that was incomplete, not behind it. All of '3' (0x33) is
       // replaced, so 0x05 comes back with its upper five bits zero.
       EXPECT_EQ(QelFileGet8(f), 0x05u);     // ... is completed by the switch and read back
       EXPECT_EQ(QelFileGetPos(f), 4u);
       QelFileClose(f);
       EXPECT_EQ(c.Read("a"), Bytes({'0', 'X', '2', 0x05, '4', '5', '6', '7', '8', '9'}));
     }},
};

// Runs the table in order in one shared folder. SCOPED_TRACE adds the scenario's title to each
// failure inside it, as the line number alone would not tell which one ran when the failure is in
// a Ctx method.
TEST(FileCases, Table) {
  qeltest::ScratchFolder dir("filecases");
  Ctx c{dir.path()};
  for (const FileCase& fc : kFileCases) {
    SCOPED_TRACE(fc.what);
    fc.run(c);
  }
}

}  // namespace
