// What a playlist name opens: a movie appended to the player's own program (":offset"), a movie
// at an offset inside another file ("file|offset"), or a movie file.
#include <string.h>

#include "include/qelutil.h"
#include "player/player_settings.h"
#include "util/text.h"

namespace {

// Decimal digits only, and a value that a 64-bit file position can seek to.
bool ParseOffset(const char* text, uint64_t* offset) {
  if (!IsDigitByte(text[0])) return false;
  uint64_t value = 0;
  for (const char* p = text; *p; p++) {
    if (!IsDigitByte(*p)) return false;
    uint64_t digit = (uint64_t)(*p - '0');
    if (value > (UINT64_C(0x7FFFFFFFFFFFFFFF) - digit) / 10) return false;
    value = value * 10 + digit;
  }
  *offset = value;
  return true;
}

}  // namespace

bool ParseMovieName(const char* name, MovieName* out) {
  out->kind = NameMovieFile;
  out->path[0] = 0;
  out->offset = 0;
  size_t length = strlen(name);

  if (name[0] == ':') {
    out->kind = NameOwnProgram;
    return ParseOffset(name + 1, &out->offset);
  }

  if (const char* bar = strchr(name, '|')) {
    out->kind = NameFileAtOffset;
    size_t pathLength = (size_t)(bar - name);
    if (pathLength >= sizeof(out->path)) return false;
    CopyBounded(out->path, sizeof(out->path), name, pathLength);
    return ParseOffset(bar + 1, &out->offset);
  }

  // A name too long for the path (with the extension added) is refused rather than opened cut,
  // which could be another file.
  if (length >= sizeof(out->path)) return false;
  memcpy(out->path, name, length + 1);
  if (!HasExtension(out->path)) {
    static const char kExtension[] = ".ziv";
    if (length + sizeof(kExtension) > sizeof(out->path)) return false;
    memcpy(out->path + length, kExtension, sizeof(kExtension));
  }
  return true;
}
