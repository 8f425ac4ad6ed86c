// The overwrite question, with a seam so tests can give the answer.
#include <stdio.h>

#include "media/output/output_internal.h"

namespace {

#ifdef _WIN32
int SuiteAsk(const char* name, int useDialog) { return overwrite(name, useDialog); }
#else
// No status window or dialog shell here: an existing file is not replaced unasked.
int SuiteAsk(const char* name, int) {
  FILE* f = fopen(name, "rb");
  if (!f) return 1;
  fclose(f);
  return 0;
}
#endif

OutputAskRoutine gAsk = nullptr;

}  // namespace

void OutputSetAsk(OutputAskRoutine ask) { gAsk = ask; }

int OutputAsk(const char* name, int useDialog) {
  return gAsk ? gAsk(name, useDialog) : SuiteAsk(name, useDialog);
}
