// Builds without the Windows video library read no AVI files.
#include "media/graphics/gfile_kinds.h"

GFileProbeResult GFileProbeAvi(GFileRecord*, const char*) { return kProbeFailed; }
bool GFileReadAvi(GFileRecord* r) {
  GFileBlackFrame(r);
  return false;
}
void GFileCloseAvi(GFileRecord*) {}
