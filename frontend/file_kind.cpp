/*
 * Finds out what a file holds from a few of its bytes. ProbeFileKind opens the file and wraps it
 * in a bounds-checked reader; for an .exe, FindStringBlock1 follows the program's headers to the
 * string block, and ParseStringBlock takes the movie offset and switches from it. KindOfMagic then
 * judges the four bytes at that offset, which stays 0 when no block is found.
 */
#include "frontend/file_kind.h"

#include <string.h>

#include <vector>

#include "frontend/selection.h"
#include "platform/plat.h"

const char kOldZivoNotice[] =
    "This Zivo file uses an old or beta Zivo file format - please re-Zivo the original video file.";

FileKind KindOfMagic(const uint8_t* b, size_t count) {
  if (count < 4) return kKindOther;
  // The fourth byte decides: ZIVg is a current movie, ZIVe and ZIVj count as old.
  if (memcmp(b, "ZIV", 3) == 0) return (b[3] >= 'f' && b[3] <= 'i') ? kKindZivo : kKindOldZivo;
  if (memcmp(b, "KSX2", 4) == 0 || memcmp(b, "KSX4", 4) == 0) return kKindKestrix;
  return kKindOther;
}

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}

// For example, units spelling -a:4096~~ give the offset 4096 and the switches -a.
StoredProgram ParseStringBlock(const uint8_t* block, size_t size) {
  StoredProgram out;
  std::string text;
  size_t units = size / 2;
  if (units > kMaxStoredSwitchChars) units = kMaxStoredSwitchChars;
  for (size_t i = 0; i < units; i++)
    if (block[2 * i]) text += (char)block[2 * i];
  while (!text.empty() && text.back() == '~') text.pop_back();
  for (size_t i = 0; i + 1 < text.size(); i++) {
    // A colon without a digit behind it is passed over, so c:\x:12 gives 12.
    if (text[i] != ':' || !IsDigit(text[i + 1])) continue;
    uint64_t v = 0;
    for (size_t j = i + 1; j < text.size() && IsDigit(text[j]); j++) {
      v = v * 10 + (uint64_t)(text[j] - '0');
      // Stopping here keeps v far from 64-bit overflow; 4294967295 is still taken, while
      // 4294967296 gives 0.
      if (v > 0xFFFFFFFFu) break;
    }
    out.offset = v > 0xFFFFFFFFu ? 0 : (uint32_t)v;
    break;
  }
  out.switches = StripMarkedNumber(text, ':');
  return out;
}

namespace {

uint32_t Le32(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
uint16_t Le16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }

// rva and virtualSize describe the section in memory, rawOffset and rawSize its bytes in the file;
// fileOf converts from the one to the other.
struct Section {
  uint32_t rva, virtualSize, rawSize, rawOffset;
};

// A resource directory's entry with the given id: the entry's word (offset with bit 31 for a
// subdirectory).  Names sort before ids, so the walk covers both kinds of entry.
bool FindEntry(const ReadAt& read, uint64_t dirAt, uint32_t id, bool first, uint32_t* value) {
  uint8_t head[16];
  if (!read(dirAt, head, 16)) return false;
  uint32_t count = (uint32_t)Le16(head + 12) + Le16(head + 14);
  if (count > 4096) return false;
  for (uint32_t i = 0; i < count; i++) {
    uint8_t e[8];
    if (!read(dirAt + 16 + 8ull * i, e, 8)) return false;
    // Named entries have bit 31 set in this word, so they cannot match the small ids asked for;
    // with first set, the leading entry is taken whatever its id.
    if (first || Le32(e) == id) {
      *value = Le32(e + 4);
      return true;
    }
  }
  return false;
}

}  // namespace

