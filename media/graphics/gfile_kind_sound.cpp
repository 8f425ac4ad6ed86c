// A sound file as graphics input: blank 4 x 4 frames at 15 a second for as long as its sound
// lasts, and one more.
#include <string.h>

#include "media/graphics/gfile_extra.h"
#include "media/graphics/gfile_kinds.h"

bool GFileProbeSound(GFileRecord* r, const char* name) {
  SFileRecord* s = SFileOpen(name, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  if (!s) return false;
  uint64_t perSecond = (uint64_t)s->sourceFrameBytes * s->sourceRate;
  bool ok = perSecond != 0;
  if (ok) {
    GFileSetKindName(r, GFILE_KIND_SOUND, nullptr);
    GFileCopyName(Extra(r)->soundName, sizeof Extra(r)->soundName, s->name);
    uint64_t frames = s->sourceBytes * 15 / perSecond + 1;
    r->sourceFrames = frames > 0xFFFFFF ? 0xFFFFFF : (uint32_t)frames;
    r->sourceWidth = 4;
    r->sourceHeight = 4;
    r->sourceNumerator = 15;
    r->sourceDenominator = 1;
    r->depth = 8;
    r->hasSound = 1;
  }
  SFileClose(s);
  return ok;
}

bool GFileIsWave(const char* name) {
  QelFileHandle* f = QelFileOpen(0, name, QELFILE_READ);
  if (!f) return false;
  uint8_t b[12];
  bool wave = QelFileGet(f, b, 12) == 12 && memcmp(b, "RIFF", 4) == 0 && memcmp(b + 8, "WAVE", 4) == 0;
  QelFileClose(f);
  return wave;
}
