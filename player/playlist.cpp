// The playlist: the names left in the command buffer once the switches are cut, played in
// order, and the kept copy that each further pass starts from.
#include <string.h>

#include "player/player_settings.h"
#include "util/text.h"

namespace {
bool HasNonBlank(const char* text) {
  for (const char* p = text; *p; p++) {
    if (!IsBlankByte(*p)) return true;
  }
  return false;
}
}  // namespace

void StartPlaylist(Playlist* p, const char* buffer, PlayerSettings* s) {
  CopyBounded(p->names, sizeof(p->names), buffer, strlen(buffer));
  Trim(p->names);
  memcpy(p->kept, p->names, sizeof(p->kept));

  // A list of names loops as a whole: "/L" counts passes and each movie plays once per pass.
  char scratch[kCommandBufferSize], first[kCommandBufferSize];
  memcpy(scratch, p->names, sizeof(scratch));
  GetAndRemoveFirstQuotedN(first, sizeof(first), scratch);
  p->isList = HasNonBlank(scratch);
  if (p->isList) {
    s->listLoops = s->movieLoops;
    s->movieLoops = 1;
  }
}

bool NamesRemain(const Playlist* p) { return HasNonBlank(p->names); }

bool TakeNextName(Playlist* p, char* name, size_t nameSize) {
  if (!NamesRemain(p)) {
    if (nameSize) name[0] = 0;
    return false;
  }
  GetAndRemoveFirstQuotedN(name, nameSize, p->names);
  return true;
}

bool NextPass(Playlist* p, PlayerSettings* s) {
  // A list loop count of 0 ("/L" alone) or below never ends, so it is not counted down.
  if (s->listLoops > 0 && --s->listLoops == 0) return false;
  memcpy(p->names, p->kept, sizeof(p->names));
  return true;
}