bool FindStringBlock1(const ReadAt& read, uint64_t fileSize, uint64_t* offset, uint32_t* size) {
  uint8_t dos[64];
  if (!read(0, dos, 64) || dos[0] != 'M' || dos[1] != 'Z') return false;
  uint32_t pe = Le32(dos + 60);
  uint8_t head[24];
  if (!read(pe, head, 24) || memcmp(head, "PE\0\0", 4) != 0) return false;
  uint32_t sections = Le16(head + 6), optionalSize = Le16(head + 20);
  // The fixed PE32 fields take 96 bytes and three 8-byte directories 24, so 120 is the least;
  // PE32+ needs 136, which is tested once the kind is known.
  if (sections == 0 || sections > 96 || optionalSize < 96 + 3 * 8) return false;
  std::vector<uint8_t> opt(optionalSize);
  if (!read(pe + 24ull, opt.data(), optionalSize)) return false;
  // The resource directory is data directory 2; where the directories start depends on the
  // optional header's kind (PE32 or PE32+).
  uint32_t dirs = Le16(opt.data()) == 0x20B ? 112 : 96;
  if (optionalSize < dirs + 3 * 8) return false;
  uint32_t resRva = Le32(opt.data() + dirs + 16);
  if (resRva == 0) return false;
  std::vector<Section> table;
  for (uint32_t i = 0; i < sections; i++) {
    uint8_t s[40];
    if (!read(pe + 24ull + optionalSize + 40ull * i, s, 40)) return false;
    table.push_back({Le32(s + 12), Le32(s + 8), Le32(s + 16), Le32(s + 20)});
  }
  auto fileOf = [&](uint32_t rva, uint32_t length, uint64_t* at) {
    for (const Section& s : table) {
      uint32_t extent = s.virtualSize > s.rawSize ? s.virtualSize : s.rawSize;
      // The sum is made in 64 bits, so a huge length cannot wrap. With a section at rva 0x3000 and
      // rawOffset 0x800, address 0x3010 lies at 0x810 in the file.
      if (rva >= s.rva && (uint64_t)rva - s.rva + length <= s.rawSize && rva - s.rva < extent) {
        *at = (uint64_t)s.rawOffset + (rva - s.rva);
        return *at + length <= fileSize;
      }
    }
    return false;
  };
  uint64_t root;
  if (!fileOf(resRva, 16, &root)) return false;
  uint32_t v;
  // type RT_STRING (6), then block id 1 (strings 0 to 15), then the first language.
  if (!FindEntry(read, root, 6, false, &v) || !(v & 0x80000000u)) return false;
  // Offsets in the tree count from root, not from the directory that holds them. Bit 31 must be
  // set on the type and block entries and clear on the language entry, which is a leaf.
  if (!FindEntry(read, root + (v & 0x7FFFFFFFu), 1, false, &v) || !(v & 0x80000000u)) return false;
  if (!FindEntry(read, root + (v & 0x7FFFFFFFu), 0, true, &v) || (v & 0x80000000u)) return false;
  uint8_t data[8];
  if (!read(root + v, data, 8)) return false;
  // The leaf gives an address in memory, not a file offset, so it goes through fileOf as the
  // directory did.
  uint32_t dataRva = Le32(data), dataSize = Le32(data + 4);
  if (!fileOf(dataRva, dataSize, offset)) return false;
  *size = dataSize;
  return true;
}

ProbeResult ProbeFileKind(const std::string& name, bool scanPrograms) {
  ProbeResult r;
  PlatFile f = PlatFileOpen(name.c_str(), PlatOpenRead);
  if (f == PLAT_NO_FILE) return r;
  uint64_t fileSize = 0;
  PlatFileSize(f, &fileSize);
  ReadAt read = [&](uint64_t at, void* dst, uint32_t count) {
    uint64_t actual;
    uint32_t done = 0;
    if (at + count > fileSize) return false;
    return PlatFileSeek(f, at, &actual) && actual == at && PlatFileRead(f, dst, count, &done) &&
           done == count;
  };
  if (scanPrograms && SameTextNoCase(name.substr(FindExtension(name)), ".EXE")) {
    uint64_t at;
    uint32_t size;
    if (FindStringBlock1(read, fileSize, &at, &size)) {
      // At most 2046 bytes, the 1023 units that ParseStringBlock reads, however large the block
      // claims to be.
      uint32_t want = size > 2 * kMaxStoredSwitchChars ? 2 * kMaxStoredSwitchChars : size;
      std::vector<uint8_t> block(want);
      if (read(at, block.data(), want)) r.program = ParseStringBlock(block.data(), want);
    }
  }
  uint8_t magic[4];
  if (read(r.program.offset, magic, 4)) r.kind = KindOfMagic(magic, 4);
  PlatFileClose(f);
  return r;
}
