// A self-playing program as graphics input: the appended movie read through a file handle at its
// offset, as a Kestrix file when the older format's reader takes it, else as a Zivo movie.
#include "media/graphics/gfile_kinds.h"
#include "media/sound/sfile_internal.h"
#include "media/guard/guard.h"
#include "oldformat/kestr_reader.h"
#include "platform/plat.h"

namespace {

bool SeekTo(PlatFile f, uint64_t offset) {
  uint64_t at = 0;
  return PlatFileSeek(f, offset, &at) && at == offset;
}

}  // namespace

bool GFileProbeProgram(GFileRecord* r, const char* name) {
  uint64_t offset = 0;
  // The sound input finds the movie inside a program the same way.
  if (!SFileProgramMovieOffset(name, &offset) || offset > 0xFFFFFFFFu) return false;
  PlatFile f = PlatFileOpen(name, PlatOpenRead);
  if (f == PLAT_NO_FILE) return false;
  r->programFile = (intptr_t)f;
  r->programOffset = (uint32_t)offset;
  if (SeekTo(f, offset)) {
    KestrHandle* h = nullptr;
    if (QelGuard([&] { h = KestrOpen((const void*)f, KestrOpenHandle, -1); }) && h) {
      GFileKestrixTaken(r, h);
      return true;
    }
  }
  if (SeekTo(f, offset) && GFileMovieByHandle(r)) return true;
  PlatFileClose(f);
  r->programFile = -1;
  return false;
}
