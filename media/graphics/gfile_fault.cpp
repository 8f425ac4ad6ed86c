/*
 * Keeps one armed kind and frame in file-wide variables that start at zero, so nothing faults
 * until a test arms them.
 */
#include "media/graphics/gfile_fault.h"

#include "include/qelutil.h"
#include "media/guard/guard.h"

namespace {
uint32_t g_kind, g_frame;
}

void GFileFaultForTests(uint32_t kind, uint32_t frame) {
  g_kind = kind;
  g_frame = frame;
}

void GFileFaultPoint(const GFileRecord* r) {
  // Skipped frames count too: with skip 9 and none read, frame 10 matches.
  if (g_frame && r->kind == g_kind && r->skip + r->sourceFramesRead + 1 == g_frame)
    QelRaiseTestFault(kQelFaultTest);
}
