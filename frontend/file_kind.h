// What a selected file is: a movie of the video format, a movie of the older format (either of
// them possibly behind a self-playing program's code), a video movie of a revision no longer
// supported, or anything else.  A self-playing program is recognised by its string resource 1,
// which the self-playing program maker rewrites with the movie offset and the player's stored
// switches; the program is only ever read as data.
#ifndef FRONTEND_FILE_KIND_H
#define FRONTEND_FILE_KIND_H

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>

enum FileKind { kKindOther = 0, kKindZivo = 1, kKindKestrix = 2, kKindOldZivo = 16 };

constexpr size_t kMaxStoredSwitchChars = 1023;

// The kind that the first four bytes of a movie tell ("ZIVf" to "ZIVi", any other "ZIV" is an
// old revision; "KSX2", "KSX4"); fewer than four bytes are no movie.
FileKind KindOfMagic(const uint8_t* bytes, size_t count);

// What string-table block 1 of a self-playing program holds.
struct StoredProgram {
  uint32_t offset = 0;     // of the movie in the program file; 0 for an ordinary file
  std::string switches;    // the player's stored switches (at most 1023 characters)
};
// Reads a raw string-table block as the player maker writes it: the low byte of each 16-bit
// unit (zero bytes dropped; length words take part like any unit), at most 1023 units, trailing
// "~" cut; the digits after the first ':' that has a digit give the offset (a number that does
// not fit 32 bits gives none); every ':' and the digits behind it are taken out of the switches.
StoredProgram ParseStringBlock(const uint8_t* block, size_t size);

// Reads `count` bytes at `offset` of a file; false when they are not all there.
using ReadAt = std::function<bool(uint64_t offset, void* dst, uint32_t count)>;
// Finds string-table block 1 (strings 0 to 15) of a 32-bit Windows program through its resource
// directory: its file offset and size.  Every offset is checked against the file's size, so a
// damaged or hostile header finds nothing.
bool FindStringBlock1(const ReadAt& read, uint64_t fileSize, uint64_t* offset, uint32_t* size);

struct ProbeResult {
  FileKind kind = kKindOther;
  StoredProgram program;
};
// Probes a file by name: with scanPrograms an ".exe" is looked into for a self-playing
// program's string block; then four bytes are read at the movie offset.  A file that cannot be
// read probes as kKindOther.  The caller tells the user about kKindOldZivo.
ProbeResult ProbeFileKind(const std::string& name, bool scanPrograms);

extern const char kOldZivoNotice[];

#endif
